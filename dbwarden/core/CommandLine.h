#pragma once

#include <QString>
#include <QStringList>

namespace dbwarden {

enum class Mode { Compact, Backup, Restore };

// What the command line asks for.
struct RunArgs {
    bool valid = false;
    QString mode; // lower-case mode word as given ("backup" for the older form)
    Mode kind = Mode::Backup;
    bool uncompressed = false; // "backupu": the database itself goes into the pieces
    QString databasePath;
    QString backupLocation; // empty, or ending with a separator
    QString afterCommand;   // the rest of the line, trimmed
};

namespace CommandLine {

// Parses the command tail: "dbwarden2" "mode" "database" "location" after-command, or the older
// form without the mode.
RunArgs parse(const QString& tail);

// The launcher has already split the line into arguments: put back a tail the parser reads the
// same way (the fixed arguments quoted, the after-command as it came).
QString tailFromArguments(const QStringList& arguments);

// Splits the after-command into program and arguments. An unquoted program path with spaces
// (the way it is written at the end of the line) is found as the longest run of words that
// names an executable file.
QStringList splitAfterCommand(const QString& command);

// Window caption for a mode ("Compress/Backup MDB", "Restore MDB", "Compress MDB").
QString caption(Mode kind);
// The application title: caption, a space and the database path in double quotes.
QString title(const RunArgs& args);

// The database path split after its last separator; the folder keeps the separator.
QString folderOf(const QString& path);
QString fileNameOf(const QString& path);

} // namespace CommandLine

} // namespace dbwarden
