#pragma once

#include <QString>
#include <functional>

namespace dbwarden {

// The destination's medium. A location on removable media is a folder like any other; only a
// backup that does not fit there may go on over further disks, each asked for in turn.
class Media {
public:
    virtual ~Media() = default;
    virtual bool isRemovable(const QString& location) = 0;
    // Bytes the user may write there; -1 when it cannot be read.
    virtual qint64 freeSpace(const QString& location) = 0;
};

// The real machine: free space from the filesystem; removable when the kernel marks the block
// device under the mount (or the disk a partition belongs to) removable.
class SystemMedia : public Media {
public:
    // sysRoot and deviceOf exist for tests: a made-up /sys tree and mount table.
    explicit SystemMedia(QString sysRoot = QStringLiteral("/sys"),
                         std::function<QString(const QString&)> deviceOf = {});
    bool isRemovable(const QString& location) override;
    qint64 freeSpace(const QString& location) override;

    // The decision for a device path such as "/dev/sdb1".
    static bool deviceIsRemovable(const QString& sysRoot, const QString& device);

private:
    QString m_sysRoot;
    std::function<QString(const QString&)> m_deviceOf;
};

} // namespace dbwarden
