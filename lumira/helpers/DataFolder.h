#pragma once

#include <QString>

namespace lumira {

// Where the databases, the log and the backups live. The program folder holds the programs,
// the templates, the drug list and the logo; when this user can write it (a build folder, a
// portable copy), or when it already holds the reviews database, it is also the data folder.
// Otherwise (an installed copy) the data folder is $XDG_DATA_HOME/Lumira, made 0700 on first
// use. Worked out once per program folder (kept in state()); empty when there is none, with
// the reason in DataFolderError().
QString DataFolder();
QString DataFolderError();

// name inside DataFolder(); empty when there is no data folder.
QString InDataFolder(const QString& name);

// The per-user folder an installed copy uses: $XDG_DATA_HOME/Lumira.
QString UserDataFolder();

// The rule itself, for a given program folder; creates the per-user folder when it picks it.
QString ResolveDataFolder(const QString& programDir, QString* error);

} // namespace lumira
