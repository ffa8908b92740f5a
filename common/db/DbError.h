#pragma once

#include <QList>
#include <QString>

namespace db {

// Error numbers callers test, as the rest of the program knows them.
enum ErrorNumber {
    kUpdateWithoutEdit = 3020, // Update or field write without AddNew/Edit
    kNoCurrentRecord = 3021,   // EOF or BOF, or the current row was deleted
    kDuplicateKey = 3022,      // unique index or primary key violated
    kNoSuchItem = 3265,        // no such field, table or index
    kSyntaxError = 3075,       // the statement text could not be translated or prepared
    kRequiredNull = 3314,      // a required field holds Null
    kFileInUse = 3045,         // the file is held by another user (an exclusive open refused)
    kRowLocked = 3260,         // the engine could not get its lock in time (busy file)
    kRecordDeleted = 3167,     // the row was deleted, by this or another connection
    kDataChanged = 3197,       // another connection changed the row after Edit
    kFieldTooSmall = 3163,     // text longer than the field's size
    kConversionError = 3421,   // a value that does not fit the field's type
    kKeyNull = 3058,           // a primary key field holds Null
    kUndefinedFunction = 3085, // a function the engine does not know
    kNotADatabase = 3343,      // the file is not a database (or is damaged)
    kReadOnly = 3051,          // the file or its folder cannot be written
    kCannotOpen = 3044,        // the file could not be opened as a database
    kEngineFailure = 3000      // any other engine failure
};

// One failure reported by the storage engine underneath (SQLite), kept for the log.
struct EngineError {
    QString source;
    int number = 0;
    QString text;
};

// The pending error of a database operation: a number the program tests, a text for the user,
// and the engine's own errors behind it.
struct Error {
    int number = 0;
    QString text;
    QList<EngineError> engineErrors;

    bool isSet() const { return number != 0; }
    void clear() { *this = Error(); }
};

} // namespace db
