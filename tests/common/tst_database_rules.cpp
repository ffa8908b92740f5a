// The layer's rules as the windows meet them: recordsets that follow the table, read-only
// files, values stored by Jet's rules on every path, Like with a bound pattern, and only the
// functions that mean what Jet means.
#include "db/Database.h"
#include "db/FieldHelpers.h"
#include "db/JetFunctions.h"
#include "db/LockFile.h"
#include "db/Recordset.h"
#include "db/Values.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace db;

// Each test slot builds its own Database on a fresh file from newPath(), so no state passes
// between slots except the short date order set once in initTestCase; each _data slot feeds rows
// to the slot of the same name without the suffix.
class tst_DatabaseRules : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the files handed out so far; newPath increments it before use, so names never repeat
    // within a run.
    int m_serial = 0;

    // The first call gives r1.mdb, the next r2.mdb, and so on. All of them live in m_dir, which
    // QTemporaryDir removes with the test object.
    QString newPath() { return m_dir.filePath(QStringLiteral("r%1.mdb").arg(++m_serial)); }

    // People gets a text primary key on ID and a two-column index Names. Surname is Text(10),
    // which gives the length limit tested with ten and eleven letters. Deceased is not null, which
    // lets a row inserted without it read back as No. The index is only attempted when the table
    // was created, because && short-circuits.
    static bool makePeople(Database& d) {
        return d.execute(QStringLiteral(
                   "CREATE TABLE People (Surname Text(10), Given Text(50), DOB Date, "
                   "Deceased YesNo not null, Visits Long, ID Text(40), "
                   "CONSTRAINT PrimaryKey PRIMARY KEY (ID))")) &&
               d.execute(QStringLiteral("CREATE INDEX Names ON People (Surname, Given)"));
    }
    // ID and Surname are bound as parameters, so surnames such as O'Brien need no quoting. Every
    // other column is left to its default or Null.
    static bool addPerson(Database& d, const QString& id, const QString& surname) {
        return d.execute(QStringLiteral("INSERT INTO People (ID, Surname) VALUES (?, ?)"),
                         {id, surname});
    }

