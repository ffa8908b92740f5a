#pragma once

#include <QString>

namespace db {
struct Error;
}

// What the start-up tells the user about a database it cannot go on with; each ends with
// ShutDown.
namespace lumira {

// The reviews database belongs to another program version.
void ReportIncompatibleDatabase();

// The schema upgrade stopped at this patch.
void ReportRevisionFailure(int patch, const db::Error& error);

// The quick check found damage in the database at path; problems is what it found.
void ReportDamagedDatabase(const QString& path, const QString& problems);

} // namespace lumira
