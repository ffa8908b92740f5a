// An installed copy: cmake --install into a prefix nobody else can write, then the desktop
// entry's command started as an ordinary user, who gets databases and log in a data folder of
// their own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The uid and gid of the ordinary user, used both for folder ownership and for setpriv's --reuid
// and --regid.
constexpr uid_t kNobody = 65534;

// lstat reports a symbolic link's own mode rather than its target's; special bits are kept by the
// 07777 mask, and 0 comes back when lstat fails, so a missing file fails the mode comparisons.
mode_t modeOf(const QString& path) {
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// uid_t(-1) on failure, which never equals kNobody.
uid_t ownerOf(const QString& path) {
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
}

QString readText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Stops at the first failing step; chown needs root, so this is only called from the test that
// skips without it.
bool makeUsersFolder(const QString& path) {
    return QDir().mkpath(path) &&
           ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) == 0 &&
           ::chmod(QFile::encodeName(path).constData(), 0700) == 0;
}

// Every file below a folder, for "nothing changed there".
QStringList listing(const QString& root) {
    QStringList files;
    // Hidden and system entries and folders are all included, and sorting lets two listings be
    // compared with QCOMPARE.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The folders of a tree, its root included.
QStringList folders(const QString& root) {
    // Symbolic links to folders are left out, so chmodAll never follows a link out of the prefix.
    QStringList dirs{root};
    for (const QString& f : listing(root))
        if (QFileInfo(f).isDir() && !QFileInfo(f).isSymLink())
            dirs << f;
    return dirs;
}

void chmodAll(const QStringList& dirs, mode_t mode) {
    // Errors are ignored; cleanupTestCase calls this whether or not the test before it ran.
    for (const QString& dir : dirs)
        ::chmod(QFile::encodeName(dir).constData(), mode);
}

bool running(qint64 parent, const QString& name) {
    QProcess pgrep;
    // With -P, pgrep exits 0 only when some child of parent has that name.
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(parent), name});
    pgrep.waitForFinished();
    return pgrep.exitCode() == 0;
}

} // namespace

