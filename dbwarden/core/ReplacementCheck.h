#pragma once

#include <QString>
#include <QStringList>

namespace dbwarden {

// Whether a file made to replace the database (restored or compacted) may take its place: it
// opens read-only as a database, passes the engine's quick check and holds the tables it must.
// The check leaves nothing beside the file.
namespace ReplacementCheck {

// A restored file: empty when it may stand in for the database; else what is wrong with it. It
// holds the tables the suite reads from a database of that name; a file name the suite does not
// know needs no table in particular, but at least one.
QString problems(const QString& path, const QString& databaseName);
// The same for a compacted copy, which holds every table of the original.
QString problems(const QString& path, const QStringList& tables);

} // namespace ReplacementCheck

} // namespace dbwarden
