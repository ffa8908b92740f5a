// The real lumira program, started in a program folder of its own: it comes up to the main
// window and goes down in order when the session ends it; a database it cannot use is named,
// left as it was, and ends it with a failure status.
#include "../../support/SharedFiles.h"
#include "helpers/Version.h"
#include "store/DatabaseCheck.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

class tst_LumiraProcess : public QObject {
    Q_OBJECT

    // This build's programs and templates in a program folder of its own (the program folder
    // is where the executable lies, so the executable is copied there); with the databases
    // made from the templates unless told otherwise.
    static bool makeProgramFolder(const QDir& dir, bool withDatabases = true) {
        const QDir bin(QStringLiteral(LUMIRA_PROGRAM_DIR));
        for (const char* f : {"lumira", "lmhelp", "lmprint", "dictionary", "artg.mdb",
                              "LMBlank.mdb", "LMNtsBlk.mdb", "BWLogo2.avi"})
            if (!QFile::copy(bin.filePath(QLatin1String(f)), dir.filePath(QLatin1String(f))))
                return false;
        if (!withDatabases)
            return true;
        return QFile::copy(dir.filePath("LMBlank.mdb"), dir.filePath("Lumira.mdb")) &&
               QFile::copy(dir.filePath("LMNtsBlk.mdb"), dir.filePath("LMNotes.mdb")) &&
               QFile::setPermissions(dir.filePath("Lumira.mdb"),
                                     QFile::ReadOwner | QFile::WriteOwner) &&
               QFile::setPermissions(dir.filePath("LMNotes.mdb"),
                                     QFile::ReadOwner | QFile::WriteOwner);
    }

