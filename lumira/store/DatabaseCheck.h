#pragma once

#include "db/DbError.h"

#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace lumira {

// What a read-only look at a database found before anything writes to it. Nothing here
// writes to the file: a database refused on its grounds is left exactly as it was.
struct DatabaseCheck {
    enum Outcome {
        Sound,        // usable; `repairs` lists what the start-up changes before going on
        Damaged,      // not a database, or the engine's check found damage (`problem`)
        Unusable,     // sound, but without something the program needs (`problem` says what)
        Incompatible, // a database of another version of the program
        Failed        // could not be looked at (`error`): locked, vanished...
    };
    Outcome outcome = Sound;
    QString problem;
    QStringList repairs;
    db::Error error;
};

// The reviews database: sound, with its settings row, a revision this program knows, and at
// the current revision every table of the schema. Missing indexes of the schema, the database
// layer's rules in an older form, and an older revision are listed as repairs.
// pageCheck false leaves out the engine's check of every page, for a file known to be unchanged
// since it last passed it (see UnchangedSinceChecked); everything else is looked at all the same.
DatabaseCheck CheckReviewsDatabase(const QString& path, bool pageCheck = true);
// The notes database: sound, with its table; its key index missing (a file converted from the
// Access format without it) is listed as a repair.
DatabaseCheck CheckNotesDatabase(const QString& path, bool pageCheck = true);

// Where the copy taken before the start-up changes a database's structure lies.
QString RepairCopyPath(const QString& path);
// Takes that copy, a consistent one even while the file has a log beside it; an earlier copy
// is replaced only once the new one is complete.
bool KeepRepairCopy(const QString& path, db::Error* error);

// Adds the notes' key index the dictionary looks phrases up by; false with what failed.
bool RepairNotesDatabase(const QString& path, db::Error* error);

// Adds the schema's indexes the database lacks and gives every table the database layer's
// current rules. Runs after the upgrade, on the open database. False with *error (and
// *what, the missing piece it could not add) when it fails.
bool RepairReviewsDatabase(db::Database& database, QString* what, db::Error* error);

// The engine's check of every page reads the whole database, which grows with the reviews. A
// run that accepted a database and ended cleanly leaves a stamp beside it with the file's
// identity (device, inode, size, modification and change times to the nanosecond). While the
// file still has exactly that identity and no log beside it, nothing has written to it since
// that run closed it, so the next start may leave the page check out. Any write, copy, restore
// or replacement changes the identity; the stamp then no longer applies and the full check runs.

// Where the stamp of the database at path lies.
QString CheckedStampPath(const QString& path);
// True when the stamp beside path describes the file as it is now.
bool UnchangedSinceChecked(const QString& path);
// Writes the stamp for the file as it is now, once no connection holds it (no log beside it).
// False, writing nothing, when it cannot vouch for the file.
bool StampChecked(const QString& path);
// Removes the stamp: the file is about to be written.
void DropCheckedStamp(const QString& path);

} // namespace lumira
