#pragma once

// The shared test data folder's Access files, and a file's fingerprint to show it unchanged.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

namespace support {

inline QString sharedMdb(const QString& name) {
    return QDir(QStringLiteral(LUMIRA_SHARED_DATA)).filePath(QStringLiteral("mdb/") + name);
}

inline QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace support
