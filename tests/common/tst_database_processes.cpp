// The database shared between processes: locks that hold, rows that are never mistaken for
// others, side files, and a writer killed at random moments. Every second party here is a
// real process (lmdb_child).
#include "db/Database.h"
#include "db/LockFile.h"
#include "db/Recordset.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace db;

namespace {

// Runs the child to its end and returns what it printed (trimmed).
QString child(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(LMDB_CHILD), args);
    if (!p.waitForFinished(30000))
        return QStringLiteral("<timed out>");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed() +
           QString::fromUtf8(p.readAllStandardError()).trimmed();
}

int count(const QString& path, const QString& sql) {
    const QString out = child({QStringLiteral("count"), path, sql});
    bool ok = false;
    const int n = out.toInt(&ok);
    return ok ? n : -1000;
}

} // namespace

class tst_DatabaseProcesses : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString makeDb(const QString& name) {
        const QString p = m_dir.filePath(name);
        Database d;
        if (!d.create(p) ||
            !d.execute(QStringLiteral("CREATE TABLE Reviews (N Long, Surname Text(50), "
                                      "Notes Memo, Visits Long)")))
            return {};
        return p;
    }

private slots:
    // Whatever else the process does with the file, its connection keeps its locks, so no other
    // process can fold the log away under it and lose what it writes next.
    void noLostLocks_data() {
        QTest::addColumn<int>("trigger");
        QTest::newRow("a second connection opened and closed") << 0;
        QTest::newRow("an exclusive open refused") << 1;
        QTest::newRow("a read-only open and close") << 2;
        QTest::newRow("side files refused while held") << 3;
        QTest::newRow("asking whether the file is in use") << 4;
    }
    void noLostLocks() {
        QFETCH(int, trigger);
        const QString p = makeDb(QStringLiteral("locks%1.mdb").arg(trigger));
        QVERIFY(!p.isEmpty());
        Database a;
        QVERIFY(a.open(p));
        QVERIFY(a.execute(QStringLiteral("INSERT INTO Reviews (N) VALUES (1)")));
        switch (trigger) {
        case 0: {
            Database b;
            QVERIFY(b.open(p));
            QCOMPARE(b.scalar(QStringLiteral("select count(*) from Reviews")).toInt(), 1);
            break;
        }
        case 1: {
            Database b;
            QVERIFY(!b.open(p, OpenMode::Exclusive));
            QCOMPARE(b.lastError().number, int(kFileInUse));
            break;
        }
        case 2: {
            Database b;
            QVERIFY(b.open(p, OpenMode::ReadOnly));
            QCOMPARE(b.scalar(QStringLiteral("select count(*) from Reviews")).toInt(), 1);
            break;
        }
        case 3: {
            Error e;
            QVERIFY(!clearSideFiles(p, &e));
            QCOMPARE(e.number, int(kFileInUse));
            QVERIFY(QFile::exists(p + QStringLiteral("-wal")));
            break;
        }
        case 4:
            QVERIFY(LockFile::inUse(p));
            break;
        }
        // Another process writes and closes; were our locks gone, it would fold the log into
        // the file and delete it, and our next commit would go nowhere.
        QCOMPARE(child({QStringLiteral("exec"), p,
                        QStringLiteral("INSERT INTO Reviews (N) VALUES (2)")}),
                 QStringLiteral("ok 1"));
        QVERIFY(a.execute(QStringLiteral("INSERT INTO Reviews (N) VALUES (3)")));
        QCOMPARE(count(p, QStringLiteral("select count(*) from Reviews")), 3);
        QCOMPARE(child({QStringLiteral("exec"), p,
                        QStringLiteral("INSERT INTO Reviews (N) VALUES (4)")}),
                 QStringLiteral("ok 1"));
        a.close();
        QCOMPARE(count(p, QStringLiteral("select sum(N) from Reviews")), 10);
    }

    // A recordset's row deleted by another process, and the id handed to a new row there:
    // nothing done through the recordset may reach the new row.
    void deletedRowIsNeverMistaken_data() {
        QTest::addColumn<bool>("tableRecordset");
        QTest::newRow("table") << true;
        QTest::newRow("query") << false;
    }
    void deletedRowIsNeverMistaken() {
        QFETCH(bool, tableRecordset);
        const QString p = makeDb(QStringLiteral("stale%1.mdb").arg(tableRecordset));
        Database a;
        QVERIFY(a.open(p));
        for (int n = 1; n <= 3; ++n)
            QVERIFY(a.execute(QStringLiteral("INSERT INTO Reviews (N, Surname) VALUES (?, ?)"),
                              {n, QStringLiteral("Old %1").arg(n)}));
        Recordset rs(a);
        QVERIFY(tableRecordset ? rs.openTable(QStringLiteral("Reviews"))
                               : rs.open(QStringLiteral("select * from Reviews")));
        QVERIFY(rs.moveLast());
        QCOMPARE(rs.value(QStringLiteral("N")).toInt(), 3);

        QCOMPARE(
            child({QStringLiteral("exec"), p, QStringLiteral("DELETE FROM Reviews WHERE N = 3")}),
            QStringLiteral("ok 1"));
        QCOMPARE(child({QStringLiteral("exec"), p,
                        QStringLiteral("INSERT INTO Reviews (N, Surname) VALUES (9, 'New')")}),
                 QStringLiteral("ok 1"));

        QVERIFY(!rs.edit());
        QCOMPARE(rs.lastError().number, int(kRecordDeleted));
        QVERIFY(!rs.deleteRow());
        QCOMPARE(rs.lastError().number, int(kRecordDeleted));
        QCOMPARE(count(p, QStringLiteral("select count(*) from Reviews where Surname = 'New'")), 1);
        QCOMPARE(count(p, QStringLiteral("select count(*) from Reviews")), 3);
    }

    // Edit, then another process deletes or changes the row before Update.
    void updateChecksTheRowStillHoldsWhatEditRead_data() {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("surname");
        QTest::addColumn<int>("visits");
        QTest::newRow("deleted") << "DELETE FROM Reviews WHERE N = 1" << int(kRecordDeleted)
                                 << QString() << 0;
        QTest::newRow("same field changed") << "UPDATE Reviews SET Surname = 'Theirs' WHERE N = 1"
                                            << int(kDataChanged) << "Theirs" << 0;
        QTest::newRow("same field, only its case changed")
            << "UPDATE Reviews SET Surname = 'BROWN' WHERE N = 1" << int(kDataChanged) << "BROWN"
            << 0;
        QTest::newRow("another field changed")
            << "UPDATE Reviews SET Visits = 5 WHERE N = 1" << 0 << "Mine" << 5;
    }
    void updateChecksTheRowStillHoldsWhatEditRead() {
        QFETCH(QString, meanwhile);
        QFETCH(int, error);
        QFETCH(QString, surname);
        QFETCH(int, visits);
        const QString p = makeDb(QStringLiteral("changed-%1.mdb").arg(QTest::currentDataTag()));
        Database a;
        QVERIFY(a.open(p));
        QVERIFY(a.execute(
            QStringLiteral("INSERT INTO Reviews (N, Surname, Visits) VALUES (1, 'Brown', 0)")));
        Recordset rs(a);
        QVERIFY(rs.openTable(QStringLiteral("Reviews")));
        QVERIFY(rs.edit());
        QVERIFY(rs.setValue(QStringLiteral("Surname"), QStringLiteral("Mine")));
        QVERIFY(child({QStringLiteral("exec"), p, meanwhile}).startsWith(QStringLiteral("ok 1")));
        QCOMPARE(rs.update(), error == 0);
        QCOMPARE(rs.lastError().number, error);
        if (surname.isNull()) {
            QCOMPARE(count(p, QStringLiteral("select count(*) from Reviews")), 0);
        } else {
            QCOMPARE(child({QStringLiteral("count"), p,
                            QStringLiteral("select Surname & '/' & Visits from Reviews")}),
                     QStringLiteral("%1/%2").arg(surname).arg(visits));
        }
        // Edit reads the row as it now is.
        if (error == kDataChanged) {
            rs.cancelUpdate();
            QVERIFY(rs.edit());
            QCOMPARE(rs.value(QStringLiteral("Surname")).toString(), surname);
        }
    }

    // Log files left beside a database that is gone must never be replayed into the file made
    // in its place; and nothing is removed while anyone holds the database.
    void staleSideFilesAreCleared() {
        const QString p = makeDb(QStringLiteral("side.mdb"));
        const QString blank = makeDb(QStringLiteral("blank.mdb"));
        QProcess writer;
        writer.start(QStringLiteral(LMDB_CHILD), {QStringLiteral("writer"), p});
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += writer.readAllStandardOutput()).contains("committed 20"),
                                 20000);

        Error e;
        QVERIFY(!clearSideFiles(p, &e)); // the writer holds it
        QCOMPARE(e.number, int(kFileInUse));
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        QVERIFY(QFile::exists(p + QStringLiteral("-wal")));

        // The database goes; its log stays. A template copy takes its place.
        QVERIFY(QFile::remove(p));
        QVERIFY(clearSideFiles(p, &e));
        QVERIFY(!QFile::exists(p + QStringLiteral("-wal")));
        QVERIFY(!QFile::exists(p + QStringLiteral("-shm")));
        QVERIFY(QFile::copy(blank, p));
        Database d;
        QVERIFY2(d.open(p), qPrintable(d.lastError().text));
        QCOMPARE(d.quickCheck(), QString());
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from Reviews")).toInt(), 0);
    }

    // A database whose log still holds committed work keeps that work when its side files are
    // dealt with before the file is copied or renamed.
    void committedWorkInTheLogIsKept() {
        const QString p = makeDb(QStringLiteral("keep.mdb"));
        QProcess writer;
        writer.start(QStringLiteral(LMDB_CHILD), {QStringLiteral("writer"), p});
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += writer.readAllStandardOutput()).contains("committed 30"),
                                 20000);
        ::kill(pid_t(writer.processId()), SIGKILL);
        QVERIFY(writer.waitForFinished(10000));
        out += writer.readAllStandardOutput();
        const int last = out.trimmed().split('\n').constLast().split(' ').value(1).toInt();
        QVERIFY(last >= 30);
        Error e;
        QVERIFY2(clearSideFiles(p, &e), qPrintable(e.text));
        QVERIFY(!QFile::exists(p + QStringLiteral("-wal")));
        const QString copy = m_dir.filePath(QStringLiteral("keep-copy.mdb"));
        QVERIFY(QFile::copy(p, copy));
        QVERIFY(count(copy, QStringLiteral("select max(N) from Reviews")) >= last);
    }

    // A writer killed at random moments: the file is always sound, and every transaction it
    // reported committed is there.
    void killedWriterLosesNothing() {
        const QString p = makeDb(QStringLiteral("kill.mdb"));
        QRandomGenerator random(20261213);
        int reported = 0;
        for (int round = 0; round < 12; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(LMDB_CHILD), {QStringLiteral("writer"), p});
            QVERIFY(writer.waitForStarted());
            QByteArray out;
            // Let it get going, then kill it somewhere in the middle of a transaction's life.
            QTRY_VERIFY_WITH_TIMEOUT((out += writer.readAllStandardOutput()).contains("committed"),
                                     20000);
            QTest::qWait(int(random.bounded(5, 120)));
            ::kill(pid_t(writer.processId()), SIGKILL);
            QVERIFY(writer.waitForFinished(10000));
            out += writer.readAllStandardOutput();
            for (const QByteArray& line : out.split('\n'))
                if (line.startsWith("committed "))
                    ++reported;
            Database check;
            QVERIFY2(check.open(p), qPrintable(check.lastError().text));
            QCOMPARE(check.quickCheck(), QString());
            QVERIFY(check.scalar(QStringLiteral("select count(*) from Reviews")).toInt() >=
                    reported);
        }
        QVERIFY(reported > 12);
    }
};

QTEST_GUILESS_MAIN(tst_DatabaseProcesses)
#include "tst_database_processes.moc"
