/*
 * Wraps the POSIX calls used to move database files. Each function converts the path to the
 * system's encoding, makes its calls, and on failure fills an optional FileError from errno.
 * linkOrCopy falls back to copy when a hard link cannot be made, and copy forces its data to disk
 * before it reports success.
 */
#include "FileSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbwarden {

namespace FileSteps {

namespace {

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// Reads errno straight away, so it must run right after the failing system call and before
// anything else can change errno; a null error pointer just drops the detail.
bool fail(FileError* error) {
    if (error)
        *error = lastSystemError();
    return false;
}

} // namespace

FileError lastSystemError() {
    const int e = errno;
    return FileError{e, QString::fromLocal8Bit(strerror(e))};
}

bool exists(const QString& path) {
    struct stat st;
    // lstat does not follow a final symbolic link, so a link whose target is gone still counts as
    // existing.
    return ::lstat(native(path).constData(), &st) == 0;
}

bool remove(const QString& path, FileError* error) {
    if (::unlink(native(path).constData()) == 0 || errno == ENOENT)
        return true;
    return fail(error);
}

bool removeTree(const QString& folder) {
    QDir d(folder);
    return !d.exists() || d.removeRecursively();
}

bool replace(const QString& from, const QString& to, FileError* error) {
    if (::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    return fail(error);
}

bool linkOrCopy(const QString& from, const QString& to, FileError* error) {
    if (::link(native(from).constData(), native(to).constData()) == 0)
        return true;
    const int e = errno;
    // Only these errors mean a second name cannot be made here, for example a target on another
    // device (EXDEV); any other link error, such as a missing source, is returned as it is.
    if (e != EPERM && e != EXDEV && e != ENOTSUP && e != EOPNOTSUPP && e != EMLINK && e != ENOSYS)
        return fail(error);
    return copy(from, to, error);
}

bool copy(const QString& from, const QString& to, FileError* error,
          const std::function<void(qint64, qint64)>& progress) {
    const int in = ::open(native(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return fail(error);
    struct stat st;
    if (::fstat(in, &st) != 0) {
        const FileError e = lastSystemError();
        ::close(in);
        if (error)
            *error = e;
        return false;
    }
    const int out =
        ::open(native(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (out < 0) {
        const FileError e = lastSystemError();
        ::close(in);
        if (error)
            *error = e;
        return false;
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 done = 0;
    bool ok = true;
    FileError e;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), size_t(buffer.size()));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            e = lastSystemError();
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // write may take fewer bytes than asked, so each chunk is written from its offset until
        // all of it is out.
        for (ssize_t off = 0; off < got;) {
            const ssize_t put = ::write(out, buffer.constData() + off, size_t(got - off));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                e = lastSystemError();
                ok = false;
                break;
            }
            off += put;
        }
        if (!ok)
            break;
        done += got;
        // The total is the source's size from fstat at open time; for a 3 MiB file the callback
        // usually sees done at 1, 2 and 3 MiB.
        if (progress)
            progress(done, st.st_size);
    }
    if (ok && ::fsync(out) != 0) {
        e = lastSystemError();
        ok = false;
    }
    if (::close(out) != 0 && ok) {
        e = lastSystemError();
        ok = false;
    }
    ::close(in);
    // A failed copy removes its partial destination, and the first error met is the one reported.
    if (!ok) {
        ::unlink(native(to).constData());
        if (error)
            *error = e;
    }
    return ok;
}

bool sync(const QString& path, FileError* error) {
    // Opening read-only is enough for fsync and also works on a folder, which is how a rename is
    // made to reach the disk.
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(error);
    const bool ok = ::fsync(fd) == 0;
    const FileError e = lastSystemError();
    ::close(fd);
    if (!ok && error)
        *error = e;
    return ok;
}

bool sameFile(const QString& a, const QString& b) {
    struct stat sa, sb;
    // stat follows links, so two names that lead to one file compare equal; if either path cannot
    // be read the answer is false.
    return ::stat(native(a).constData(), &sa) == 0 && ::stat(native(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace FileSteps

} // namespace dbwarden
