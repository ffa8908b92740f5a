#pragma once

#include <QString>

// Where the databases live for a program folder, the one rule every program of the suite follows
// so the printing server opens the same reviews database as the main program.
namespace sys {

// The per-user folder an installed copy uses: $XDG_DATA_HOME/Lumira.
QString UserDataFolder();

// The program folder when this user can write it or it already holds databaseName; otherwise the
// per-user folder, created 0700 when it is picked. Empty with *error set when there is none.
QString ResolveDataFolder(const QString& programDir, const QString& databaseName, QString* error);

} // namespace sys
