// The real dbwarden program: started with the command line the main program sends, it does the
// work, shows its messages (answered by the test plug-in) and starts the after-command. Then killed
// at every step that changes a file: whatever the moment, the database under its own name is whole
// and is the old one or the new one, and the next run tidies up.
#include "wardenfixture.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace fixture;

namespace {

struct Result {
    bool crashed = false;
    int exitCode = -1;
    QString errors;
};

// Runs the program with its message boxes answered in turn from `answers` and written, as
// "title|text" lines, into r.errors.
Result runProcess(const QString& program, const QStringList& args, const QString& answers) {
    static int n = 0;
    const QString boxLog = QDir::temp().filePath(QStringLiteral("dbwarden-boxes-%1-%2.log")
                                                     .arg(QCoreApplication::applicationPid())
                                                     .arg(++n));
    QFile::remove(boxLog);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMIRA_TEST_PLUGINS));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("boxanswer"));
    env.insert(QStringLiteral("LUMIRA_BOX_LOG"), boxLog);
    env.insert(QStringLiteral("LUMIRA_BOX_ANSWERS"), answers);
    // LeakSanitizer cannot work under ptrace: a sanitizer build checks leaks in untraced runs.
    const QString asan = QStringLiteral("ASAN_OPTIONS");
    if (QFileInfo(program).fileName() == QLatin1String("strace") && env.contains(asan))
        env.insert(asan, env.value(asan) + QStringLiteral(":detect_leaks=0"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    Result r;
    auto boxes = qScopeGuard([&] {
        r.errors = QString::fromUtf8(bytes(boxLog)) + r.errors;
        QFile::remove(boxLog);
    });
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        r.errors = QStringLiteral("<timed out>");
        return r;
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit || p.exitCode() == 128 + 9;
    r.exitCode = p.exitCode();
    r.errors = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The database as the main program finds it when it starts next: opened as it opens it.
QString lumiraFinds(const QString& path) {
    if (!QFile::exists(path))
        return QStringLiteral("<no database>");
    db::Database d;
    if (!d.open(path))
        return QStringLiteral("<cannot open: %1>").arg(d.lastError().text);
    const QString problems = d.quickCheck();
    if (!problems.isEmpty())
        return QStringLiteral("<damaged: %1>").arg(problems);
    return content(d);
}

void copyFolder(const QString& from, const QString& to) {
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString& n : QDir(from).entryList(QDir::Files | QDir::Hidden))
        QFile::copy(from + QLatin1Char('/') + n, to + QLatin1Char('/') + n);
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
        QVERIFY(writeBytes(after,
                           QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(marker).toUtf8()));
        QVERIFY(
            QFile::setPermissions(after, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        const QString command = QStringLiteral(DBWARDEN) +
                                QStringLiteral(" \"dbwarden2\" \"backupc\" \"") + dbPath +
                                QStringLiteral("\" \"") + backup + QStringLiteral("\" ") + after;
        QStringList parts = QProcess::splitCommand(command);
        const QString program = parts.takeFirst();
        Result r = runProcess(program, parts, QStringLiteral("ok"));
        QVERIFY2(!r.crashed && r.exitCode == 0, qPrintable(r.errors));
        QVERIFY2(r.errors.contains(QLatin1String(
                     "Compress / Backup MDB|Database successfully compressed and backed up.")),
                 qPrintable(r.errors));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
        QVERIFY(QFile::exists(backup + QStringLiteral("Lumira.mdb.p1")));
        const QByteArray backedUp = bytes(dbPath);
        QVERIFY(setMarker(dbPath, QStringLiteral("later")));

        QFile::remove(marker);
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

    void killedAnywhere_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("compaction") << "compress";
        QTest::newRow("restore") << "restore";
        QTest::newRow("backup") << "backupc";
    }
    void killedAnywhere() {
        QFETCH(QString, mode);
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty())
            QSKIP("strace is needed to stop the program at each step");
        const QString base = m_tmp.filePath(QStringLiteral("kill-") + mode);
        const QString data = base + QStringLiteral("/data");
        const QString pristine = base + QStringLiteral("/pristine");
        const QString backup = base + QStringLiteral("/backup/");
        QDir().mkpath(data);
        QDir().mkpath(backup);
        const QString dbPath = data + QStringLiteral("/Lumira.mdb");
        QVERIFY(makeDatabase(dbPath, 1200, 300, true));
        QString oldContent, newContent;
        const QStringList args = {QStringLiteral("dbwarden2"), mode, dbPath,
                                  mode == QLatin1String("compress") ? QString() : backup};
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
        const QString calls =
            QStringLiteral("rename,renameat,renameat2,link,linkat,unlink,unlinkat,"
                           "fsync,fdatasync,ftruncate,mkdir,rmdir,pwrite64,write");
        Result r = runProcess(strace,
                              QStringList{QStringLiteral("-qq"), QStringLiteral("-o"), trace,
                                          QStringLiteral("-e"), QStringLiteral("trace=") + calls,
                                          QStringLiteral(DBWARDEN)} +
                                  args,
                              answers());
        QVERIFY2(r.exitCode == 0, qPrintable(r.errors));
        QMap<QString, int> counts;
        for (const QByteArray& l : bytes(trace).split('\n')) {
            const int paren = l.indexOf('(');
            if (paren > 0 && !l.startsWith("+++") && !l.startsWith("---"))
                ++counts[QString::fromLatin1(l.left(paren))];
        }
        QVERIFY2(counts.value(QStringLiteral("rename")) + counts.value(QStringLiteral("renameat")) +
                             counts.value(QStringLiteral("renameat2")) >
                         0 ||
                     mode == QLatin1String("backupc"),
                 "the run swaps a file in");

        int points = 0;
        QMap<QString, int> seen;
        int sizes[2] = {0, 0}; // the file as it was, and compacted
        const qint64 pristineSize = QFileInfo(dbPath).size();
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            // Every step that names or syncs a file; data writes at a spread of points.
            QList<int> when;
            const int n = it.value();
            const int step = n <= 12 ? 1 : n / 8;
            for (int k = 1; k <= n; k += step)
                when << k;
            for (int k : when) {
                copyFolder(pristine, data);
                for (const QString& n :
                     QDir(backup).entryList({QStringLiteral("*.part")}, QDir::Files))
                    QFile::remove(backup + n);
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
                const QString found = lumiraFinds(dbPath);
                ++seen[found];
                ++sizes[QFileInfo(dbPath).size() == pristineSize ? 0 : 1];
                QVERIFY2(
                    found == oldContent || found == newContent,
                    qPrintable(
                        QStringLiteral("killed at %1 #%2: %3").arg(it.key()).arg(k).arg(found)));

                // The next run finishes the work and leaves no work files behind.
                r = runProcess(QStringLiteral(DBWARDEN), args, answers());
                QVERIFY2(
                    r.exitCode == 0,
                    qPrintable(
                        QStringLiteral("after %1 #%2: %3").arg(it.key()).arg(k).arg(r.errors)));
                QCOMPARE(lumiraFinds(dbPath), newContent);
                QVERIFY2(leftovers(data).isEmpty(),
                         qPrintable(leftovers(data).join(QLatin1Char(' '))));
            }
        }
        qInfo("%s: killed at %d points; found the old database %d times, the new one %d times "
              "(by size: %d uncompacted, %d compacted)",
              qPrintable(mode), points, seen.value(oldContent), seen.value(newContent), sizes[0],
              sizes[1]);
        QVERIFY(points >= 10);
        // The points reach both sides of the swap.
        if (mode == QLatin1String("restore"))
            QVERIFY(seen.value(oldContent) > 0 && seen.value(newContent) > 0);
        if (mode == QLatin1String("compress"))
            QVERIFY(sizes[0] > 0 && sizes[1] > 0);
    }
};

QTEST_GUILESS_MAIN(tst_DbwardenProcess)
#include "tst_dbwarden_process.moc"
