#include "LockFile.h"

#include "DbError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace db {

QString LockFile::pathFor(const QString& databasePath) {
    if (databasePath.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive))
        return databasePath.left(databasePath.size() - 4) + QStringLiteral(".ldb");
    return databasePath + QStringLiteral(".ldb");
}

bool LockFile::acquire(const QString& databasePath, Mode mode, Error* error) {
    release();
    const QString path = pathFor(databasePath);
    // flock locks belong to this open file description alone, so two connections of one
    // process exclude each other as two processes do, and closing one leaves the other's.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) {
            const int e = errno;
            error->number = (e == EROFS || e == EACCES) ? kReadOnly : kCannotOpen;
            error->text = QStringLiteral("Could not make the lock file '%1': %2.")
                              .arg(path, QString::fromLocal8Bit(strerror(e)));
            error->engineErrors.clear();
        }
        return false;
    }
    if (::flock(fd, (mode == Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        if (error) {
            error->number = kFileInUse;
            error->text = QStringLiteral("Could not use '%1'; file already in use.")
                              .arg(QFileInfo(databasePath).fileName());
            error->engineErrors.clear();
        }
        return false;
    }
    m_fd = fd;
    return true;
}

void LockFile::release() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

bool LockFile::inUse(const QString& databasePath) {
    const int fd =
        ::open(QFile::encodeName(pathFor(databasePath)).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false; // never opened through the suite, or nobody can have made it
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace db