// Installs once into a fresh prefix, then checks the installed files, the desktop entry, and a
// start by the entry as uid 65534.
class tst_Install : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_prefix;

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        // The temporary folder opens as owner-only; 0755 lets uid 65534 reach the prefix below it.
        QCOMPARE(::chmod(QFile::encodeName(m_tmp.path()).constData(), 0755), 0);
        m_prefix = m_tmp.filePath(QStringLiteral("prefix"));
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(LUMIRA_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(LUMIRA_BUILD_DIR),
                       QStringLiteral("--prefix"), m_prefix});
        QVERIFY(install.waitForFinished(120000));
        // On failure, shows cmake's merged output.
        QVERIFY2(install.exitCode() == 0, install.readAll().constData());
    }

    // Programs and program-folder files in one folder, readable by all, written by nobody;
    // the build's own program folder has the same modes.
    void layoutAndModes_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("mode");
        // Each row gives a file under lib/lumira and its expected permission bits.
        QTest::newRow("lumira") << "lumira" << 0755;
        QTest::newRow("lmhelp") << "lmhelp" << 0755;
        QTest::newRow("lmprint") << "lmprint" << 0755;
        QTest::newRow("reviews template") << "LMBlank.mdb" << 0644;
        QTest::newRow("notes template") << "LMNtsBlk.mdb" << 0644;
        QTest::newRow("drug list") << "artg.mdb" << 0644;
        QTest::newRow("logo") << "BWLogo2.avi" << 0644;
        QTest::newRow("manual") << "Lumira 1.0 User Manual.html" << 0644;
    }
    void layoutAndModes() {
        QFETCH(QString, name);
        QFETCH(int, mode);
        const QString installed = m_prefix + QStringLiteral("/lib/lumira/") + name;
        QVERIFY2(QFileInfo(installed).isFile(), qPrintable(installed));
        QCOMPARE(int(modeOf(installed)), mode);
        // The build's program folder must carry the same modes as the install.
        QCOMPARE(int(modeOf(QStringLiteral(LUMIRA_PROGRAM_DIR "/") + name)), mode);
    }

    void nothingOfAUserIsInstalled() {
        const QStringList files = listing(m_prefix);
        for (const QString& f : files)
            QVERIFY2(!f.contains(QRegularExpression(
                         QStringLiteral("/(Lumira\\.(mdb|ldb)|LMNotes\\.(mdb|ldb)|UnTrap2?\\.log|"
                                        "lumira\\.lock)[^/]*$"))),
                     qPrintable(f));
    }

    void desktopEntry() {
        const QString entry = m_prefix + QStringLiteral("/share/applications/lumira.desktop");
        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(desktop.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
        QCOMPARE(desktop.value(QStringLiteral("Name")).toString(), QStringLiteral("Lumira"));
        QCOMPARE(desktop.value(QStringLiteral("Icon")).toString(), QStringLiteral("lumira"));
        QVERIFY(
            QFileInfo(m_prefix + QStringLiteral("/share/icons/hicolor/scalable/apps/lumira.svg"))
                .isFile());
        // The Exec command must be exactly the installed program, with no arguments.
        QCOMPARE(QProcess::splitCommand(execLine()),
                 QStringList{m_prefix + QStringLiteral("/lib/lumira/lumira")});
        // bin/lumira must resolve to the same file as lib/lumira/lumira.
        QCOMPARE(QFileInfo(m_prefix + QStringLiteral("/bin/lumira")).canonicalFilePath(),
                 QFileInfo(m_prefix + QStringLiteral("/lib/lumira/lumira")).canonicalFilePath());
    }

    // The entry's command, run as a user who cannot write the prefix: the first start offers
    // to create the databases (answered OK), makes them in the user's data folder, starts the
    // tips server, and ends in order on SIGTERM; the prefix is left as installed.
    void startsFromTheEntryAsAnOrdinaryUser() {
        // Root is needed both to chown the user's folders and for setpriv to switch uid.
        if (::geteuid() != 0)
            QSKIP("starting as another user needs root");
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("setpriv (util-linux) is not installed");
        // Read-only for everybody, owned by root.
        chmodAll(folders(m_prefix), 0555);
        // Taken after the chmod, so the final comparison covers only what the run itself might add
        // or remove.
        const QStringList before = listing(m_prefix);

        const QString home = m_tmp.filePath(QStringLiteral("home"));
        const QString runtime = m_tmp.filePath(QStringLiteral("run"));
        QVERIFY(makeUsersFolder(home));
        QVERIFY(makeUsersFolder(runtime));
        const QString data = home + QStringLiteral("/.local/share/Lumira");
        const QString boxes = home + QStringLiteral("/boxes.log");

        // Starts from an empty environment, so only the variables below reach the program.
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMIRA_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("boxanswer"));
        env.insert(QStringLiteral("LUMIRA_BOX_LOG"), boxes);
        env.insert(QStringLiteral("LUMIRA_BOX_ANSWERS"), QStringLiteral("ok"));

        QProcess lumira;
        lumira.setProcessEnvironment(env);
        lumira.setProcessChannelMode(QProcess::ForwardedChannels);
        // setpriv switches to uid and gid 65534 and drops supplementary groups before running the
        // entry's command.
        lumira.start(setpriv,
                     QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                 QStringLiteral("--clear-groups"), QStringLiteral("--")}
                         << QProcess::splitCommand(execLine()));
        QVERIFY(lumira.waitForStarted());
        const QString log = data + QStringLiteral("/UnTrap.log");
        // Stops waiting once lmhelp runs as a child of the program or the program has died; the
        // next check tells the two apart and prints the box log.
        QTRY_VERIFY_WITH_TIMEOUT(running(lumira.processId(), QStringLiteral("lmhelp")) ||
                                     lumira.state() == QProcess::NotRunning,
                                 20000);
        QVERIFY2(lumira.state() == QProcess::Running, qPrintable(readText(boxes)));

        // The offer to create the databases must appear exactly once.
        QCOMPARE(readText(boxes).count(QStringLiteral("no Lumira reviews database")), 1);
        QCOMPARE(modeOf(data), mode_t(0700));
        for (const char* name : {"Lumira.mdb", "LMNotes.mdb", "UnTrap.log"}) {
            const QString path = data + QLatin1Char('/') + QLatin1String(name);
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
            QCOMPARE(ownerOf(path), kNobody);
            // No group or other bits on the user's databases and log.
            QCOMPARE(modeOf(path) & 077, mode_t(0));
        }
        QVERIFY(readText(log).contains(QStringLiteral(" - started")));

        // terminate sends SIGTERM, and the program must exit with 0 and log " - ended 0,0".
        lumira.terminate();
        QVERIFY(lumira.waitForFinished(20000));
        QCOMPARE(lumira.exitCode(), 0);
        QVERIFY2(readText(log).contains(QStringLiteral(" - ended 0,0")), qPrintable(readText(log)));
        // The read-only prefix must be left exactly as installed.
        QCOMPARE(listing(m_prefix), before);
    }

    void cleanupTestCase() {
        // Let the temporary folder go.
        chmodAll(folders(m_prefix), 0755);
    }

private:
    QString execLine() const {
        // The desktop entry is read as an INI file; "Desktop Entry/Exec" names the group and the
        // key.
        QSettings desktop(m_prefix + QStringLiteral("/share/applications/lumira.desktop"),
                          QSettings::IniFormat);
        return desktop.value(QStringLiteral("Desktop Entry/Exec")).toString();
    }
};

// The test process needs no GUI; the program under test runs as a child with the offscreen
// platform.
QTEST_GUILESS_MAIN(tst_Install)
#include "tst_install.moc"
