#pragma once

#include "db/DbError.h"

#include <functional>

namespace db {
class Database;
class Recordset;
} // namespace db

namespace lumira {

// What ReviseDatabase found. It shows nothing itself: the caller tells the user.
struct ReviseResult {
    enum Outcome {
        Current,      // at the current revision, patched or not
        Incompatible, // System_Parameters has no DBRevision: not a database of this program
        PatchFailed   // patch number `patch` could not be applied; `error` says why
    };
    Outcome outcome = Current;
    int patch = 0;
    db::Error error;
};

// What the caller shows while the upgrade runs; either may be empty.
struct ReviseProgress {
    std::function<void(bool upgrading)> upgrading; // true before the patches, false once through
    std::function<void()> advance;                 // before each patch is tried
};

// Brings the database to the current schema revision, one numbered patch at a time (see
// SchemaPatches), recording each patch in systemParameters (its open System_Parameters table)
// at once, so a later failure resumes after it.
ReviseResult ReviseDatabase(db::Database& database, db::Recordset& systemParameters,
                            const ReviseProgress& progress = {});

} // namespace lumira
