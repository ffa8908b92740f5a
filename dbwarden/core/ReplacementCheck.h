#pragma once

#include <QString>

namespace dbwarden {

// Whether a file made to replace the database (restored or compacted) may take its place: it
// opens read-only as a database, passes the engine's quick check and holds the tables the suite
// reads from a database of that name. The check leaves nothing beside the file.
namespace ReplacementCheck {

// Empty when the file may stand in for the database; else what is wrong with it. A file name
// the suite does not know needs no table in particular, but at least one.
QString problems(const QString& path, const QString& databaseName);

} // namespace ReplacementCheck

} // namespace dbwarden
