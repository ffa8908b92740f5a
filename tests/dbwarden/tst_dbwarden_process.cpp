// The real dbwarden program: started with the command line the main program sends, it does the
// work, shows its messages (answered by the test plug-in) and starts the after-command. Then killed
// at every step that changes a file: whatever the moment, the database under its own name is whole
// and is the old one or the new one, and the next run tidies up.
#include "core/Media.h"
#include "wardenfixture.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace fixture;

namespace {

// crashed also covers exit code 137, which is 128 plus SIGKILL's number 9, the status a parent
// such as strace can report for a child that was killed; exitCode stays -1 after a timeout.
struct Result {
    bool crashed = false;
    int exitCode = -1;
    QString errors;
};

// Runs the program with its message boxes answered in turn from `answers` and written, as
// "title|text" lines, into r.errors.
Result runProcess(const QString& program, const QStringList& args, const QString& answers,
                  const QMap<QString, QString>& extraEnv = {}) {
    // The counter and the process id give each run its own box log, so neither repeated runs nor
    // parallel test processes share one.
    static int n = 0;
    const QString boxLog = QDir::temp().filePath(QStringLiteral("dbwarden-boxes-%1-%2.log")
                                                     .arg(QCoreApplication::applicationPid())
                                                     .arg(++n));
    // A log left over from an earlier run would add stale lines to errors.
    QFile::remove(boxLog);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the offscreen platform, message boxes need no display; the plug-in path and generic
    // plug-in load the box answerer, which reads the answers and writes the log through the next
    // two variables.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMIRA_TEST_PLUGINS));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("boxanswer"));
    env.insert(QStringLiteral("LUMIRA_BOX_LOG"), boxLog);
    env.insert(QStringLiteral("LUMIRA_BOX_ANSWERS"), answers);
    // The extra variables are inserted last, so they override any inherited value of the same
    // name.
    for (auto it = extraEnv.cbegin(); it != extraEnv.cend(); ++it)
        env.insert(it.key(), it.value());
    // LeakSanitizer cannot work under ptrace: a sanitizer build checks leaks in untraced runs.
    const QString asan = QStringLiteral("ASAN_OPTIONS");
    // The leak check is switched off only when the program is strace and ASAN_OPTIONS is already
    // set, by appending to the existing options.
    if (QFileInfo(program).fileName() == QLatin1String("strace") && env.contains(asan))
        env.insert(asan, env.value(asan) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Result r;
    // At every return, including the timeout, the guard puts the logged box lines ahead of the
    // errors gathered so far and deletes the log file.
    auto boxes = qScopeGuard([&] {
        r.errors = QString::fromUtf8(bytes(boxLog)) + r.errors;
        QFile::remove(boxLog);
    });
    // After 60 seconds the process is killed and reaped, and r keeps crashed false and exitCode
    // -1.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.errors = QStringLiteral("<timed out>");
        return r;
    }
    // The program's stderr goes into r.errors, behind the box lines that the guard adds on return.
    r.crashed = p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + 9;
    r.exitCode = p.exitCode();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The database as the main program finds it when it starts next: opened as it opens it.
QString lumiraFinds(const QString& path) {
    // Each failure is returned as an angle-bracketed text rather than the content, so a comparison
    // against the expected content fails with a readable reason.
    if (!QFile::exists(path))
        return QStringLiteral("<no database>");
    db::Database d;
    if (!d.open(path))
        return QStringLiteral("<cannot open: %1>").arg(d.lastError().text);
    // quickCheck returns an empty string when it finds no problems.
    const QString problems = d.quickCheck();
    if (!problems.isEmpty())
        return QStringLiteral("<damaged: %1>").arg(problems);
    return content(d);
}

// The destination is emptied first, and only the files at the top level of the source, hidden ones
// included, are copied; subfolders are not.
void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& n : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + n, to + QLatin1Char('/') + n);
}

