#pragma once

#include <QString>

namespace db {

struct Error;

// The suite's protocol for who holds a database, on a lock file beside it ("Lumira.ldb" for
// "Lumira.mdb"), as Jet keeps its .ldb: every connection holds a shared lock on it for its
// life, an exclusive open (and any step that replaces the file) holds an exclusive one.
// Nothing is ever done to the database file itself: closing any descriptor of it would drop
// SQLite's own locks for the whole process.
class LockFile {
public:
    enum Mode { Shared, Exclusive };

    LockFile() = default;
    ~LockFile() { release(); }
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    // Takes the lock without waiting. False, with error 3045 (held by someone else) or
    // 3051/3044 (the lock file cannot be made), when it cannot.
    bool acquire(const QString& databasePath, Mode mode, Error* error);
    void release();
    bool isHeld() const { return m_fd >= 0; }

    // True while any connection of any process holds the database.
    static bool inUse(const QString& databasePath);
    static QString pathFor(const QString& databasePath);

private:
    int m_fd = -1;
};

} // namespace db
