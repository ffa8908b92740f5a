#include "DatabaseHold.h"

#include "db/Database.h"

#include <QFileInfo>

namespace dbwarden {

bool DatabaseHold::tryExclusiveOpen(const QString& path, db::Error* error) {
    db::Database d;
    if (!d.open(path, db::OpenMode::Exclusive)) {
        *error = d.lastError();
        // A file the engine cannot read is not held by anyone for that: restoring is what it
        // needs, and compacting it reports the engine's error.
        return error->number != db::kFileInUse && !db::LockFile::inUse(path);
    }
    d.close();
    return true;
}

bool DatabaseHold::hold(const QString& path, db::Error* error) {
    if (m_lock.isHeld())
        return true;
    // The side files go under the layer's own lock; ours follows at once. Should anyone have
    // opened the file in between, its log shows it and the folding is done again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!db::clearSideFiles(path, error))
            return false;
        if (!m_lock.acquire(path, db::LockFile::Exclusive, error))
            return false;
        if (!QFileInfo::exists(path + QStringLiteral("-wal")))
            return true;
        m_lock.release();
    }
    error->number = db::kFileInUse;
    error->text =
        QStringLiteral("Could not use '%1'; file already in use.").arg(QFileInfo(path).fileName());
    return false;
}

} // namespace dbwarden
