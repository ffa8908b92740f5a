// Reading a select row by row (RowStream) and reads locked once (ReadSnapshot).
#include "db/Database.h"
#include "db/Recordset.h"
#include "db/RowStream.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace db;

class tst_RowStream : public QObject {
    Q_OBJECT

private:
    // The folder, and the people.mdb that initTestCase makes in it, last as long as the test
    // object. Every case reads and writes the same file, and cases that change it put it back.
    QTemporaryDir m_dir;
    QString m_path;

    // Every kind of value, Nulls among them.
    void makePeople(Database& d) {
        // Access-style column types. The primary key index is named PrimaryKey so that
        // snapshotReadsOneState can seek on it.
        QVERIFY2(d.execute(QStringLiteral(
                     "CREATE TABLE People (Surname Text(10), DOB Date, Deceased YesNo not null, "
                     "Visits Long, Score Double, Notes Memo, ID Text(40) not null, "
                     "CONSTRAINT PrimaryKey PRIMARY KEY (ID))")),
                 qPrintable(d.lastError().text));
        // Row a has every field filled, with Notes holding a text that only looks like a date. Row
        // b has every nullable field Null. Row c has negative numbers, a time late in the day and
        // an empty string for Notes.
        const QVariantList rows[] = {
            {QStringLiteral("Ames"), QDateTime(QDate(1950, 2, 3), QTime(0, 0)), true, 3, 1.5,
             QStringLiteral("2004-03-05 00:00:00"), QStringLiteral("a")},
            {QVariant(), QVariant(), false, QVariant(), QVariant(), QVariant(),
             QStringLiteral("b")},
            {QStringLiteral("Cole"), QDateTime(QDate(2001, 12, 31), QTime(23, 59, 58)), false, -7,
             -0.25, QString(), QStringLiteral("c")},
        };
        // Values bind to the ? marks in order, so each list follows the column list of the INSERT.
        for (const QVariantList& r : rows)
            QVERIFY2(d.execute(QStringLiteral("INSERT INTO People (Surname, DOB, Deceased, Visits, "
                                              "Score, Notes, ID) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                               r),
                     qPrintable(d.lastError().text));
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("people.mdb"));
        Database d;
        QVERIFY(d.create(m_path));
        makePeople(d);
    }

    // The stream gives what a forward-only recordset of the same text gives, value for value.
    void valuesAgreeWithRecordset_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<int>("rows");
        QTest::newRow("every field") << "select * from People order by ID" << QVariantList() << 3;
        QTest::newRow("two fields, index order")
            << "select [ID], [Surname] from [People] order by [ID]" << QVariantList() << 3;
        // Visits > 0 keeps only row a (3); b's Null and c's -7 drop out, so one row.
        QTest::newRow("bound parameter")
            << "select Surname, Visits from People where Visits > ? order by ID" << QVariantList{0}
            << 1;
        // Aggregates over the whole table give exactly one row.
        QTest::newRow("expressions")
            << "select Max(DOB), count(*), Sum(Score) from People" << QVariantList() << 1;
        // No ID matches, so both the recordset and the stream are at end right after opening.
        QTest::newRow("no row") << "select * from People where ID = ?"
                                << QVariantList{QStringLiteral("none")} << 0;
    }
    void valuesAgreeWithRecordset() {
        QFETCH(QString, sql);
        QFETCH(QVariantList, params);
        QFETCH(int, rows);
        Database d;
        QVERIFY(d.open(m_path, OpenMode::ReadOnly));
        Recordset rs(d);
        QVERIFY2(rs.open(sql, RecordsetType::ForwardOnly, params), qPrintable(rs.lastError().text));
        // The recordset's field count stands for both, as they run the same text.
        const int columns = int(rs.fieldNames().size());
        RowStream stream(d);
        QVERIFY2(stream.open(sql, params), qPrintable(stream.lastError().text));
        int n = 0;
        // The recordset drives the loop; the stream must be on a row at each step and move in step
        // with it.
        for (; !rs.eof(); rs.moveNext(), ++n) {
            QVERIFY(!stream.eof());
            for (int c = 0; c < columns; ++c) {
                const QVariant want = rs.value(c);
                const QVariant got = stream.value(c);
                // typeId is checked as well as ==, since QVariant's == can call values of
                // different types equal, such as an int and a double holding the same number.
                QVERIFY2(got.typeId() == want.typeId() && got == want,
                         qPrintable(QStringLiteral("row %1 column %2: %3 against %4")
                                        .arg(n)
                                        .arg(c)
                                        .arg(got.toString(), want.toString())));
            }
            // moveNext reports true even when it steps off the last row onto end. It is false only
            // when the stream is already at end, as the check after the loop shows.
            QVERIFY(stream.moveNext());
        }
        QCOMPARE(n, rows);
        QVERIFY(stream.eof());
        // At end, value gives an invalid QVariant rather than the last row's data.
        QVERIFY(!stream.value(0).isValid());
        QVERIFY(!stream.moveNext());
        QVERIFY(!stream.lastError().isSet());
    }

