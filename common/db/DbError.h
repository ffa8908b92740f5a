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
    kDatabaseLocked = 3261,    // exclusive open refused, or the file is busy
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
