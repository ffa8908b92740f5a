#pragma once

#include "helpers/ReviewsDb.h"

#include <QString>

namespace db {
struct Error;
}

namespace lumira {

// Sets ReviewsDbPath and NotesDbPath in the data folder, offers to create missing databases
// from the program folder's templates, opens the reviews database and its settings. False: the
// start-up must end (ShutDown has run). Files it did not create are never changed: one that
// cannot be used as it is is refused with a message naming it and the reason.
bool InitialiseLumiraMDB();

// Whether the database file at path can be opened and written as it is: a readable, writable
// file in a folder SQLite can write its side files in. Looks only at the file's attributes:
// nothing is opened, so no lock another connection holds on it is dropped. What the file
// holds is checked next, read-only (store/DatabaseCheck.h).
bool CheckDatabaseFile(const QString& path, db::Error* error);

// After the upgrade: adds to the open reviews database the schema's indexes and the database
// layer's rules it lacks (InitialiseLumiraMDB has kept a copy first). False when that failed:
// the user has been told, it is logged, and the start-up ends.
bool RepairDatabases();

// At the end of a run, once every connection is closed: stamps the databases this run checked
// and accepted, unless it met damage since, so that the next start can tell them unchanged.
void StampCheckedDatabases();

} // namespace lumira
