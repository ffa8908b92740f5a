#pragma once

#include <QString>

namespace db {
struct Error;
}

// What the start-up tells the user about a database it cannot go on with; each ends with
// ShutDownAfterFailure.
namespace lumira {

// The reviews database belongs to another program version.
void ReportIncompatibleDatabase();

// The schema upgrade stopped at this patch.
void ReportRevisionFailure(int patch, const db::Error& error);

// The check found damage in the database at path; problems is what it found.
void ReportDamagedDatabase(const QString& path, const QString& problems);

// The database at path is sound but lacks what the program needs; what says what (the check
// runs before anything writes to it, so it is unchanged).
void ReportUnusableDatabase(const QString& path, const QString& what);

// A start-up step failed on this file (a database, the drug list...): the user is told which
// and why. The caller has logged it.
void ReportLoadFailure(const QString& file, const db::Error& error);

} // namespace lumira