// A message as the box log holds it.
QString logged(const QString& title, const QString& text) {
    // The log is line based, so each newline in the text is written as the two characters
    // backslash and n: "A\nB" becomes "A\\nB".
    return title + QLatin1Char('|') +
           QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// Runs the program with the newer keyword and exactly four arguments, without any after-command.
Result runWarden(const QString& mode, const QString& db, const QString& location,
                 const QString& answers, const QMap<QString, QString>& extraEnv = {}) {
    return runProcess(QStringLiteral(DBWARDEN), {QStringLiteral("dbwarden2"), mode, db, location},
                      answers, extraEnv);
}

// A data folder holding a reviews-like database, and a backup folder beside it.
struct Place {
    QString data, backup, db;
};
// backup ends with '/' as the program expects its location, and db is cleared when the database
// cannot be made, which callers check with isEmpty.
Place place(const QString& base, int rows) {
    Place p{base + QStringLiteral("/data"), base + QStringLiteral("/backup/"),
            base + QStringLiteral("/data/Lumira.mdb")};
    QDir().mkpath(p.data);
    QDir().mkpath(p.backup);
    if (!makeDatabase(p.db, rows, 300, true))
        p.db.clear();
    return p;
}

QStringList leftovers(const QString& folder) {
    QStringList l;
    for (const QString& n :
         QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (n != QLatin1String("Lumira.mdb") && n != QLatin1String("Lumira.ldb") &&
            n != QLatin1String("Lumira.mdb.old") && n != QLatin1String("Lumira.mdb.cab"))
            l << n;
    return l;
}

} // namespace

// All slots share one temporary folder, and each slot works in a subfolder of its own.
class tst_DbwardenProcess : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

private slots:
    void initTestCase() { QVERIFY(m_tmp.isValid()); }

    // The main program's shut-down command, split as its launcher splits it.
    void backupRestoreAndAfterCommand() {
        const QString data = m_tmp.filePath(QStringLiteral("run/data"));
        const QString backup = m_tmp.filePath(QStringLiteral("run/backup/"));
        QDir().mkpath(data);
        QDir().mkpath(backup);
        const QString dbPath = data + QStringLiteral("/Lumira.mdb");
        QVERIFY(makeDatabase(dbPath, 800, 300, true));
        const QString marker = m_tmp.filePath(QStringLiteral("run/restarted"));
        const QString after = m_tmp.filePath(QStringLiteral("run/lumira"));
        // The after-command is a shell script that writes the arguments it got into the marker
        // file, which shows both that it started and how it was called.
        QVERIFY(writeBytes(after,
                           QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker).toUtf8()));
        QVERIFY(
            QFile::setPermissions(after, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        // The command is built the way the main program sends it, and QProcess::splitCommand
        // splits it as the launcher would; the first part is the path of the program.
        const QString command = QStringLiteral(DBWARDEN) +
                                QStringLiteral(" \"dbwarden2\" \"backupc\" \"") + dbPath +
                                QStringLiteral("\" \"") + backup + QStringLiteral("\" ") + after;
        QStringList parts = QProcess::splitCommand(command);
        const QString program = parts.takeFirst();
        // The one answer "ok" closes the success box.
        Result r = runProcess(program, parts, QStringLiteral("ok"));
        QVERIFY2(!r.crashed && r.exitCode == 0, qPrintable(r.errors));
        QVERIFY2(r.errors.contains(QLatin1String(
                     "Compress / Backup MDB|Database successfully compressed and backed up.")),
                 qPrintable(r.errors));
        // The after-command runs apart from the program, so the marker may appear only after the
        // program has exited; QTRY polls for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
        // The backup is written as a piece named with the suffix .p1 in the backup folder.
        QVERIFY(QFile::exists(backup + QStringLiteral("Lumira.mdb.p1")));
        // These bytes are the compacted database at the time of the backup, which is what the
        // restore has to bring back byte for byte.
        const QByteArray backedUp = bytes(dbPath);
        // Changing the database makes it possible to see that the restore really replaced it.
        QVERIFY(setMarker(dbPath, QStringLiteral("later")));

        QFile::remove(marker);
        // The after-command is now given as separate arguments, with "--restored" as its own
        // argument; "yes" answers the overwrite question and "ok" answers the success box.
        r = runProcess(QStringLiteral(DBWARDEN),
                       {QStringLiteral("dbwarden2"), QStringLiteral("restore"), dbPath, backup,
                        after, QStringLiteral("--restored")},
                       QStringLiteral("yes,ok"));
        QVERIFY2(!r.crashed && r.exitCode == 0, qPrintable(r.errors));
        QVERIFY2(r.errors.contains(QLatin1String("Restore MDB|Database successfully restored.")),
                 qPrintable(r.errors));
        QVERIFY(bytes(dbPath) == backedUp);
        QCOMPARE(integrityCheck(dbPath), QStringLiteral("ok"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
        QTRY_COMPARE_WITH_TIMEOUT(bytes(marker).trimmed(), QByteArray("--restored"), 20000);
    }

    // An invalid line ends the program at once, without the after-command.
    void invalidLineStartsNothing() {
        // dbwarden9 is not a known keyword, and touch would create the marker if the after-command
        // ran.
        const QString marker = m_tmp.filePath(QStringLiteral("never"));
        const Result r = runProcess(QStringLiteral(DBWARDEN),
                                    {QStringLiteral("dbwarden9"), QStringLiteral("backupc"),
                                     QStringLiteral("/nowhere/Lumira.mdb"), QStringLiteral("/b/"),
                                     QStringLiteral("/usr/bin/touch"), marker},
                                    QStringLiteral("ok"));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(
            r.errors.contains(QLatin1String(
                "Compress / Backup / Restore MDB|Invalid parameter or wrong Dbwarden version")),
            qPrintable(r.errors));
        QVERIFY(!QFile::exists(marker));
    }

    // Backing up to, or restoring from, the database's own folder however it is reached: the
    // backup is refused before anything there is touched, and the database itself is never
    // taken for a backup. A link named like the database elsewhere is left alone as well.
    void databaseNeverTakenForABackup_data() {
        QTest::addColumn<QString>("where");
        QTest::newRow("the database's folder") << "same";
        QTest::newRow("the same folder, spelt another way") << "spelt";
        QTest::newRow("a link to the database's folder") << "folderlink";
        QTest::newRow("a folder with a link named like the database") << "filelink";
    }
    void databaseNeverTakenForABackup() {
        QFETCH(QString, where);
        const QString base = m_tmp.filePath(QStringLiteral("own-") + where);
        const QString data = base + QStringLiteral("/data");
        QDir().mkpath(data);
        const QString dbPath = data + QStringLiteral("/Lumira.mdb");
        QVERIFY(makeDatabase(dbPath, 300, 200, true));
        QString location = data + QLatin1Char('/');
        if (where == QLatin1String("spelt")) {
            // "/./../data/" leads back to the data folder, so only a comparison of resolved paths
            // can catch it.
            location = data + QStringLiteral("/./../data/");
        } else if (where == QLatin1String("folderlink")) {
            QVERIFY(QFile::link(data, base + QStringLiteral("/linked")));
            location = base + QStringLiteral("/linked/");
        } else if (where == QLatin1String("filelink")) {
            QDir().mkpath(base + QStringLiteral("/backup"));
            location = base + QStringLiteral("/backup/");
            QVERIFY(QFile::link(dbPath, location + QStringLiteral("Lumira.mdb")));
        }
        // Only the folder holding a link named like the database is a real other folder, so only
        // there does the backup go ahead.
        const bool refused = where != QLatin1String("filelink");
        const QString before = content(dbPath);

        // No question about an earlier backup: the database is never taken for one.
        Result r = runWarden(QStringLiteral("backupc"), dbPath, location, QStringLiteral("ok"));
        QVERIFY2(!r.crashed, qPrintable(r.errors));
        // The database holds the same rows afterwards, whether the backup was refused or written.
        QCOMPARE(lumiraFinds(dbPath), before);
        if (refused) {
            // Exit code 2 goes with a refusal, and the message repeats the location exactly as it
            // was given.
            QCOMPARE(r.exitCode, 2);
            QVERIFY2(r.errors.contains(logged(
                         QStringLiteral("Backup MDB"),
                         QStringLiteral("A backup cannot be written to the database's own "
                                        "folder:\n") +
                             location +
                             QStringLiteral("\n\nA copy there is lost with the database. Please "
                                            "choose another folder for backups."))),
                     qPrintable(r.errors));
            QVERIFY(!r.errors.contains(QLatin1String("existing backup")));
            // The refusal comes before anything is written into the data folder.
            QVERIFY(!QFile::exists(data + QStringLiteral("/Lumira.mdb.p1")));
        } else {
            QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
            QVERIFY(QFile::exists(location + QStringLiteral("Lumira.mdb.p1")));
            // Writing the backup left the link in place and still pointing at the database.
            QCOMPARE(QFile::symLinkTarget(location + QStringLiteral("Lumira.mdb")), dbPath);
        }
        const QString backedUp = content(dbPath);

        // Later work that a restore from here must not pretend to have replaced.
        QVERIFY(setMarker(dbPath, QStringLiteral("later")));
        const QByteArray current = bytes(dbPath);
        // "yes,ok" answers the questions the same way a restore that goes ahead would meet them.
        r = runWarden(QStringLiteral("restore"), dbPath, location, QStringLiteral("yes,ok"));
        QVERIFY2(!r.crashed, qPrintable(r.errors));
        if (refused) {
            QCOMPARE(r.exitCode, 2);
            QVERIFY2(r.errors.contains(logged(QStringLiteral("Restore MDB"),
                                              QStringLiteral("No backup file found to restore"))),
                     qPrintable(r.errors));
            QVERIFY(!r.errors.contains(QLatin1String("successfully")));
            // After a refused restore the database keeps its later bytes exactly.
            QVERIFY(bytes(dbPath) == current);
        } else {
            // The pieces are restored, not the database through its link.
            QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
            // The database gets back the rows from the time of the backup, and the link beside the
            // pieces is left as it was.
            QCOMPARE(lumiraFinds(dbPath), backedUp);
            QCOMPARE(QFile::symLinkTarget(location + QStringLiteral("Lumira.mdb")), dbPath);
        }
        // Leftover work files are checked after both runs, in every case.
        QVERIFY2(leftovers(data).isEmpty(), qPrintable(leftovers(data).join(QLatin1Char(' '))));
    }

    // A USB stick that holds the pharmacist's other files takes the backup like any folder and
    // keeps those files. The kernel's removable flag is read from a tree of our own that marks
    // the device under the stick's folder removable.
    void stickWithOtherFiles() {
        const QString base = m_tmp.filePath(QStringLiteral("stick"));
        const QString data = base + QStringLiteral("/data");
        const QString stick = base + QStringLiteral("/stick/");
        QDir().mkpath(data);
        QDir().mkpath(stick + QStringLiteral("photos"));
        // When the temporary folder is on no /dev block device, there is no device name to mark as
        // removable, so the test is skipped.
        const QString device = QString::fromLocal8Bit(QStorageInfo(stick).device());
        if (!device.startsWith(QLatin1String("/dev/")))
            QSKIP("the temporary folder is on no block device");
        const QString sys = base + QStringLiteral("/sys");
        // The device path is resolved through its links and only the last name is kept, for
        // example "dm-0" for a mapper link that points at /dev/dm-0.
        const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
        // The fake tree holds devices/usb1/block/<name>/removable containing "1", with
        // class/block/<name> linking to that folder.
        const QString node = sys + QStringLiteral("/devices/usb1/block/") + name;
        QDir().mkpath(node);
        QDir().mkpath(sys + QStringLiteral("/class/block"));
        QVERIFY(writeBytes(node + QStringLiteral("/removable"), "1\n"));
        QVERIFY(QFile::link(node, sys + QStringLiteral("/class/block/") + name));
        // The tree is checked here first, so that a failure later on points at the program and not
        // at the tree; the program is then pointed at the same tree through an environment
        // variable.
        QVERIFY(dbwarden::SystemMedia(sys).isRemovable(stick));
        const QMap<QString, QString> env{{QStringLiteral("LUMIRA_SYSFS"), sys}};

        // The files that have to survive include a hidden file, a file in a subfolder and a file
        // whose name starts like the database's.
        const QMap<QString, QByteArray> others{{QStringLiteral("letter.txt"), "Dear Dr"},
                                               {QStringLiteral(".hidden"), "h"},
                                               {QStringLiteral("photos/a.jpg"), "jpg"},
                                               {QStringLiteral("Lumira.mdb.pdf"), "%PDF"}};
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            QVERIFY(writeBytes(stick + it.key(), it.value()));
        const QString dbPath = data + QStringLiteral("/Lumira.mdb");
        QVERIFY(makeDatabase(dbPath, 300, 200, true));

        // "ok" closes the success box, and the second answer, "cancel", is there for any further
        // box.
        Result r =
            runWarden(QStringLiteral("backupc"), dbPath, stick, QStringLiteral("ok,cancel"), env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
        QVERIFY2(r.errors.contains(logged(QStringLiteral("Compress / Backup MDB"),
                                          QStringLiteral("Database successfully compressed and "
                                                         "backed up."))),
                 qPrintable(r.errors));
        // A removable folder has to be used like any other folder, with no prompt to insert a
        // disk.
        QVERIFY2(!r.errors.contains(QLatin1String("floppy")) &&
                     !r.errors.contains(QLatin1String("Insert")),
                 qPrintable(r.errors));
        // Every other file still has the bytes it was written with, after the backup and again
        // after the restore.
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            QCOMPARE(bytes(stick + it.key()), it.value());
        QVERIFY(QFile::exists(stick + QStringLiteral("Lumira.mdb.p1")));
        const QByteArray backedUp = bytes(dbPath);

        QVERIFY(setMarker(dbPath, QStringLiteral("later")));
        r = runWarden(QStringLiteral("restore"), dbPath, stick, QStringLiteral("yes,ok"), env);
        QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
        QVERIFY(bytes(dbPath) == backedUp);
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            QCOMPARE(bytes(stick + it.key()), it.value());
    }

    // A piece that is not what the backup wrote never puts anything in the database's place,
    // and the message says the backup is damaged and which piece.
    void damagedPieceRestoresNothing_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message"); // %1: piece 1, %2: piece 2
        const QString notUsable =
            QStringLiteral("The backup is damaged: what it restores is not a usable database.");
        const QString incomplete =
            QStringLiteral("The backup is damaged or incomplete:\n%1\nends before the end of the "
                           "backup, and no next piece\n%2\nwas found.");
        // In every fresh piece the byte at index 4 is 2, as checked below; these two rows set it
        // to 0 and to 1.
        QTest::newRow("type byte 0: the cabinet taken for the database") << "type0" << notUsable;
        QTest::newRow("type byte 1") << "type1" << notUsable;
        // Appending "end" adds exactly 3 bytes, which is the count the message reports.
        QTest::newRow("bytes after the sum")
            << "trailing"
            << "The backup is damaged:\n%1\nholds 3 bytes after the end of the backup.";
        // chop removes the last third of the piece.
        QTest::newRow("piece cut short") << "truncated" << incomplete;
        QTest::newRow("empty piece") << "empty" << incomplete;
        QTest::newRow("some other file") << "foreign" << incomplete;
    }
    void damagedPieceRestoresNothing() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // Each fault row gets a data folder and backup folder of its own.
        const Place p = place(m_tmp.filePath(QStringLiteral("damaged-") + fault), 300);
        QVERIFY(!p.db.isEmpty());
        const QString &data = p.data, &backup = p.backup, &dbPath = p.db;
        Result r = runWarden(QStringLiteral("backupc"), dbPath, backup, QStringLiteral("ok"));
        QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
        const QString p1 = backup + QStringLiteral("Lumira.mdb.p1");
        QByteArray piece = bytes(p1);
        // The byte is checked in the untouched piece, so each fault is applied against a known
        // starting value.
        QCOMPARE(int(piece.at(4)), 2);
        if (fault == QLatin1String("type0"))
            piece[4] = 0;
        else if (fault == QLatin1String("type1"))
            piece[4] = 1;
        else if (fault == QLatin1String("trailing"))
            piece += QByteArray("end");
        else if (fault == QLatin1String("truncated"))
            piece.chop(piece.size() / 3);
        else if (fault == QLatin1String("empty"))
            piece.clear();
        else
            piece = QByteArray("Shopping list: milk, bread, eggs.\n");
        QVERIFY(writeBytes(p1, piece));

        // The marker makes the database differ from the backup, so any partial restore would show.
        QVERIFY(setMarker(dbPath, QStringLiteral("current")));
        const QByteArray current = bytes(dbPath);
        r = runWarden(QStringLiteral("restore"), dbPath, backup, QStringLiteral("yes,ok"));
        QVERIFY2(!r.crashed, qPrintable(r.errors));
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(!r.errors.contains(QLatin1String("successfully")), qPrintable(r.errors));
        // The piece paths are put into the message: %1 becomes the .p1 path and %2 the .p2 path.
        message.replace(QLatin1String("%1"), p1)
            .replace(QLatin1String("%2"), backup + QStringLiteral("Lumira.mdb.p2"));
        QVERIFY2(r.errors.contains(logged(QStringLiteral("Restore MDB"), message)),
                 qPrintable(r.errors));
        // A refused restore leaves every byte of the database as it was.
        QVERIFY(bytes(dbPath) == current);
        QCOMPARE(lumiraFinds(dbPath), content(dbPath));
        QVERIFY2(leftovers(data).isEmpty(), qPrintable(leftovers(data).join(QLatin1Char(' '))));
    }

    // A compacted copy that is not a sound database never takes the database's place: one
    // page the engine writes into the copy is lost, though the write reports success.
    void damagedCompactionChangesNothing_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("compaction") << "compress";
        QTest::newRow("compaction before a backup") << "backupc";
    }
    void damagedCompactionChangesNothing() {
        QFETCH(QString, mode);
        // strace is used to turn one write of the compacted copy into a no-op.
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is needed to lose a write of the compaction");
        const Place p = place(m_tmp.filePath(QStringLiteral("badcompact-") + mode), 1200);
        QVERIFY(!p.db.isEmpty());
        const QByteArray before = bytes(p.db);
        // The engine writes whole pages; the header gives their size (1 stands for 65536).
        const int pageSize = qFromBigEndian<quint16>(before.constData() + 16);
        // The path is resolved because the tracer's -P filter matches system calls by the file's
        // resolved path.
        const QString work =
            QFileInfo(p.data).canonicalFilePath() + QStringLiteral("/TempDbwarden.mdb");
        // On the second pwrite64 to the work file the write is skipped and the tracer returns one
        // page size as if it had succeeded, so the copy silently lacks a page; the compress mode
        // passes an empty location.
        const Result r =
            runProcess(strace,
                       {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                        QStringLiteral("-P"), work, QStringLiteral("-e"),
                        QStringLiteral("trace=pwrite64"), QStringLiteral("-e"),
                        QStringLiteral("inject=pwrite64:retval=%1:when=2")
                            .arg(pageSize == 1 ? 65536 : pageSize),
                        QStringLiteral(DBWARDEN), QStringLiteral("dbwarden2"), mode, p.db,
                        mode == QLatin1String("compress") ? QString() : p.backup},
                       QStringLiteral("ok"));
        QVERIFY2(!r.crashed, qPrintable(r.errors));
        // Exit code 2 reports the refused swap, as it does for a refused backup or restore.
        QCOMPARE(r.exitCode, 2);
        QVERIFY2(!r.errors.contains(QLatin1String("successfully")), qPrintable(r.errors));
        QVERIFY2(r.errors.contains(logged(QStringLiteral("Compress / Backup MDB"),
                                          QStringLiteral("The compaction failed: the compacted "
                                                         "copy is not a usable database.\n\n"))),
                 qPrintable(r.errors));
        // The message goes on after the escaped blank line to say that the database was left
        // unchanged.
        QVERIFY2(r.errors.contains(QStringLiteral("\\n\\nThe database \"") + p.db +
                                   QStringLiteral("\" has been left unchanged.")),
                 qPrintable(r.errors));
        QVERIFY(bytes(p.db) == before);
        QCOMPARE(lumiraFinds(p.db), content(p.db));
        QVERIFY2(leftovers(p.data).isEmpty(), qPrintable(leftovers(p.data).join(QLatin1Char(' '))));
        // No backup piece is written when the compaction fails before a backup.
        QVERIFY(QDir(p.backup).isEmpty());
    }

    void killedAnywhere_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("compaction") << "compress";
        QTest::newRow("restore") << "restore";
        QTest::newRow("backup") << "backupc";
    }
    // Each mode is killed at a spread of the system calls that change files, and after each kill
    // it must leave the old or the new database, and a fresh run must finish the work.
    void killedAnywhere() {
        QFETCH(QString, mode);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is needed to stop the program at each step");
        const QString base = m_tmp.filePath(QStringLiteral("kill-") + mode);
        const Place p = place(base, 1200);
        QVERIFY(!p.db.isEmpty());
        const QString &data = p.data, &backup = p.backup, &dbPath = p.db;
        // The pristine copy lets every kill start from the same data folder.
        const QString pristine = base + QStringLiteral("/pristine");
        QString oldContent, newContent;
        // The compress mode passes an empty location.
        const QStringList args = {QStringLiteral("dbwarden2"), mode, dbPath,
                                  mode == QLatin1String("compress") ? QString() : backup};
        // For a restore, a backup is made first: newContent is what the restore should bring back,
        // the marker turns the database into the old content, and the .cab file is removed so it
        // is not in the pristine copy.
        if (mode == QLatin1String("restore")) {
            const Result b =
                runProcess(QStringLiteral(DBWARDEN),
                           {QStringLiteral("dbwarden2"), QStringLiteral("backupc"), dbPath, backup},
                           QStringLiteral("ok"));
            QVERIFY2(b.exitCode == 0, qPrintable(b.errors));
            newContent = content(dbPath);
            QVERIFY(setMarker(dbPath, QStringLiteral("current")));
            QFile::remove(dbPath + QStringLiteral(".cab"));
        }
        oldContent = content(dbPath);
        // Compaction and backup keep the rows, so the old content and the new content are the
        // same.
        if (newContent.isEmpty())
            newContent = oldContent; // compaction and backup keep the rows as they are
        copyFolder(data, pristine);
        // The questions each run meets: overwriting the database, or an earlier backup.
        auto answers = [&] {
            if (mode == QLatin1String("restore"))
                return QStringLiteral("yes,ok");
            if (mode == QLatin1String("backupc") && !QDir(backup).isEmpty())
                return QStringLiteral("yes,ok");
            return QStringLiteral("ok");
        };

        // One run traced, to learn the steps that change files.
        const QString trace = base + QStringLiteral("/trace");
        // These are the calls that rename, link, remove, sync, truncate or write files, or create
        // or remove folders.
        const QString calls =
            QStringLiteral("rename,renameat,renameat2,link,linkat,unlink,unlinkat,"
                           "fsync,fdatasync,ftruncate,mkdir,rmdir,pwrite64,write");
        // This single traced run only counts how often each call is made.
        Result r = runProcess(strace,
                              QStringList{QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                                          QStringLiteral("-e"), QStringLiteral("trace=") + calls,
                                          QStringLiteral(DBWARDEN)} +
                                  args,
                              answers());
        QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
        QMap<QString, int> counts;
        // Each trace line starts with the call's name before '(', so "unlinkat(AT_FDCWD, ...) = 0"
        // adds one to unlinkat; the exit lines (+++) and signal lines (---) are skipped.
        for (const QByteArray& l : bytes(trace).split('\n')) {
            const int paren = l.indexOf('(');
            if (paren > 0 && !l.startsWith("+++") && !l.startsWith("---"))
                ++counts[QString::fromLatin1(l.left(paren))];
        }
        // A backup may finish without renaming anything, but the other modes have to swap a file
        // in.
        QVERIFY2(counts.value(QStringLiteral("rename")) + counts.value(QStringLiteral("renameat")) +
                             counts.value(QStringLiteral("renameat2")) >
                         0 ||
                     mode == QLatin1String("backupc"),
                 "the run swaps a file in");

        // seen counts each finding of the database, and sizes sorts the findings by whether the
        // file still has its pristine size.
        int points = 0;
        QMap<QString, int> seen;
        int sizes[2] = {0, 0}; // the file as it was, and compacted
        const qint64 pristineSize = QFileInfo(dbPath).size();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            // Every step that names or syncs a file; data writes at a spread of points.
            QList<int> when;
            const int n = it.value();
            // A call made 12 times or fewer is killed at every occurrence; for n = 100 the step is
            // 12, giving k = 1, 13, ... 97, which is 9 points.
            const int step = n <= 12 ? 1 : n / 8;
            for (int k = 1; k <= n; k += step)
                when << k;
            for (int k : when) {
                // The data folder is put back and any .part files are removed from the backup
                // folder, so each kill starts from the same files.
                copyFolder(pristine, data);
                for (const QString& n :
                     QDir(backup).entryList({QStringLiteral("*.part")}, QDir::Files))
                    QFile::remove(backup + n);
                // The KILL signal is sent on the k-th call of that name, so the program dies right
                // at that step.
                const QString inject =
                    QStringLiteral("inject=%1:signal=KILL:when=%2").arg(it.key()).arg(k);
                r = runProcess(strace,
                               QStringList{QStringLiteral("-qq"), QStringLiteral("-o"),
                                           QStringLiteral("/dev/null"), QStringLiteral("-e"),
                                           QStringLiteral("trace=") + it.key(),
                                           QStringLiteral("-e"), inject, QStringLiteral(DBWARDEN)} +
                                   args,
                               answers());
                ++points;
                // Qt's own wake-ups write too, so only the file steps are sure to be reached.
                if (it.key() != QLatin1String("write"))
                    QVERIFY2(r.crashed, qPrintable(QStringLiteral("not killed at %1 #%2: %3")
                                                       .arg(it.key())
                                                       .arg(k)
                                                       .arg(r.errors)));
                // The database is inspected while the kill has left it, before any run has tidied
                // up.
                const QString found = lumiraFinds(dbPath);
                ++seen[found];
                // A file of the pristine size counts as uncompacted, index 0, and any other size
                // as compacted, index 1.
                ++sizes[QFileInfo(dbPath).size() == pristineSize ? 0 : 1];
                QVERIFY2(
                    found == oldContent || found == newContent,
                    qPrintable(
                        QStringLiteral("killed at %1 #%2: %3").arg(it.key()).arg(k).arg(found)));

                // The next run finishes the work and leaves no work files behind.
                r = runProcess(QStringLiteral(DBWARDEN), args, answers());
                // The same command is run again with the same answers, and it must succeed, leave
                // the new content and leave no work files.
                QVERIFY2(
                    r.exitCode == 0,
                    qPrintable(
                        QStringLiteral("after %1 #%2: %3").arg(it.key()).arg(k).arg(r.errors)));
                QCOMPARE(lumiraFinds(dbPath), newContent);
                QVERIFY2(leftovers(data).isEmpty(),
                         qPrintable(leftovers(data).join(QLatin1Char(' '))));
            }
        }
        // The summary shows how the kill points fell on either side of the swap.
        qInfo("%s: killed at %d points; found the old database %d times, the new one %d times "
              "(by size: %d uncompacted, %d compacted)",
              qPrintable(mode), points, seen.value(oldContent), seen.value(newContent), sizes[0],
              sizes[1]);
        // At least 10 kill points are needed for the run to count as covering the steps.
        QVERIFY(points >= 10);
        // The points reach both sides of the swap.
        if (mode == QLatin1String("restore"))
            QVERIFY(seen.value(oldContent) > 0 && seen.value(newContent) > 0);
        // For compaction, the kill points must find both the pristine-sized file and the compacted
        // one.
        if (mode == QLatin1String("compress"))
            QVERIFY(sizes[0] > 0 && sizes[1] > 0);
    }
};

// The runs need no GUI in this process, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(tst_DbwardenProcess)
#include "tst_dbwarden_process.moc"
