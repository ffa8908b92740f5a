#pragma once

#include "FileSteps.h"

#include <QByteArray>
#include <QString>

namespace dbwarden {

// A plain file read or written with the system's own error numbers kept.
class PosixFile {
public:
    PosixFile() = default;
    ~PosixFile();
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    bool openRead(const QString& path);
    // A new private file (an old one of that name is emptied).
    bool create(const QString& path);
    bool writeAll(const char* data, qint64 size);
    bool writeAll(const QByteArray& bytes) { return writeAll(bytes.constData(), bytes.size()); }
    // Up to size bytes; 0 at the end, -1 on failure.
    qint64 read(char* data, qint64 size);
    bool seek(qint64 position);
    qint64 size() const;
    // Makes the data reach the disk and closes; false when either fails.
    bool syncAndClose();
    void close();
    bool isOpen() const { return m_fd >= 0; }
    const FileError& error() const { return m_error; }

private:
    int m_fd = -1;
    FileError m_error;
};

} // namespace dbwarden