private slots:
    // Runs once before every other slot. With the order DMY, a typed date such as 5/03/2004 reads
    // as 5 March 2004, which the date rows below expect.
    void initTestCase() { JetFunctions::setShortDateOrder(QStringLiteral("DMY")); }

    // A table recordset sees rows others added and deleted after it opened.
    void tableRecordsetFollowsTheTable() {
        const QString p = newPath();
        Database a;
        QVERIFY(a.create(p));
        QVERIFY(makePeople(a));
        QVERIFY(addPerson(a, QStringLiteral("1"), QStringLiteral("Adams")));
        // rs is opened on connection a before connection b exists, so everything b does later
        // happens after the recordset opened.
        Recordset rs(a);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        QVERIFY(rs.setIndex(QStringLiteral("PrimaryKey")));
        QCOMPARE(rs.recordCount(), 1);

        // A second connection on the same file stands in for another user of the database.
        Database b;
        QVERIFY(b.open(p));
        QVERIFY(addPerson(b, QStringLiteral("2"), QStringLiteral("Brown")));
        // One row comes from the other connection and one through the recordset's own Database, so
        // both paths are covered.
        QVERIFY(addPerson(a, QStringLiteral("3"), QStringLiteral("Clark")));
        // The seek uses the PrimaryKey index chosen earlier, and finds a row added after the open.
        QVERIFY(rs.seek(QStringLiteral("="), {QStringLiteral("2")}));
        QVERIFY(!rs.noMatch());
        QCOMPARE(rs.value(QStringLiteral("Surname")).toString(), QStringLiteral("Brown"));
        // The count is 3: one row at open plus the two added afterwards, one by each connection.
        QCOMPARE(rs.recordCount(), 3);
        // In key order "2" is followed by "3", so moveNext reaches the row added through a.
        QVERIFY(rs.moveNext());
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("3"));

        QVERIFY(b.execute(QStringLiteral("DELETE FROM People WHERE ID = '1'")));
        // The other connection's delete of "1" drops the count from 3 to 2 without reopening rs.
        QCOMPARE(rs.recordCount(), 2);
        QVERIFY(rs.moveFirst());
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("2"));
        // Seeking the deleted key reports noMatch, and the test expects the recordset to be at eof
        // afterwards.
        QVERIFY(rs.seek(QStringLiteral("="), {QStringLiteral("1")}));
        QVERIFY(rs.noMatch());
        QVERIFY(rs.eof());
    }

    // Walking, changing and deleting through one table recordset keeps its place and count.
    void tableRecordsetWalk() {
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        // Adds 50 rows with IDs 1000 to 1049, 25 of them even and 25 odd.
        for (int i = 0; i < 50; ++i)
            QVERIFY(addPerson(d, QString::number(1000 + i), QStringLiteral("N%1").arg(i)));
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        int seen = 0;
        // Even IDs are deleted and odd IDs get Visits set to their own ID. moveNext after
        // deleteRow must land on the row after the deleted one; seen reaching exactly 50 shows
        // that no row was skipped or visited twice.
        while (!rs.eof()) {
            const int n = rs.value(QStringLiteral("ID")).toInt();
            if (n % 2 == 0) {
                QVERIFY(rs.deleteRow());
            } else {
                QVERIFY(rs.edit());
                QVERIFY(rs.setValue(QStringLiteral("Visits"), n));
                QVERIFY(rs.update());
            }
            ++seen;
            QVERIFY(rs.moveNext());
        }
        QCOMPARE(seen, 50);
        // 50 rows minus 25 deleted leaves 25.
        QCOMPARE(rs.recordCount(), 25);
        QVERIFY(rs.bof() == false);
        QVERIFY(rs.moveLast());
        // Positions are zero-based, so the last of 25 rows is at 24. No index is set, so the test
        // expects insertion order.
        QCOMPARE(rs.absolutePosition(), 24);
        // The last survivor is 1049, the highest odd ID, and its Visits was set to 1049 during the
        // walk.
        QCOMPARE(rs.value(QStringLiteral("Visits")).toInt(), 1049);
        QVERIFY(rs.setAbsolutePosition(3));
        // Zero-based position 3 among the survivors 1001, 1003, 1005, 1007 is 1007.
        QCOMPARE(rs.value(QStringLiteral("ID")).toInt(), 1007);
        // The 25 odd numbers from 1001 to 1049 average 1025, so they sum to 25 * 1025 = 25625.
        QCOMPARE(d.scalar(QStringLiteral("select sum(Visits) from People")).toInt(),
                 25 * 1025); // 1001 + 1003 + ... + 1049
    }

    // A long table is read a batch of ids at a time as the walk reaches them: every row is
    // visited once in the index's order, rows another connection deletes ahead are not visited,
    // rows it adds ahead are, and one it deletes behind shifts nothing.
    void tableRecordsetWalksPastTheIdsReadFirst_data() {
        // index is the recordset index to set, or empty for none. order is the ORDER BY that
        // reproduces the same sequence through a plain query.
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("order");
        QTest::newRow("rowid order") << QString() << QStringLiteral("rowid");
        // Surname is Null on some rows, and SQLite sorts Nulls first in ascending order. Given is
        // Null everywhere, so rowid breaks the ties among the Null surnames.
        QTest::newRow("index with Null keys")
            << QStringLiteral("Names") << QStringLiteral("Surname, Given, rowid");
    }
    void tableRecordsetWalksPastTheIdsReadFirst() {
        QFETCH(QString, index);
        QFETCH(QString, order);
        const QString p = newPath();
        Database a;
        QVERIFY(a.create(p));
        QVERIFY(makePeople(a));
        const int rows = 300;
        // All 300 inserts run in one transaction, so they commit together.
        QVERIFY(a.beginTrans());
        // Surnames are S followed by (i * 37) % 300, padded to three digits: i = 1 gives S037, i =
        // 2 gives S074, i = 9 gives S033. Since 37 and 300 share no factor, the values are all
        // distinct, and surname order differs from ID order.
        for (int i = 0; i < rows; ++i) // every seventh surname Null; names out of id order
            QVERIFY(a.execute(
                QStringLiteral("INSERT INTO People (ID, Surname) VALUES (?, ?)"),
                {QString::number(i), i % 7 == 0 ? QVariant()
                                                : QVariant(QStringLiteral("S%1").arg(
                                                      (i * 37) % rows, 3, 10, QLatin1Char('0')))}));
        QVERIFY(a.commitTrans());
        // Reads the expected order through a snapshot query sorted by order, which serves as the
        // reference for what rs should visit. If the open fails the list comes back empty, and the
        // size check that follows fails.
        const auto idsInOrder = [&]() {
            QStringList ids;
            Recordset q(a);
            if (q.open(QStringLiteral("SELECT ID FROM People ORDER BY ") + order,
                       RecordsetType::Snapshot))
                for (; !q.eof(); q.moveNext())
                    ids << q.value(0).toString();
            return ids;
        };
        const QStringList before = idsInOrder();
        QCOMPARE(before.size(), rows);

        Recordset rs(a);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        if (!index.isEmpty())
            QVERIFY(rs.setIndex(index));
        QCOMPARE(rs.recordCount(), rows);
        QStringList seen;
        // Reads ten rows and leaves rs on the eleventh, before.at(10), the first row not yet
        // visited.
        for (int i = 0; i < 10; ++i, rs.moveNext())
            seen << rs.value(QStringLiteral("ID")).toString();

        Database b;
        QVERIFY(b.open(p));
        // before.at(5) has already been visited, so deleting it behind the walk must not shift
        // what follows.
        QVERIFY(b.execute(QStringLiteral("DELETE FROM People WHERE ID = ?"), {before.at(5)}));
        // before.last() lies ahead and unvisited, so the walk must skip it.
        QVERIFY(b.execute(QStringLiteral("DELETE FROM People WHERE ID = ?"), {before.last()}));
        // The row 'new' gets the highest rowid and the surname zz, and the test expects it to come
        // last in both orders.
        QVERIFY(b.execute(QStringLiteral("INSERT INTO People (ID, Surname) VALUES ('new', 'zz')")));
        a.idle();
        while (!rs.eof()) {
            QVERIFY2(rs.value(QStringLiteral("ID")).isValid(), qPrintable(rs.lastError().text));
            seen << rs.value(QStringLiteral("ID")).toString();
            QVERIFY(rs.moveNext());
        }
        // The expected rows are the first ten (including the deleted before.at(5), already seen),
        // then before.at(10) to before.at(298), which is 289 IDs that leave out the deleted last
        // one, then 'new'. That makes 300 entries.
        QStringList expected = before.mid(0, 10) + before.mid(10, rows - 11);
        expected << QStringLiteral("new");
        QCOMPARE(seen, expected);

        // 300 rows, minus the two deleted, plus one added, gives 299.
        QCOMPARE(rs.recordCount(), rows - 1);
        // From eof, movePrevious returns to the last row, 'new', at zero-based position 298 of
        // 299.
        QVERIFY(rs.movePrevious());
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("new"));
        QCOMPARE(rs.absolutePosition(), rows - 2);
        QVERIFY(rs.setAbsolutePosition(200));
        // The positions have shifted since the deletes, so the expected ID is taken from a fresh
        // ordered read rather than from before.
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), idsInOrder().at(200));
    }

    // A recordset opened on a long table adds rows, seeks one far beyond the ids it read and
    // changes it, and counts, as it did with every id read at open.
    void tableRecordsetWritesBeyondTheIdsRead() {
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        const int rows = 500;
        QVERIFY(d.beginTrans());
        for (int i = 0; i < rows; ++i)
            QVERIFY(addPerson(d, QString::number(100000 + i), QStringLiteral("N%1").arg(i)));
        QVERIFY(d.commitTrans());
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        // After update, the current row stays where it was before addNew, which is the first row,
        // 100000, rather than the added row.
        QVERIFY(rs.addNew());
        QVERIFY(rs.setValue(QStringLiteral("ID"), QStringLiteral("added")));
        QVERIFY(rs.update());
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("100000"));
        QCOMPARE(rs.recordCount(), rows + 1);
        // lastModified is the bookmark of the added row. Moving to it gives position 500, the last
        // of 501 in rowid order.
        QVERIFY(rs.setBookmark(rs.lastModified()));
        QCOMPARE(rs.absolutePosition(), rows);

        // Switching to PrimaryKey puts the text key "added" after every key made of digits.
        QVERIFY(rs.setIndex(QStringLiteral("PrimaryKey")));
        QVERIFY(rs.seek(QStringLiteral("="), {QStringLiteral("100450")}));
        QVERIFY(!rs.noMatch());
        QVERIFY(rs.edit());
        QVERIFY(rs.setValue(QStringLiteral("Visits"), 7));
        QVERIFY(rs.update());
        QCOMPARE(rs.value(QStringLiteral("Visits")).toInt(), 7);
        // 100450 is the 451st key in order, so its zero-based position is 450.
        QCOMPARE(rs.absolutePosition(), 450);
        QVERIFY(rs.moveNext());
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("100451"));
        QVERIFY(rs.seek(QStringLiteral("="), {QStringLiteral("100460")}));
        // Deleting the sought row, and then moveNext, must reach 100461 well beyond the first IDs
        // read.
        QVERIFY(rs.deleteRow());
        QVERIFY(rs.moveNext());
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("100461"));
        QVERIFY(rs.moveLast());
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("added"));
        // 501 rows minus the one deleted gives 500.
        QCOMPARE(rs.recordCount(), rows);
    }

    // Rollback takes back what every open recordset showed.
    void rollbackRefreshesEveryRecordset() {
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        QVERIFY(addPerson(d, QStringLiteral("1"), QStringLiteral("Kept")));
        // table is a table recordset, query an unsorted query and other a sorted one. All three
        // share d and its transaction.
        Recordset table(d), query(d), other(d);
        QVERIFY(table.openTable(QStringLiteral("People")));
        QVERIFY(query.open(QStringLiteral("select * from People")));
        QVERIFY(other.open(QStringLiteral("select * from People order by ID")));
        QVERIFY(d.beginTrans());
        for (Recordset* rs : {&table, &query, &other}) {
            // Each recordset adds a row inside the transaction. Its ID comes from the recordset's
            // address, and these rows are all rolled back anyway.
            QVERIFY(rs->addNew());
            QVERIFY(
                rs->setValue(QStringLiteral("ID"), QStringLiteral("x%1").arg(quintptr(rs) % 997)));
            QVERIFY(rs->update());
        }
        QVERIFY(query.moveFirst());
        // Edits the kept row to Gone through query, so rollback must restore a changed row as well
        // as drop the added ones.
        QVERIFY(query.edit());
        QVERIFY(query.setValue(QStringLiteral("Surname"), QStringLiteral("Gone")));
        QVERIFY(query.update());
        QVERIFY(d.rollback());
        // After rollback every recordset is back to the single row, with Surname Kept.
        for (Recordset* rs : {&table, &query, &other}) {
            QCOMPARE(rs->recordCount(), 1);
            QVERIFY(rs->moveFirst());
            QCOMPARE(rs->value(QStringLiteral("Surname")).toString(), QStringLiteral("Kept"));
        }
    }

    // A recordset's own row ids are never handed out twice, even after the last row goes.
    void idsAreNeverReused() {
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        QVERIFY(addPerson(d, QStringLiteral("1"), QStringLiteral("A")));
        QVERIFY(addPerson(d, QStringLiteral("2"), QStringLiteral("B")));
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        QVERIFY(rs.moveLast());
        // mark is the bookmark of row '2', the last row when the recordset opened.
        const QVariant mark = rs.bookmark();
        // Deletes '2' through d, and adds '3' through d, outside the recordset.
        QVERIFY(d.execute(QStringLiteral("DELETE FROM People WHERE ID = '2'")));
        QVERIFY(addPerson(d, QStringLiteral("3"), QStringLiteral("C")));
        QVERIFY(rs.addNew());
        QVERIFY(rs.setValue(QStringLiteral("ID"), QStringLiteral("4")));
        // The row the recordset adds ('4') must get a bookmark different from mark, even though
        // '2', the last row, has gone.
        QVERIFY(rs.update());
        QVERIFY(rs.lastModified() != mark);
        // mark names a deleted row, so moving to it must fail.
        QVERIFY(!rs.setBookmark(mark));
        // Rows '1', '3' and '4' remain, which is 3.
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from People")).toInt(), 3);
    }

    // The drug list and files on read-only media are read without a single byte written.
    void readOnlyOpenWritesNothing() {
        QTemporaryDir dir;
        const QString p = dir.filePath(QStringLiteral("artg.mdb"));
        {
            // Built as the drug list is: rollback journal, not WAL.
            sqlite3* h = nullptr;
            QCOMPARE(sqlite3_open(QFile::encodeName(p).constData(), &h), SQLITE_OK);
            QCOMPARE(sqlite3_exec(h,
                                  "CREATE TABLE tblDrugs (ARTGID INTEGER, Drug TEXT);"
                                  "INSERT INTO tblDrugs VALUES (1, 'ZOCOR simvastatin 5mg tablet')",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
            sqlite3_close(h);
        }
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Keeps every byte of the file to compare against after the Database closes.
        const QByteArray before = f.readAll();
        f.close();
        // Read permission only, for owner, group and others, so any attempt to write the file
        // would fail.
        QVERIFY(QFile::setPermissions(p, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        {
            Database d;
            QVERIFY2(d.open(p, OpenMode::ReadOnly), qPrintable(d.lastError().text));
            QCOMPARE(d.scalar(QStringLiteral("select Drug from tblDrugs")).toString(),
                     QStringLiteral("ZOCOR simvastatin 5mg tablet"));
            Recordset rs(d);
            QVERIFY(rs.openTable(QStringLiteral("tblDrugs")));
            QCOMPARE(rs.recordCount(), 1);
            // The delete is refused with kReadOnly, and no journal or WAL file appears while the
            // connection is open.
            QVERIFY(!d.execute(QStringLiteral("DELETE FROM tblDrugs")));
            QCOMPARE(d.lastError().number, int(kReadOnly));
            QVERIFY(!QFile::exists(p + QStringLiteral("-wal")));
            QVERIFY(!QFile::exists(p + QStringLiteral("-journal")));
        }
        // The Database is destroyed at the end of the block above, so this compares the file after
        // the connection has closed.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!QFile::exists(p + QStringLiteral("-shm")));
    }

    // Whatever path writes a value, it is stored as Jet would store it, or refused as Jet
    // refuses it.
    void valuesByJetRules_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("check");
        // A value of type int marks a refused statement, and holds the expected error number.
        // Accepted rows use bool, QDateTime or QString, which never read as refused.
        QTest::addColumn<QVariant>("expected"); // an int error number when refused
        const QString yes = QStringLiteral("select Deceased from People where ID = 'k'");
        const QString dob = QStringLiteral("select DOB from People where ID = 'k'");
        // Rubbish given to a Yes/No or Date field is refused as a conversion error.
        const QVariant refusedType = QVariant(int(kConversionError));
        QTest::newRow("yes/no set to 1 in SQL")
            << "UPDATE People SET Deceased = 1" << QVariantList{} << yes << QVariant(true);
        QTest::newRow("yes/no bound 2 (a checked box)")
            << "UPDATE People SET Deceased = ?" << QVariantList{2} << yes << QVariant(true);
        QTest::newRow("yes/no bound text True")
            << "UPDATE People SET Deceased = ?" << QVariantList{QStringLiteral("True")} << yes
            << QVariant(true);
        QTest::newRow("yes/no bound 0")
            << "UPDATE People SET Deceased = ?" << QVariantList{0} << yes << QVariant(false);
        QTest::newRow("yes/no bound rubbish")
            << "UPDATE People SET Deceased = ?" << QVariantList{QStringLiteral("maybe")} << yes
            << refusedType;
        // 'Abcdefghijk' has eleven letters and Surname is Text(10), so it is refused. The next
        // row, with ten letters, is stored.
        QTest::newRow("text too long in SQL")
            << "UPDATE People SET Surname = 'Abcdefghijk'" << QVariantList{}
            << "select Surname from People" << QVariant(int(kFieldTooSmall));
        QTest::newRow("text of the field's size")
            << "UPDATE People SET Surname = ?" << QVariantList{QStringLiteral("Abcdefghij")}
            << "select Surname from People" << QVariant(QStringLiteral("Abcdefghij"));
        // With the DMY order set in initTestCase, 5/03/2004 is 5 March 2004.
        QTest::newRow("date typed day first")
            << "UPDATE People SET DOB = ?" << QVariantList{QStringLiteral("5/03/2004")} << dob
            << QVariant(QDateTime(QDate(2004, 3, 5), QTime(0, 0)));
        QTest::newRow("date typed d mmm yyyy")
            << "UPDATE People SET DOB = '5 Mar 2004'" << QVariantList{} << dob
            << QVariant(QDateTime(QDate(2004, 3, 5), QTime(0, 0)));
        QTest::newRow("date without time")
            << "UPDATE People SET DOB = '2004-03-05'" << QVariantList{} << dob
            << QVariant(QDateTime(QDate(2004, 3, 5), QTime(0, 0)));
        QTest::newRow("date rubbish") << "UPDATE People SET DOB = ?"
                                      << QVariantList{QStringLiteral("soon")} << dob << refusedType;
        // Leaving out ID, the primary key, is refused with kKeyNull, and the count stays at 1.
        QTest::newRow("key field Null")
            << "INSERT INTO People (Surname) VALUES ('NoKey')" << QVariantList{}
            << "select count(*) from People" << QVariant(int(kKeyNull));
        QTest::newRow("key field set Null")
            << "UPDATE People SET ID = Null" << QVariantList{} << "select count(*) from People"
            << QVariant(int(kKeyNull));
    }
    void valuesByJetRules() {
        QFETCH(QString, statement);
        QFETCH(QVariantList, params);
        QFETCH(QString, check);
        QFETCH(QVariant, expected);
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        // Row 'k' gives every check something to read before the statement runs. The #...# text is
        // a Jet date literal.
        QVERIFY(d.execute(QStringLiteral("INSERT INTO People (ID, Surname, DOB) VALUES "
                                         "('k', 'Before', #1 Jan 2000#)")));
        // The value before the statement lets a refused statement be checked for having written
        // nothing.
        const QVariant before = d.scalar(check);
        const bool refused = expected.typeId() == QMetaType::Int;
        // execute must return true exactly when the row expects acceptance.
        QCOMPARE(d.execute(statement, params), !refused);
        if (refused) {
            QCOMPARE(d.lastError().number, expected.toInt());
            QCOMPARE(d.scalar(check), before); // nothing written
        } else {
            QCOMPARE(d.scalar(check), expected);
        }
    }

    // Like with a pattern known only at run time gets Jet's wildcards; user text is bound.
    void likeWithABoundPattern_data() {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("ids");
        // The rows are 1 Smith, 2 Smithers, 3 DMMR Home, 4 100%, 5 O'Brien. smi* matches 1 and 2
        // regardless of case.
        QTest::newRow("star") << "Surname Like ?"
                              << "smi*" << QStringList{"1", "2"};
        // % is not a wildcard in Jet, and no surname is exactly %, so nothing matches.
        QTest::newRow("percent is itself") << "Surname Like ?"
                                           << "%" << QStringList{};
        // Only 100% ends in %, so only 4 matches.
        QTest::newRow("percent after a star") << "Surname Like ?"
                                              << "*%" << QStringList{"4"};
        // ? stands for exactly one character, so Smithers, which is longer, does not match.
        QTest::newRow("question mark") << "Surname Like ?"
                                       << "sm?th" << QStringList{"1"};
        // The wildcards are joined to the bound text inside the SQL, and only DMMR Home contains
        // MMR.
        QTest::newRow("contains, built in the text") << "Surname Like \"*\" & ? & \"*\""
                                                     << "MMR" << QStringList{"3"};
        QTest::newRow("character list") << "Surname Like ?"
                                        << "[s]mi*" << QStringList{"1", "2"};
        // Every surname but DMMR Home and 100% contains i (O'Brien does too), so Not Like leaves 3
        // and 4.
        QTest::newRow("not like") << "Surname Not Like ?"
                                  << "*i*" << QStringList{"3", "4"};
        QTest::newRow("quote in the text") << "Surname Like ?"
                                           << "o'*" << QStringList{"5"};
    }
    void likeWithABoundPattern() {
        QFETCH(QString, criteria);
        QFETCH(QString, pattern);
        QFETCH(QStringList, ids);
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        int n = 0;
        // n counts up to the IDs 1 to 5 in the order of the surnames. Being single digits, they
        // sort by text the same as by number.
        for (const char* s : {"Smith", "Smithers", "DMMR Home", "100%", "O'Brien"})
            QVERIFY(addPerson(d, QString::number(++n), QLatin1String(s)));
        Recordset rs(d);
        // The pattern goes in as the only bound parameter and is never pasted into the SQL text.
        QVERIFY2(rs.open(QStringLiteral("select ID from People where ") + criteria +
                             QStringLiteral(" order by ID"),
                         RecordsetType::Snapshot, {pattern}),
                 qPrintable(rs.lastError().text));
        QStringList got;
        for (; !rs.eof(); rs.moveNext())
            got << rs.value(0).toString();
        QCOMPARE(got, ids);
    }

    // Functions: Jet's answers or a refusal, never SQLite's own function of the same name.
    void functionsMeanWhatJetMeans_data() {
        QTest::addColumn<QString>("expression");
        // The check treats an int above 3000 as an error number. The answers -1, 0, 2 and 8 stay
        // below that.
        QTest::addColumn<QVariant>("expected"); // an int error number when refused
        // Jet rounds a half to the even neighbour, so 2.5 gives 2.
        QTest::newRow("Round half to even") << "Round(2.5)" << QVariant(2);
        QTest::newRow("Round to places") << "Round(2.345, 2)" << QVariant(2.34);
        QTest::newRow("Format refused")
            << "Format(DOB, \"yyyy\")" << QVariant(int(kUndefinedFunction));
        QTest::newRow("Hex refused") << "Hex(255)" << QVariant(int(kUndefinedFunction));
        QTest::newRow("texts joined by +") << "\"a\" + \"b\"" << QVariant(QStringLiteral("ab"));
        QTest::newRow("+ with Null") << "\"a\" + Null" << QVariant();
        // The row's Visits is 7, so 7 + 1 = 8.
        QTest::newRow("numbers added") << "Visits + 1" << QVariant(8);
        // Adding 2 to a date adds days: 5 March 2004 becomes 7 March 2004.
        QTest::newRow("a date and days")
            << "DOB + 2" << QVariant(QDateTime(QDate(2004, 3, 7), QTime(0, 0)));
        // Trim$ turns ' b ' into "b", and the compare ignores ASCII case, so it is true, which Jet
        // writes as -1.
        QTest::newRow("Trim$ compares case-blind") << "(Trim$(Surname) = \"B\")" << QVariant(-1);
        QTest::newRow("UCase compares case-blind")
            << "(UCase(Trim$(Surname)) = \"b\")" << QVariant(-1);
        // Given is ÉCOLE, and case is not ignored for letters beyond ASCII, so the compare is
        // false, 0.
        QTest::newRow("beyond ASCII case counts") << "(Given = \"école\")" << QVariant(0);
    }
    void functionsMeanWhatJetMeans() {
        QFETCH(QString, expression);
        QFETCH(QVariant, expected);
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO People (ID, Surname, Given, DOB, Visits) "
                                         "VALUES ('1', ' b ', 'ÉCOLE', #5 Mar 2004#, 7)")));
        const QVariant got =
            d.scalar(QStringLiteral("select ") + expression + QStringLiteral(" from People"));
        // A refusal must carry the expected number and a message starting with Undefined function,
        // and the test stops there.
        if (expected.typeId() == QMetaType::Int && expected.toInt() > 3000) {
            QCOMPARE(d.lastError().number, expected.toInt());
            QVERIFY2(d.lastError().text.startsWith(QStringLiteral("Undefined function")),
                     qPrintable(d.lastError().text));
            return;
        }
        QVERIFY2(!d.lastError().isSet(), qPrintable(d.lastError().text));
        // Doubles are compared with QCOMPARE's fuzzy compare. Other values are compared as
        // strings, so the numeric type the query returns does not matter.
        if (expected.typeId() == QMetaType::Double)
            QCOMPARE(got.toDouble(), expected.toDouble());
        else if (!expected.isValid())
            QVERIFY(got.isNull());
        else
            QCOMPARE(got.toString(), expected.toString());
    }

    // Executing a text again reuses its translation and prepared statement; the answers stay.
    void repeatedStatementsStayCorrect() {
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        const QString insert = QStringLiteral("INSERT INTO People (ID, Visits) VALUES (?, ?)");
        // Visits runs from 0 to 299, one row each, all through the same statement text.
        for (int i = 0; i < 300; ++i)
            QVERIFY(d.execute(insert, {QString::number(i), i}));
        const QString sum = QStringLiteral("select sum(Visits) from People where Visits < ?");
        // Visits below 10 sums 0 + 1 + ... + 9 = 45. The same text bound with 3 gives 0 + 1 + 2 =
        // 3.
        QCOMPARE(d.scalar(sum, {10}).toInt(), 45);
        QCOMPARE(d.scalar(sum, {3}).toInt(), 3);
        // A schema change under a cached statement is seen.
        QVERIFY(d.execute(QStringLiteral("ALTER TABLE People ADD COLUMN Extra Long")));
        QCOMPARE(d.scalar(sum, {10}).toInt(), 45);
        QVERIFY(d.execute(QStringLiteral("UPDATE People SET Extra = 1")));
        // All 300 rows get Extra = 1.
        QCOMPARE(d.recordsAffected(), 300);
    }

    // The rules kept in the file call none of the program's functions: the sqlite3 shell
    // writes dates and Yes/No values in their stored form, and is refused anything else with
    // the field named; the program reads what the shell wrote.
    void sqliteShellWritesStoredValues_data() {
        QTest::addColumn<QString>("statement");
        // When refusal is set, the shell must fail and its standard error must contain this text.
        // When both dob and deceased are invalid, no row is expected.
        QTest::addColumn<QString>("refusal"); // empty when the shell's statement runs
        QTest::addColumn<QVariant>("dob");
        QTest::addColumn<QVariant>("deceased");
        const QVariant before = QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        QTest::newRow("insert of stored values")
            << "INSERT INTO People (ID, Surname, DOB, Deceased) VALUES ('s', 'Shell', "
               "'2004-03-05 00:00:00', -1)"
            << QString() << QVariant(QDateTime(QDate(2004, 3, 5), QTime(0, 0))) << QVariant(true);
        // No DOB is given, so it stays Null, and Deceased takes its default, which reads as No.
        QTest::newRow("insert without a date, Yes/No by default")
            << "INSERT INTO People (ID, Surname) VALUES ('s', 'Shell')" << QString() << QVariant()
            << QVariant(false);
        QTest::newRow("update to stored values")
            << "UPDATE People SET DOB = '1999-12-31 23:59:59', Deceased = -1" << QString()
            << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59))) << QVariant(true);
        // Only Deceased changes, so DOB keeps 1 Jan 2000 from the row added before the shell runs.
        QTest::newRow("update of a Yes/No to 0")
            << "UPDATE People SET Deceased = 0" << QString() << before << QVariant(false);
        // The shell is refused a typed date, so no row is added and both expected values are
        // invalid.
        QTest::newRow("insert of a typed date")
            << "INSERT INTO People (ID, DOB) VALUES ('s', '5/03/2004')"
            << "lm_type: People.DOB holds a date as the text yyyy-mm-dd hh:mm:ss." << QVariant()
            << QVariant();
        QTest::newRow("insert of a Yes/No 1")
            << "INSERT INTO People (ID, Deceased) VALUES ('s', 1)"
            << "lm_type: People.Deceased holds -1 (Yes) or 0 (No)." << QVariant() << QVariant();
        // The refused update leaves row 's' as the program wrote it, with DOB 1 Jan 2000 and
        // Deceased No by default.
        QTest::newRow("update to a date without its time")
            << "UPDATE People SET DOB = '2004-03-05'"
            << "lm_type: People.DOB holds a date as the text yyyy-mm-dd hh:mm:ss." << before
            << QVariant(false);
        QTest::newRow("update of a Yes/No to text")
            << "UPDATE People SET Deceased = 'True'"
            << "lm_type: People.Deceased holds -1 (Yes) or 0 (No)." << before << QVariant(false);
    }
    void sqliteShellWritesStoredValues() {
        QFETCH(QString, statement);
        QFETCH(QString, refusal);
        QFETCH(QVariant, dob);
        QFETCH(QVariant, deceased);
        // Looks for sqlite3 on PATH, and skips the row when it is not found.
        const QString shell = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (shell.isEmpty())
            QSKIP("the sqlite3 shell is not installed (scripts/install-deps installs it)");
        const QString p = newPath();
        {
            // This Database is closed at the end of the block, before the shell opens the file.
            Database d;
            QVERIFY(d.create(p));
            QVERIFY(makePeople(d));
            // Only an update finds this row; an insert adds row 's'.
            if (statement.startsWith(QLatin1String("UPDATE")))
                QVERIFY(d.execute(QStringLiteral("INSERT INTO People (ID, Surname, DOB) VALUES "
                                                 "('s', 'Before', #1 Jan 2000#)")));
        }
        QProcess sqlite;
        // -bail makes the shell stop at the first error and exit nonzero. The statement is passed
        // as the shell's last argument.
        sqlite.start(shell, {QStringLiteral("-bail"), p, statement});
        // Gives the shell ten seconds to finish.
        QVERIFY(sqlite.waitForFinished(10000));
        const QString err = QString::fromUtf8(sqlite.readAllStandardError());
        if (refusal.isEmpty()) {
            QVERIFY2(sqlite.exitCode() == 0, qPrintable(err));
        } else {
            QVERIFY(sqlite.exitCode() != 0);
            QVERIFY2(err.contains(refusal), qPrintable(err));
        }
        Database d;
        QVERIFY(d.open(p));
        // One row is expected when either value is given. A refused insert leaves none.
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from People")).toInt(),
                 dob.isValid() || deceased.isValid() ? 1 : 0);
        if (deceased.isValid()) {
            QCOMPARE(d.scalar(QStringLiteral("select DOB from People where ID = 's'")), dob);
            QCOMPARE(d.scalar(QStringLiteral("select Deceased from People where ID = 's'")),
                     deceased);
        }
    }

    // A statement that changes no row reports none, whatever ran before it.
    void recordsAffectedAfterDdl_data() {
        QTest::addColumn<QString>("statement");
        QTest::newRow("drop index") << "DROP INDEX Names ON People";
        QTest::newRow("create index") << "CREATE INDEX Visits ON People (Visits)";
        QTest::newRow("create table") << "CREATE TABLE Other (A Long, B Date)";
        QTest::newRow("add column") << "ALTER TABLE People ADD COLUMN Extra Date";
        QTest::newRow("drop column") << "ALTER TABLE People DROP COLUMN Visits";
        QTest::newRow("update of no row") << "UPDATE People SET Visits = 2 WHERE ID = 'none'";
    }
    void recordsAffectedAfterDdl() {
        QFETCH(QString, statement);
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        for (int i = 0; i < 5; ++i)
            QVERIFY(addPerson(d, QString::number(i), QStringLiteral("N%1").arg(i)));
        // Leaves a count of 5 from a real update, which the statement under test must not carry
        // over.
        QVERIFY(d.execute(QStringLiteral("UPDATE People SET Visits = 1")));
        QCOMPARE(d.recordsAffected(), 5);
        QVERIFY2(d.execute(statement), qPrintable(d.lastError().text));
        // Every statement in the table changes no row, so the count must fall back to 0.
        QCOMPARE(d.recordsAffected(), 0);
    }

    // A field is written only when its value really changes; only then does editing start.
    void setFieldIfChanged_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("changed");
        // The row holds Brown, DOB 5 Mar 2004, Visits 7 and Deceased True. Given is Null.
        QTest::newRow("same text") << "Surname" << QVariant(QStringLiteral("Brown")) << false;
        // A change in case alone counts as a change.
        QTest::newRow("case of a text") << "Surname" << QVariant(QStringLiteral("BROWN")) << true;
        QTest::newRow("Null over Null") << "Given" << QVariant() << false;
        // An empty text is not Null, so writing it over Null is a change.
        QTest::newRow("empty text over Null") << "Given" << QVariant(QString("")) << true;
        QTest::newRow("Null over a text") << "Surname" << QVariant() << true;
        // The text 7 equals the stored number 7, so nothing is written.
        QTest::newRow("same number as text") << "Visits" << QVariant(QStringLiteral("7")) << false;
        QTest::newRow("other number") << "Visits" << QVariant(8) << true;
        QTest::newRow("same date as a QDate") << "DOB" << QVariant(QDate(2004, 3, 5)) << false;
        QTest::newRow("other date") << "DOB" << QVariant(QDate(2004, 3, 6)) << true;
        // Qt::Checked equals the stored Yes, so nothing is written.
        QTest::newRow("Yes/No checked state") << "Deceased" << QVariant(int(Qt::Checked)) << false;
        QTest::newRow("Yes/No cleared") << "Deceased" << QVariant(false) << true;
    }
    void setFieldIfChanged() {
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(bool, changed);
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO People (ID, Surname, DOB, Visits, Deceased) "
                                         "VALUES ('1', 'Brown', #5 Mar 2004#, 7, True)")));
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        // wrote starts at the opposite of the expected answer, so the compare proves that
        // SetFieldIfChanged set it.
        bool wrote = !changed;
        QVERIFY2(SetFieldIfChanged(rs, field, value, &wrote), qPrintable(rs.lastError().text));
        QCOMPARE(wrote, changed);
        // Editing starts only when a value is written. An unchanged value leaves editMode at None.
        QCOMPARE(rs.editMode(), changed ? EditMode::Edit : EditMode::None);
        if (changed) {
            QVERIFY(rs.update());
            // After update the field already holds the value, so a second call writes nothing.
            QVERIFY(SetFieldIfChanged(rs, field, value, &wrote));
            QVERIFY(!wrote); // written once, equal ever after
        }
    }

    void ensureEditingNeedsARow() {
        Database d;
        QVERIFY(d.create(newPath()));
        QVERIFY(makePeople(d));
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        // The table is empty, so there is no current row to edit.
        QVERIFY(!EnsureEditing(rs));
        QCOMPARE(rs.lastError().number, int(kNoCurrentRecord));
        QVERIFY(!SetFieldIfChanged(rs, QStringLiteral("Surname"), QStringLiteral("x")));
        QCOMPARE(rs.lastError().number, int(kNoCurrentRecord));
        // An unknown field name reports kNoSuchItem, even though there is no current row.
        QVERIFY(!SetFieldIfChanged(rs, QStringLiteral("NoSuchField"), 1));
        QCOMPARE(rs.lastError().number, int(kNoSuchItem));
        // addNew supplies a row, and EnsureEditing then accepts Add mode as editing without
        // switching to Edit.
        QVERIFY(rs.addNew());
        QVERIFY(EnsureEditing(rs)); // adding counts as editing
        QCOMPARE(rs.editMode(), EditMode::Add);
    }

    // Only the suite's own lock file tells who holds a database.
    void lockFileBesideTheDatabase() {
        const QString p = newPath();
        // Before create, no lock file exists for the path.
        QVERIFY(!LockFile::inUse(p));
        Database d;
        QVERIFY(d.create(p));
        // Creating the database puts a lock file with the suffix ldb at LockFile::pathFor(p), and
        // the path then reads as in use.
        QVERIFY(QFile::exists(LockFile::pathFor(p)));
        QCOMPARE(QFileInfo(LockFile::pathFor(p)).suffix(), QStringLiteral("ldb"));
        QVERIFY(LockFile::inUse(p));
        // Closing the database ends its use of the path, so inUse turns false.
        d.close();
        QVERIFY(!LockFile::inUse(p));
        Database empty;
        // A zero-byte file is not a database.
        QFile zero(m_dir.filePath(QStringLiteral("zero.mdb")));
        QVERIFY(zero.open(QIODevice::WriteOnly));
        zero.close();
        // Opening it fails with kNotADatabase, and leaves the file at zero bytes with no WAL file
        // beside it.
        QVERIFY(!empty.open(zero.fileName()));
        QCOMPARE(empty.lastError().number, int(kNotADatabase));
        QCOMPARE(QFileInfo(zero.fileName()).size(), 0);
        QVERIFY(!QFile::exists(zero.fileName() + QStringLiteral("-wal")));
    }
};

// Builds main around a QCoreApplication, with no GUI. The moc include supplies the Q_OBJECT code
// for a class declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_DatabaseRules)
#include "tst_database_rules.moc"