    // The program with its message boxes recorded in boxes and answered OK.
    static void startLumira(QProcess& lumira, const QDir& dir, const QString& boxes) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMIRA_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("boxanswer"));
        env.insert(QStringLiteral("LUMIRA_BOX_LOG"), boxes);
        env.insert(QStringLiteral("LUMIRA_SHOWN_LOG"), boxes + QStringLiteral(".shown"));
        env.insert(QStringLiteral("LUMIRA_BOX_ANSWERS"), QStringLiteral("ok,ok,ok"));
        lumira.setProcessEnvironment(env);
        lumira.setProcessChannelMode(QProcess::ForwardedChannels);
        lumira.start(dir.filePath(QStringLiteral("lumira")), {});
    }

    // SQL straight through the engine, as a tool other than the program would run it.
    static bool rawSql(const QString& path, const QString& sql) {
        sqlite3* h = nullptr;
        bool ok = sqlite3_open(QFile::encodeName(path).constData(), &h) == SQLITE_OK &&
                  sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok)
            qWarning("%s: %s", qPrintable(sql), h ? sqlite3_errmsg(h) : "no connection");
        return sqlite3_close(h) == SQLITE_OK && ok;
    }

    static int rawInt(const QString& path, const QString& sql) {
        sqlite3* h = nullptr;
        sqlite3_stmt* stmt = nullptr;
        int value = -1;
        if (sqlite3_open(QFile::encodeName(path).constData(), &h) == SQLITE_OK &&
            sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
        sqlite3_close(h);
        return value;
    }

    static bool overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
    }

    // Everything about a database a start-up might change: content, size, side files.
    static QString fingerprint(const QString& path) {
        return QStringLiteral("%1 %2 wal:%3 shm:%4")
            .arg(QString::fromLatin1(support::fileHash(path).toHex()))
            .arg(QFileInfo(path).size())
            .arg(QFileInfo::exists(path + QStringLiteral("-wal")))
            .arg(QFileInfo::exists(path + QStringLiteral("-shm")));
    }

    static QString log(const QDir& dir) {
        QFile f(dir.filePath(QStringLiteral("UnTrap.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // True while a process matches pgrep's arguments.
    static bool running(const QStringList& pgrepArgs) {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), pgrepArgs);
        pgrep.waitForFinished();
        return pgrep.exitCode() == 0;
    }

    static QString read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void startsAndEndsOnSigterm() {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QVERIFY(makeProgramFolder(dir));

        QProcess lumira;
        lumira.setProcessChannelMode(QProcess::ForwardedChannels);
        lumira.start(dir.filePath(QStringLiteral("lumira")), {});
        QVERIFY(lumira.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(log(dir).contains(QStringLiteral(" - started")), 10000);
        // The tips server runs beside it.
        const QStringList tips = {QStringLiteral("-P"), QString::number(lumira.processId()),
                                  QStringLiteral("lmhelp")};
        QTRY_VERIFY_WITH_TIMEOUT(running(tips), 10000);
        lumira.terminate();
        QVERIFY(lumira.waitForFinished(10000));
        QCOMPARE(lumira.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lumira.exitCode(), 0);
        QVERIFY2(log(dir).contains(QStringLiteral(" - ended 0,0")), qPrintable(log(dir)));
        // The tips server ended with it.
        QTRY_VERIFY_WITH_TIMEOUT(!running({QStringLiteral("-f"), dir.filePath("lmhelp")}), 5000);
    }

    // The session ends while the first-start prompt is open: ShutDown runs inside the box and
    // once only; nothing is created after it.
    void sigtermWhileThePromptIsOpen() {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QVERIFY(makeProgramFolder(dir, false));
        const QString boxes = dir.filePath(QStringLiteral("boxes.log"));

        QProcess lumira;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(LUMIRA_TEST_PLUGINS));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("boxanswer"));
        env.insert(QStringLiteral("LUMIRA_BOX_LOG"), boxes);
        env.remove(QStringLiteral("LUMIRA_BOX_ANSWERS")); // the prompt stays open
        lumira.setProcessEnvironment(env);
        lumira.setProcessChannelMode(QProcess::ForwardedChannels);
        lumira.start(dir.filePath(QStringLiteral("lumira")), {});
        QVERIFY(lumira.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(read(boxes).contains(QStringLiteral("no Lumira reviews database")),
                                 10000);
        lumira.terminate();
        QVERIFY(lumira.waitForFinished(10000));
        QCOMPARE(lumira.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lumira.exitCode(), 0);
        QCOMPARE(log(dir).count(QStringLiteral(" - ended ")), 1);
        QCOMPARE(read(boxes).count(QLatin1Char('\n')), 1); // no error box after it
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Lumira.mdb"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("LMNotes.mdb"))));
    }

    // A database that is damaged, or lacks what the program cannot go on without, is looked at
    // read-only before anything writes to it: the program names it and what is wrong, leaves
    // it byte for byte as it was, and ends with a failure status.
    void unusableDatabaseIsRefusedUntouched_data() {
        QTest::addColumn<QString>("name");   // the database made unusable
        QTest::addColumn<QString>("damage"); // how
        QTest::addColumn<QString>("text");   // the message; %1 is the database's path
        const QString damaged = QStringLiteral(
            "The database %1 is damaged.\\n\\nLumira will not use it, so that the damage does "
            "not spread.\\nPlease restore it from your latest backup, or contact Lumira support.");
        const QString unusable = QStringLiteral(
            "The database %1 cannot be used: %2.\\n\\nLumira has not changed it.\\nPlease "
            "restore it from your latest backup, or contact Lumira support.");
        QTest::newRow("empty file") << "Lumira.mdb"
                                    << "size 0" << damaged;
        QTest::newRow("one byte") << "Lumira.mdb"
                                  << "size 1" << damaged;
        QTest::newRow("not a database") << "Lumira.mdb"
                                        << "text" << damaged;
        QTest::newRow("header's first byte") << "Lumira.mdb"
                                             << "header 0" << damaged;
        QTest::newRow("header's page size") << "Lumira.mdb"
                                            << "header 16" << damaged;
        QTest::newRow("a table's page") << "Lumira.mdb"
                                        << "page Patient_Details" << damaged;
        QTest::newRow("an index's page") << "Lumira.mdb"
                                         << "page Patient_Details.OnePatient" << damaged;
        QTest::newRow("notes, a table's page") << "LMNotes.mdb"
                                               << "page Notes" << damaged;
        QTest::newRow("notes, one byte") << "LMNotes.mdb"
                                         << "size 1" << damaged;
        QTest::newRow("empty System_Parameters")
            << "Lumira.mdb"
            << "sql DELETE FROM System_Parameters"
            << unusable.arg(QStringLiteral("%1"),
                            QStringLiteral("its table System_Parameters holds no row"));
        QTest::newRow("no System_Parameters")
            << "Lumira.mdb"
            << "sql DROP TABLE System_Parameters"
            << unusable.arg(QStringLiteral("%1"),
                            QStringLiteral("it has no table System_Parameters"));
        QTest::newRow("a table of the schema missing")
            << "Lumira.mdb"
            << "sql DROP TABLE Abbreviations"
            << unusable.arg(QStringLiteral("%1"), QStringLiteral("it has no table Abbreviations"));
        QTest::newRow("notes without their table")
            << "LMNotes.mdb"
            << "sql DROP TABLE Notes"
            << unusable.arg(QStringLiteral("%1"), QStringLiteral("it has no table Notes"));
    }
    void unusableDatabaseIsRefusedUntouched() {
        QFETCH(QString, name);
        QFETCH(QString, damage);
        QFETCH(QString, text);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QVERIFY(makeProgramFolder(dir));
        const QString path = dir.filePath(name);
        const QString how = damage.section(QLatin1Char(' '), 0, 0);
        const QString what = damage.section(QLatin1Char(' '), 1);
        if (how == QLatin1String("size")) {
            QVERIFY(QFile::resize(path, what.toInt()));
        } else if (how == QLatin1String("text")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("somebody's notes, not a database\n");
        } else if (how == QLatin1String("header")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray b = f.read(what.toInt() + 1);
            f.close();
            QVERIFY(overwrite(path, what.toInt(), QByteArray(1, char(b.at(what.toInt()) ^ 0x5A))));
        } else if (how == QLatin1String("page")) {
            // Garbage over the start of the page the engine keeps the table or index on.
            const int pageSize = rawInt(path, QStringLiteral("PRAGMA page_size"));
            const int root = rawInt(
                path,
                QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = '%1'").arg(what));
            QVERIFY(pageSize > 0 && root > 1);
            QVERIFY(overwrite(path, qint64(root - 1) * pageSize, QByteArray(64, char(0xA5))));
        } else {
            QVERIFY(rawSql(path, what));
        }
        const QString before = fingerprint(path);
        const QString boxes = dir.filePath(QStringLiteral("boxes.log"));

        QProcess lumira;
        startLumira(lumira, dir, boxes);
        QVERIFY(lumira.waitForStarted());
        QVERIFY(lumira.waitForFinished(30000));
        QCOMPARE(lumira.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lumira.exitCode(), 1);
        QCOMPARE(read(boxes), lumira::VersionTitle() + QLatin1Char('|') +
                                  QString(text).replace(QLatin1String("%1"), path) +
                                  QLatin1Char('\n'));
        QCOMPARE(fingerprint(path), before);
        QVERIFY(!QFile::exists(lumira::RepairCopyPath(path)));
    }

    // What a database lacks of the program's own making (an index the schema defines, the
    // database layer's rules of an older build) is added after a copy of the file is kept,
    // and the program comes up without a word.
    void missingIndexesAndRulesAreAddedAfterACopy_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("the doctors' key index")
            << QStringLiteral("DROP INDEX \"Doctor.PrimaryKey\"");
        QTest::newRow("two indexes of the medication list")
            << QStringLiteral("DROP INDEX \"DRUGS.DrugLookup\"; DROP INDEX \"DRUGS.ReviewID\"");
        // Older builds' rules called the program's own functions.
        QTest::newRow("rules of an older build")
            << QStringLiteral("DROP TRIGGER \"lm_values_ins:Patient_Details\"; CREATE TRIGGER "
                              "\"lm_values_ins:Patient_Details\" AFTER INSERT ON Patient_Details "
                              "WHEN new.Deceased NOT IN (0, -1) BEGIN UPDATE Patient_Details SET "
                              "Deceased = lm_storeyesno(Deceased) WHERE rowid = new.rowid; END");
        QTest::newRow("rules missing")
            << QStringLiteral("DROP TRIGGER \"lm_rowid_del:Doctor\"; DROP TRIGGER "
                              "\"lm_values_upd:Patient_Details\"");
    }
    void missingIndexesAndRulesAreAddedAfterACopy() {
        QFETCH(QString, change);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QVERIFY(makeProgramFolder(dir));
        const QString path = dir.filePath(QStringLiteral("Lumira.mdb"));
        QVERIFY(rawSql(path, change));
        QVERIFY(!lumira::CheckReviewsDatabase(path).repairs.isEmpty());
        const QString boxes = dir.filePath(QStringLiteral("boxes.log"));

        QProcess lumira;
        startLumira(lumira, dir, boxes);
        QVERIFY(lumira.waitForStarted());
        // The main window shows once every start-up step is through.
        QTRY_VERIFY_WITH_TIMEOUT(
            read(boxes + QStringLiteral(".shown")).contains(QStringLiteral("frmMain")) ||
                lumira.state() == QProcess::NotRunning,
            30000);
        QCOMPARE(lumira.state(), QProcess::Running);
        lumira.terminate();
        QVERIFY(lumira.waitForFinished(10000));
        QCOMPARE(lumira.exitCode(), 0);
        QCOMPARE(read(boxes), QString());

        const lumira::DatabaseCheck repaired = lumira::CheckReviewsDatabase(path);
        QCOMPARE(repaired.outcome, lumira::DatabaseCheck::Sound);
        QCOMPARE(repaired.repairs, QStringList());
        // The copy is the file as it was before.
        const QString copy = lumira::RepairCopyPath(path);
        QVERIFY(QFile::exists(copy));
        QVERIFY(!lumira::CheckReviewsDatabase(copy).repairs.isEmpty());

        // With the current rules another SQLite tool writes a review in the stored forms.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty())
            QSKIP("the sqlite3 shell is not installed (scripts/install-deps installs it)");
        QProcess sqlite;
        sqlite.start(shell, {QStringLiteral("-bail"), path,
                             QStringLiteral("INSERT INTO Patient_Details (ReviewID, Surname, DOB, "
                                            "Deceased, WorkflowRequired, WorkflowComplete, "
                                            "WorkflowManual) VALUES ('R1', 'Shell', "
                                            "'1940-02-01 00:00:00', -1, 0, 0, 0)")});
        QVERIFY(sqlite.waitForFinished(10000));
        QVERIFY2(sqlite.exitCode() == 0, sqlite.readAllStandardError().constData());
        QCOMPARE(rawInt(path, QStringLiteral("SELECT count(*) FROM Patient_Details")), 1);
    }
};

QTEST_GUILESS_MAIN(tst_LumiraProcess)
#include "tst_lumira_process.moc"
