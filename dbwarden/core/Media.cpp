#include "Media.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

namespace dbwarden {

namespace {

// The nearest folder that exists, so a location still to be made is judged by its medium.
QString existingAncestor(const QString& location) {
    QString p = QFileInfo(location.isEmpty() ? QStringLiteral(".") : location).absoluteFilePath();
    while (!QFileInfo::exists(p)) {
        const QString up = QFileInfo(p).absolutePath();
        if (up == p)
            break;
        p = up;
    }
    return p;
}

QString mountedDevice(const QString& location) {
    return QString::fromLocal8Bit(QStorageInfo(existingAncestor(location)).device());
}

} // namespace

SystemMedia::SystemMedia(QString sysRoot, std::function<QString(const QString&)> deviceOf)
    : m_sysRoot(std::move(sysRoot)), m_deviceOf(std::move(deviceOf)) {
    if (!m_deviceOf)
        m_deviceOf = mountedDevice;
}

bool SystemMedia::deviceIsRemovable(const QString& sysRoot, const QString& device) {
    if (!device.startsWith(QLatin1String("/dev/")))
        return false; // tmpfs, network and other filesystems with no block device
    // /dev/disk/by-label/... and the like are links to the device node.
    const QString node =
        QFileInfo(device).exists() ? QFileInfo(device).canonicalFilePath() : device;
    const QString name = QFileInfo(node).fileName();
    QString dir = QFileInfo(sysRoot + QStringLiteral("/class/block/") + name).canonicalFilePath();
    if (dir.isEmpty())
        return false;
    // A partition carries no flag of its own: its disk is the folder above it.
    if (QFileInfo::exists(dir + QStringLiteral("/partition")))
        dir = QFileInfo(dir).absolutePath();
    QFile flag(dir + QStringLiteral("/removable"));
    if (!flag.open(QIODevice::ReadOnly))
        return false;
    return flag.readAll().trimmed() == "1";
}

bool SystemMedia::isRemovable(const QString& location) {
    return deviceIsRemovable(m_sysRoot, m_deviceOf(location));
}

qint64 SystemMedia::freeSpace(const QString& location) {
    const QStorageInfo info(existingAncestor(location));
    if (!info.isValid() || !info.isReady())
        return -1;
    return info.bytesAvailable();
}

} // namespace dbwarden