    void badTextFailsAsTheRecordsetDoes_data() {
        QTest::addColumn<QString>("sql");
        QTest::newRow("no such table") << "select * from Nowhere";
        QTest::newRow("no such field") << "select Nothing from People";
        // A text with two statements is refused by both.
        QTest::newRow("two statements") << "select * from People; select * from People";
    }
    void badTextFailsAsTheRecordsetDoes() {
        QFETCH(QString, sql);
        Database d;
        QVERIFY(d.open(m_path, OpenMode::ReadOnly));
        Recordset rs(d);
        QVERIFY(!rs.open(sql, RecordsetType::ForwardOnly));
        RowStream stream(d);
        QVERIFY(!stream.open(sql));
        QVERIFY(stream.lastError().isSet());
        // Only the error numbers have to agree.
        QCOMPARE(stream.lastError().number, rs.lastError().number);
        // A failed open leaves the stream at end, so a caller's read loop does not start.
        QVERIFY(stream.eof());
    }

    // Rows are read as the stream moves: a stream left open does not keep others from writing,
    // and reopening starts again from the first row.
    void streamIsReadAsItMoves() {
        Database d;
        // Opened for writing, unlike the read-only cases above.
        QVERIFY(d.open(m_path));
        RowStream stream(d);
        QVERIFY(stream.open(QStringLiteral("select ID from People order by ID")));
        QCOMPARE(stream.value(0).toString(), QStringLiteral("a"));
        Database other;
        QVERIFY(other.open(m_path));
        // The update on a second connection goes through while the stream sits on its first row.
        QVERIFY2(other.execute(QStringLiteral("UPDATE People SET Visits = 4 WHERE ID = 'a'")),
                 qPrintable(other.lastError().text));
        QVERIFY(stream.moveNext());
        QCOMPARE(stream.value(0).toString(), QStringLiteral("b"));
        // Opening again on the same object drops the old query; descending order makes c the first
        // row.
        QVERIFY(stream.open(QStringLiteral("select ID from People order by ID desc")));
        QCOMPARE(stream.value(0).toString(), QStringLiteral("c"));
        stream.close();
        QVERIFY(stream.eof());
        // Puts a's Visits back to 3, since every case shares the file.
        QVERIFY(other.execute(QStringLiteral("UPDATE People SET Visits = 3 WHERE ID = 'a'")));
    }

    // Inside a snapshot the reads see one state of the file; others' commits show after it.
    void snapshotReadsOneState() {
        Database d;
        QVERIFY(d.open(m_path));
        Database other;
        QVERIFY(other.open(m_path));
        const QString count = QStringLiteral("select count(*) from People");
        {
            // The snapshot lasts until the end of this block.
            const ReadSnapshot snapshot(d);
            QVERIFY(snapshot.isActive());
            QCOMPARE(d.scalar(count).toInt(), 3);
            // A write from another connection succeeds while the snapshot is held, yet d's count
            // still reads 3.
            QVERIFY2(other.execute(QStringLiteral("INSERT INTO People (Deceased, ID) VALUES "
                                                  "(False, 'd')")),
                     qPrintable(other.lastError().text));
            QCOMPARE(d.scalar(count).toInt(), 3);
            Recordset rs(d);
            // A table recordset seeking on the primary key does not find d either, so direct table
            // access sees the same state as SQL does.
            QVERIFY(rs.openTable(QStringLiteral("People")));
            QVERIFY(rs.setIndex(QStringLiteral("PrimaryKey")));
            QVERIFY(rs.seek(QStringLiteral("="), {QStringLiteral("d")}));
            QVERIFY(rs.noMatch());
        }
        // Once the block is left, no transaction remains open and d sees the fourth row.
        QVERIFY(!d.inTransaction());
        QCOMPARE(d.scalar(count).toInt(), 4);
        // Removes row d so the shared file is back to three rows.
        QVERIFY(other.execute(QStringLiteral("DELETE FROM People WHERE ID = 'd'")));
    }

    // Inside the caller's transaction it does nothing: the transaction stays the caller's.
    // Either way the pending error is kept.
    void snapshotKeepsTransactionAndError() {
        Database d;
        QVERIFY(d.open(m_path));
        // A failed statement leaves an error pending on d before the snapshot starts.
        QVERIFY(!d.execute(QStringLiteral("select * from Nowhere")));
        const Error pending = d.lastError();
        QVERIFY(pending.isSet());
        {
            const ReadSnapshot snapshot(d);
            QVERIFY(snapshot.isActive());
            QCOMPARE(d.lastError().number, pending.number);
        }
        QCOMPARE(d.lastError().number, pending.number);
        // From here on the transaction belongs to the caller.
        QVERIFY(d.beginTrans());
        QVERIFY(d.execute(QStringLiteral("UPDATE People SET Visits = 9 WHERE ID = 'c'")));
        {
            const ReadSnapshot snapshot(d);
            // Inside the caller's transaction the snapshot starts nothing and reports itself
            // inactive.
            QVERIFY(!snapshot.isActive());
        }
        QVERIFY(d.inTransaction());
        QVERIFY(d.rollback());
        // The rollback brings back c's -7, so ending the snapshot neither committed nor ended the
        // caller's transaction.
        QCOMPARE(d.scalar(QStringLiteral("select Visits from People where ID = 'c'")).toInt(), -7);
        Database closed;
        // A database that was never opened gives an inactive snapshot.
        const ReadSnapshot none(closed);
        QVERIFY(!none.isActive());
    }
};

QTEST_GUILESS_MAIN(tst_RowStream)
#include "tst_rowstream.moc"
