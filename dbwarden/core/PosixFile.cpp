/*
 * Holds one system file descriptor and keeps the errno text of its last failed call in m_error.
 * Each open first closes any descriptor already held, and the destructor closes too, so a reused
 * or dropped object leaves no descriptor open.
 */
#include "PosixFile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbwarden {

PosixFile::~PosixFile() {
    close();
}

bool PosixFile::openRead(const QString& path) {
    close();
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        m_error = FileSteps::lastSystemError();
    return m_fd >= 0;
}

bool PosixFile::create(const QString& path) {
    close();
    m_fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  S_IRUSR | S_IWUSR);
    if (m_fd < 0)
        m_error = FileSteps::lastSystemError();
    return m_fd >= 0;
}

// Loops over partial writes and over calls interrupted by a signal, so true means every byte was
// handed to the system.
bool PosixFile::writeAll(const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t put = ::write(m_fd, data, size_t(size));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            m_error = FileSteps::lastSystemError();
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

qint64 PosixFile::read(char* data, qint64 size) {
    qint64 total = 0;
    // Keeps reading until size bytes or end of file, so a count below size means the end was
    // reached, not a short read.
    while (total < size) {
        const ssize_t got = ::read(m_fd, data + total, size_t(size - total));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            m_error = FileSteps::lastSystemError();
            return -1;
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

bool PosixFile::seek(qint64 position) {
    if (::lseek(m_fd, off_t(position), SEEK_SET) < 0) {
        m_error = FileSteps::lastSystemError();
        return false;
    }
    return true;
}

qint64 PosixFile::size() const {
    struct stat st;
    return ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : -1;
}

// The fsync error is reported first; a close error is kept only when fsync succeeded. The
// descriptor is marked closed either way, so the destructor does not close it again.
bool PosixFile::syncAndClose() {
    bool ok = ::fsync(m_fd) == 0;
    if (!ok)
        m_error = FileSteps::lastSystemError();
    if (::close(m_fd) != 0 && ok) {
        m_error = FileSteps::lastSystemError();
        ok = false;
    }
    m_fd = -1;
    return ok;
}

void PosixFile::close() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace dbwarden
