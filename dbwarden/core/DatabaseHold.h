#pragma once

#include "db/DbError.h"
#include "db/LockFile.h"

#include <QString>

namespace dbwarden {

// Keeps every process of the suite away from the database while its file is copied or
// swapped: the committed log folded in, the side files gone, the lock file held exclusively.
class DatabaseHold {
public:
    // The lock check: an exclusive open, closed again at once. True also for a file the
    // engine cannot open when no process of the suite holds it.
    static bool tryExclusiveOpen(const QString& path, db::Error* error);

    bool hold(const QString& path, db::Error* error);
    void release() { m_lock.release(); }
    bool isHeld() const { return m_lock.isHeld(); }

private:
    db::LockFile m_lock;
};

} // namespace dbwarden
