// Which destinations count as removable media: the kernel's flag on the disk under the mount,
// read from a made-up /sys tree laid out as the kernel lays it out.
#include "core/Media.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace dbwarden;

class tst_Media : public QObject {
    Q_OBJECT

    QTemporaryDir m_sys;

    void write(const QString& rel, const QByteArray& text) {
        const QString p = m_sys.filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // A disk with one partition under devices/, linked from class/block/ as the kernel does.
    void disk(const QString& name, const QString& removable) {
        const QString dev = QStringLiteral("devices/pci0/host0/block/") + name;
        write(dev + QStringLiteral("/removable"), removable.toLatin1() + '\n');
        write(dev + QLatin1Char('/') + name + QStringLiteral("1/partition"), "1\n");
        QDir().mkpath(m_sys.filePath(QStringLiteral("class/block")));
        QFile::link(m_sys.filePath(dev), m_sys.filePath(QStringLiteral("class/block/") + name));
        QFile::link(m_sys.filePath(dev + QLatin1Char('/') + name + QStringLiteral("1")),
                    m_sys.filePath(QStringLiteral("class/block/") + name + QStringLiteral("1")));
    }

private slots:
    void initTestCase() {
        disk(QStringLiteral("sdb"), QStringLiteral("1"));
        disk(QStringLiteral("sda"), QStringLiteral("0"));
        disk(QStringLiteral("mmcblk0"), QStringLiteral("1"));
        // A device-mapper volume: no removable flag of its own.
        QDir().mkpath(m_sys.filePath(QStringLiteral("devices/virtual/block/dm-0")));
        QFile::link(m_sys.filePath(QStringLiteral("devices/virtual/block/dm-0")),
                    m_sys.filePath(QStringLiteral("class/block/dm-0")));
    }

    void decision_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("removable");
        QTest::newRow("partition of a USB stick") << "/dev/sdb1" << true;
        QTest::newRow("whole USB stick") << "/dev/sdb" << true;
        QTest::newRow("SD card partition") << "/dev/mmcblk01" << true;
        QTest::newRow("partition of the fixed disk") << "/dev/sda1" << false;
        QTest::newRow("fixed disk") << "/dev/sda" << false;
        QTest::newRow("device mapper") << "/dev/dm-0" << false;
        QTest::newRow("unknown device") << "/dev/sdz9" << false;
        QTest::newRow("tmpfs") << "tmpfs" << false;
        QTest::newRow("network share") << "server:/export" << false;
    }
    void decision() {
        QFETCH(QString, device);
        QTEST(SystemMedia::deviceIsRemovable(m_sys.path(), device), "removable");
    }

    // The location is judged by the device mounted under it, even before its folder exists.
    void locationToDevice() {
        QString asked;
        SystemMedia media(m_sys.path(), [&](const QString& location) {
            asked = location;
            return location.startsWith(QLatin1String("/media/stick")) ? QStringLiteral("/dev/sdb1")
                                                                      : QStringLiteral("/dev/sda1");
        });
        QVERIFY(media.isRemovable(QStringLiteral("/media/stick/backups/")));
        QCOMPARE(asked, QStringLiteral("/media/stick/backups/"));
        QVERIFY(!media.isRemovable(QStringLiteral("/home/me/backups/")));
    }

    void freeSpaceOfRealFolders() {
        SystemMedia media;
        QTemporaryDir dir;
        const qint64 free = media.freeSpace(dir.path());
        QVERIFY(free > 0);
        // A folder not made yet has the room of the nearest folder above it.
        const qint64 below = media.freeSpace(dir.filePath(QStringLiteral("not/yet/made/")));
        QVERIFY(below > 0);
        QVERIFY(qAbs(below - free) < 64 * 1024 * 1024);
    }
};

QTEST_GUILESS_MAIN(tst_Media)
#include "tst_media.moc"
