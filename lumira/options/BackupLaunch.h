#pragma once

#include <QString>

namespace lumira {

// What the options window asks Dbwarden to do at shut-down.
enum class BackupAction { Compress, Backup, Restore };

// Dbwarden's mode word: "compress", "backupc" or "restore".
QString BackupActionWord(BackupAction action);
// The backup button's caption for the action ("Do: Compress Only"...).
QString BackupButtonCaption(BackupAction action);

// The command the shut-down starts: Dbwarden, its keyword, the mode, the database and the backup
// folder (empty for a compress), then the path of the main program that Dbwarden starts again
// when it has finished; each quoted.
QString BuildShutdownCommand(const QString& programDir, BackupAction action,
                             const QString& databasePath, const QString& backupFolder);

// True when the folder holds something to restore the database from: a file of the database's
// name, or its pieces (the name followed by ".p" and any ending). The live database itself (when
// the folder is its own) is never taken for a backup.
bool BackupExistsIn(const QString& folder, const QString& databasePath);

} // namespace lumira
