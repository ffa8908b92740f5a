// The database layer: files, storage of values, recordsets, transactions, catalogue.
#include "db/Database.h"
#include "db/Recordset.h"
#include "db/Values.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

using namespace db;

// Qt Test fixture whose private slots run in declaration order as separate test functions; each
// slot named with a "_data" suffix supplies rows to the slot of the same name. Every test creates
// its own database file under m_dir, so no test depends on another's data.
class tst_Database : public QObject {
    Q_OBJECT

private:
    // Created when the fixture is constructed and, by default, removed with everything in it when
    // the fixture is destroyed. All tests share it, so each file name must be distinct; otherwise
    // a create on a reused name would fail.
    QTemporaryDir m_dir;
    // Only builds the full path inside the temporary directory; it creates no file.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // A small table of every kind the reviews database uses.
    void makePeople(Database& d) {
        // Builds the table most tests use. Surname's width of 10 is what the too-long-name and
        // widening checks rely on. Given is required with an empty-text default, Deceased is
        // required with no default, and ID is the key of the index named PrimaryKey. The catalogue
        // test counts these eight columns. On failure, QVERIFY2 prints the engine's own error
        // text.
        QVERIFY2(d.execute(QStringLiteral(
                     "CREATE TABLE People (Surname Text(10), Given Text(50) not null DEFAULT \"\", "
                     "DOB Date, Deceased YesNo not null, Visits Long, Score Double, Notes Memo, "
                     "ID Text(40) not null, CONSTRAINT PrimaryKey PRIMARY KEY (ID))")),
                 qPrintable(d.lastError().text));
        // The second index, which seek, setIndex and dropIndex use by name. Its rows are ordered
        // by Surname and then Given.
        QVERIFY(d.execute(QStringLiteral("CREATE INDEX Names ON People (Surname, Given)")));
    }

private slots:
    // The inner scope destroys the first Database before the file's permissions are read and
    // before the second create is tried on the same path.
    void createRefusesExistingFileAndIsPrivate() {
        const QString p = path(QStringLiteral("new.mdb"));
        {
            Database d;
            QVERIFY(d.create(p));
        }
        // Masks out everything but the group and other bits, so the comparison passes only when
        // the owner alone can read or write the new file.
        QCOMPARE(QFile::permissions(p) &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
        Database again;
        // A second create on a path that already exists must fail and leave an error set, rather
        // than reuse the file or write over it.
        QVERIFY(!again.create(p));
        QVERIFY(again.lastError().isSet());
    }

    // Each row pairs a file's content with the error number the open must report. An empty content
    // means no file is written at all.
    void openRefusesWhatIsNotADatabase_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("number");
        QTest::newRow("text file") << QByteArray("Surname,Name\nSmith,Ann\n") << 3343;
        QTest::newRow("missing") << QByteArray() << 3024;
    }

    void openRefusesWhatIsNotADatabase() {
        QFETCH(QByteArray, content);
        QFETCH(int, number);
        // The expected number is part of the file name, so the rows never share a file.
        const QString p = path(QStringLiteral("bad-%1.mdb").arg(number));
        if (!content.isEmpty()) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Database d;
        // The open must fail, and the number must match the row exactly; a generic failure is not
        // enough.
        QVERIFY(!d.open(p));
        QCOMPARE(d.lastError().number, number);
        if (!content.isEmpty()) { // the user's file is left as it was
            // Reads the file back byte for byte to confirm the failed open left the user's content
            // unchanged.
            QFile f(p);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }

    // Checks that refusal works both ways. While a holds the file, b's exclusive open is refused.
    // Once a has closed, b opens exclusively, and then a's ordinary open is refused with the same
    // number.
    void exclusiveOpenWaitsForEveryoneElse() {
        const QString p = path(QStringLiteral("lock.mdb"));
        Database a;
        QVERIFY(a.create(p));
        Database b;
        QVERIFY(!b.open(p, OpenMode::Exclusive));
        QCOMPARE(b.lastError().number, 3045);
        // Releasing a's hold is what lets b's exclusive open on the next line succeed.
        a.close();
        QVERIFY(b.open(p, OpenMode::Exclusive));
        QVERIFY(!a.open(p));
        QCOMPARE(a.lastError().number, 3045);
    }

    // Every path that writes a date or a Yes/No stores it the same way, so one criterion
    // finds them all.
    void oneStorageForDatesAndYesNo() {
        Database d;
        QVERIFY(d.create(path(QStringLiteral("values.mdb"))));
        // Rows 1 and 2 are written as an SQL literal and as bound values, row 3 through a
        // recordset, and row 4 as a literal dated 1900. That gives four different write paths for
        // the later counts.
        makePeople(d);
        QVERIFY(d.execute(QStringLiteral("INSERT INTO People (Surname, DOB, Deceased, ID) VALUES "
                                         "(\"Literal\", #5 Mar 2004#, True, \"1\")")));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO People (Surname, DOB, Deceased, ID) VALUES "
                                         "(?, ?, ?, ?)"),
                          {QStringLiteral("Bound"), QDateTime(QDate(2004, 3, 5), QTime(0, 0)), true,
                           QStringLiteral("2")}));
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        QVERIFY(rs.addNew());
        QVERIFY(rs.setValue(QStringLiteral("Surname"), QStringLiteral("Recordset")));
        QVERIFY(rs.setValue(QStringLiteral("DOB"), QDate(2004, 3, 6)));
        // The integer 1 is accepted for a Yes/No field and counts as True below.
        QVERIFY(rs.setValue(QStringLiteral("Deceased"), 1));
        QVERIFY(rs.setValue(QStringLiteral("ID"), QStringLiteral("3")));
        QVERIFY2(rs.update(), qPrintable(rs.lastError().text));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO People (Surname, DOB, Deceased, ID) VALUES "
                                         "(\"Alive\", #1/2/1900#, False, \"4\")")));

        // Rows 1 to 3 were written as true, whatever the path, so the criterion finds 3. Row 4 was
        // written False.
        QCOMPARE(
            d.scalar(QStringLiteral("select count(*) from People where Deceased=True")).toInt(), 3);
        // Rows 1 and 2 fall on 5 Mar 2004 and row 3 on 6 Mar, giving 3. The equality test on the
        // next query leaves out row 3, giving 2.
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from People where DOB >= #5 Mar 2004#"))
                     .toInt(),
                 3);
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from People where DOB = #5 Mar 2004#"))
                     .toInt(),
                 2);
        // The literal #1/2/1900# is read month first. It comes back as 2 January 1900 at midnight,
        // not 1 February.
        QCOMPARE(d.scalar(QStringLiteral("select DOB from People where ID = \"4\"")).toDateTime(),
                 QDateTime(QDate(1900, 1, 2), QTime(0, 0)));
        // A Yes/No field is read back as a bool variant, not as an integer.
        QCOMPARE(d.scalar(QStringLiteral("select Deceased from People where ID = \"1\"")),
                 QVariant(true));

        // The engine itself keeps the rule, whatever path writes.
        sqlite3* h = d.handle();
        // A bare 1 written straight through SQLite still matches Deceased=True. The count rises
        // from 3 to 4 because row 4 was false.
        QCOMPARE(sqlite3_exec(h, "UPDATE People SET Deceased = 1", nullptr, nullptr, nullptr),
                 SQLITE_OK);
        QCOMPARE(
            d.scalar(QStringLiteral("select count(*) from People where Deceased=True")).toInt(), 4);
        // Text that is not a date is refused even through the raw handle, so the rule does not
        // depend on which path writes.
        QVERIFY(sqlite3_exec(h, "UPDATE People SET DOB = 'rubbish'", nullptr, nullptr, nullptr) !=
                SQLITE_OK);
    }

    void nullIsNotEmptyTextAndTextIgnoresCase() {
        Database d;
        QVERIFY(d.create(path(QStringLiteral("null.mdb"))));
        makePeople(d);
        // Row a stores a real null in Notes, and row b stores empty text, so the next two queries
        // must each find exactly one of them.
        QVERIFY(
            d.execute(QStringLiteral("INSERT INTO People (Surname, Notes, ID) VALUES (?, ?, ?)"),
                      {QStringLiteral("SMITH"), QVariant(), QStringLiteral("a")}));
        QVERIFY(
            d.execute(QStringLiteral("INSERT INTO People (Surname, Notes, ID) VALUES (?, ?, ?)"),
                      {QStringLiteral("Jones"), QString(""), QStringLiteral("b")}));
        QCOMPARE(d.scalar(QStringLiteral("select ID from People where Notes is null")).toString(),
                 QStringLiteral("a"));
        QCOMPARE(d.scalar(QStringLiteral("select ID from People where Notes = \"\"")).toString(),
                 QStringLiteral("b"));
        // 'smith' finds the row stored as "SMITH", because text comparison ignores case.
        QCOMPARE(
            d.scalar(QStringLiteral("select ID from People where Surname = 'smith'")).toString(),
            QStringLiteral("a"));
        // A default of empty text fills a column the insert left out.
        QCOMPARE(d.scalar(QStringLiteral("select Given from People where ID = 'a'")),
                 QVariant(QString("")));
    }

    void recordsetEditsAndErrors() {
        Database d;
        QVERIFY(d.create(path(QStringLiteral("rs.mdb"))));
        makePeople(d);
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        // On an empty table the recordset is at both ends at once and has no current row.
        QVERIFY(rs.eof() && rs.bof());
        QCOMPARE(rs.recordCount(), 0);

        // Reading with no current row returns null and records kNoCurrentRecord; it is not a hard
        // failure.
        QVERIFY(rs.value(QStringLiteral("Surname")).isNull());
        QCOMPARE(rs.lastError().number, int(kNoCurrentRecord));
        // Both update and setValue need addNew or edit first, and both report the same error when
        // neither was called.
        QVERIFY(!rs.update());
        QCOMPARE(rs.lastError().number, int(kUpdateWithoutEdit));
        QVERIFY(!rs.setValue(QStringLiteral("Surname"), QStringLiteral("x")));
        QCOMPARE(rs.lastError().number, int(kUpdateWithoutEdit));

        QVERIFY(rs.addNew());
        QCOMPARE(rs.editMode(), EditMode::Add);
        // Defaults are filled in at addNew, not at update. Given shows its declared empty text.
        // Deceased has no declared default, yet shows false rather than null.
        QCOMPARE(rs.value(QStringLiteral("Given")), QVariant(QString(""))); // default at AddNew
        QCOMPARE(rs.value(QStringLiteral("Deceased")), QVariant(false));
        QVERIFY(!rs.setValue(QStringLiteral("NoSuchField"), 1));
        QCOMPARE(rs.lastError().number, int(kNoSuchItem));
        // The value is 20 characters against Surname's width of 10. It is refused at setValue,
        // before any update, with the number shown.
        QVERIFY(!rs.setValue(QStringLiteral("Surname"), QStringLiteral("Much too long a name")));
        QCOMPARE(rs.lastError().number, 3163);
        QVERIFY(rs.setValue(QStringLiteral("Surname"), QStringLiteral("Brown")));
        QVERIFY(!rs.update()); // ID is required
        QCOMPARE(rs.lastError().number, int(kRequiredNull));
        // With the required ID set, the same pending row now updates, and the recordset leaves
        // edit mode.
        QVERIFY(rs.setValue(QStringLiteral("ID"), QStringLiteral("B1")));
        QVERIFY(rs.update());
        QCOMPARE(rs.editMode(), EditMode::None);
        QCOMPARE(rs.recordCount(), 1);

        // lastModified gives a bookmark to the row just written, and setBookmark makes it the
        // current row again.
        QVERIFY(rs.setBookmark(rs.lastModified()));
        // Field names are matched regardless of case.
        QCOMPARE(rs.value(QStringLiteral("surname")).toString(), QStringLiteral("Brown"));
        QVERIFY(rs.edit());
        // The text "7" is accepted for a Long field. cancelUpdate then throws the pending value
        // away, so Visits reads back null.
        QVERIFY(rs.setValue(QStringLiteral("Visits"), QStringLiteral("7")));
        rs.cancelUpdate();
        QVERIFY(rs.value(QStringLiteral("Visits")).isNull());
        QVERIFY(rs.edit());
        QVERIFY(rs.setValue(QStringLiteral("Visits"), 7));
        QVERIFY(rs.update());

        // A duplicate primary key is refused and the row is not written.
        QVERIFY(rs.addNew());
        // "b1" differs from the stored "B1" only in case. Because text ignores case, the key
        // treats the two as duplicates and refuses the row.
        QVERIFY(rs.setValue(QStringLiteral("ID"), QStringLiteral("b1")));
        QVERIFY(!rs.update());
        QCOMPARE(rs.lastError().number, int(kDuplicateKey));
        // Leaves add mode, so the refused row is never written.
        rs.cancelUpdate();

        // A second, query-based recordset finds the row by the Visits value the first recordset
        // stored.
        Recordset other(d);
        QVERIFY(other.open(QStringLiteral("select * from People where Visits = 7")));
        QCOMPARE(other.recordCount(), 1);
        // After the delete, the recordset has no current row, its count falls to 0 and the table
        // is empty.
        QVERIFY(other.deleteRow());
        QVERIFY(other.value(QStringLiteral("ID")).isNull());
        QCOMPARE(other.lastError().number, int(kNoCurrentRecord));
        QCOMPARE(other.recordCount(), 0);
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from People")).toInt(), 0);
    }

    void findAndSeek() {
        Database d;
        QVERIFY(d.create(path(QStringLiteral("find.mdb"))));
        makePeople(d);
        // Each name is stored with Visits and ID taken from its position: O'Brien 0/K0, Smith
        // 1/K1, smith 2/K2, Adams 3/K3.
        const QStringList names = {QStringLiteral("O'Brien"), QStringLiteral("Smith"),
                                   QStringLiteral("smith"), QStringLiteral("Adams")};
        for (int i = 0; i < names.size(); ++i)
            QVERIFY(d.execute(
                QStringLiteral(
                    "INSERT INTO People (Surname, Given, Visits, ID) VALUES (?, ?, ?, ?)"),
                {names.at(i), QStringLiteral("G%1").arg(i), i, QStringLiteral("K%1").arg(i)}));
        Recordset rs(d);
        // Ordering by Visits fixes the scan order used by the find calls: K0, K1, K2, K3.
        QVERIFY(rs.open(QStringLiteral("select * from People order by Visits")));
        // Case is ignored, so the first match in scan order is "Smith" (K1), and findLast then
        // lands on "smith" (K2).
        QVERIFY(rs.findFirst(QStringLiteral("Surname = \"SMITH\"")));
        QVERIFY(!rs.noMatch());
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("K1"));
        QVERIFY(rs.findLast(QStringLiteral("Surname = \"SMITH\"")));
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("K2"));
        // The bound value holds an apostrophe and differs in case, yet it finds O'Brien (K0)
        // without any quoting.
        QVERIFY(rs.findFirst(QStringLiteral("Surname = ?"), {QStringLiteral("o'brien")}));
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("K0"));
        // findNext searches forward from K0, the current row; the first row with Visits above 2 is
        // K3.
        QVERIFY(rs.findNext(QStringLiteral("Visits > 2")));
        QCOMPARE(rs.value(QStringLiteral("ID")).toString(), QStringLiteral("K3"));
        // No surname starts with Z, so the call itself succeeds and only noMatch reports the miss.
        // A malformed criterion, as in the next call, makes the call fail instead.
        QVERIFY(rs.findFirst(QStringLiteral("Surname like \"Z*\"")));
        QVERIFY(rs.noMatch());
        QVERIFY(!rs.findFirst(QStringLiteral("Surname = = 1")));
        QCOMPARE(rs.lastError().isSet(), true);

        Recordset table(d);
        QVERIFY(table.openTable(QStringLiteral("People")));
        // seek works on a table recordset only after setIndex has chosen the index it searches.
        QVERIFY(table.setIndex(QStringLiteral("PrimaryKey")));
        // Key lookup ignores case: "k2" finds K2, whose surname is "smith".
        QVERIFY(table.seek(QStringLiteral("="), {QStringLiteral("k2")}));
        QVERIFY(!table.noMatch());
        QCOMPARE(table.value(QStringLiteral("Surname")).toString(), QStringLiteral("smith"));
        // A missing key still returns true and sets noMatch, the same as find.
        QVERIFY(table.seek(QStringLiteral("="), {QStringLiteral("nope")}));
        QVERIFY(table.noMatch());
        // Changing the index repositions the recordset at the first row in Surname order, which is
        // Adams.
        QVERIFY(table.setIndex(QStringLiteral("Names")));
        QCOMPARE(table.value(QStringLiteral("Surname")).toString(), QStringLiteral("Adams"));
        QVERIFY(!table.setIndex(QStringLiteral("Missing")));
    }

    void joinsAreReadOnly() {
        Database d;
        QVERIFY(d.create(path(QStringLiteral("join.mdb"))));
        makePeople(d);
        // Homes has no key. The left join keeps the People row and adds the matching Home name.
        QVERIFY(d.execute(QStringLiteral("CREATE TABLE Homes (NHID Text(40), Name Text(50))")));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO People (Surname, ID) VALUES ('A', 'x')")));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Homes (NHID, Name) VALUES ('x', 'Home')")));
        Recordset rs(d);
        QVERIFY(rs.open(
            QStringLiteral("select p.*, h.Name from People p left join Homes h on h.NHID = p.ID")));
        QCOMPARE(rs.recordCount(), 1);
        // A joined query reports itself as not updatable, and edit is refused.
        QVERIFY(!rs.isUpdatable());
        QVERIFY(!rs.edit());
        // The joined column is reached through its table name, Homes, not through the alias h used
        // in the SQL.
        QCOMPARE(rs.value(QStringLiteral("Homes.Name")).toString(), QStringLiteral("Home"));
    }

    void transactionsAndOtherConnections() {
        const QString p = path(QStringLiteral("tx.mdb"));
        Database a;
        QVERIFY(a.create(p));
        makePeople(a);
        Database b;
        QVERIFY(b.open(p));

        // b, a separate connection to the same file, must not see a's row before commit. After
        // rollback, a itself no longer sees it.
        QVERIFY(a.beginTrans());
        QVERIFY(a.execute(QStringLiteral("INSERT INTO People (ID) VALUES ('t1')")));
        QCOMPARE(b.scalar(QStringLiteral("select count(*) from People")).toInt(), 0);
        QVERIFY(a.rollback());
        QCOMPARE(a.scalar(QStringLiteral("select count(*) from People")).toInt(), 0);

        Recordset seen(b);
        // seen is opened on b before a's commit, so only requery can show the new row.
        QVERIFY(seen.open(QStringLiteral("select * from People")));
        QVERIFY(a.beginTrans());
        QVERIFY(a.execute(QStringLiteral("INSERT INTO People (ID) VALUES ('t2')")));
        QVERIFY(a.commitTrans());
        // idle is called on b between a's commit and the requery; the count of 1 that follows
        // shows b then sees the committed row.
        b.idle();
        QVERIFY(seen.requery());
        QCOMPARE(seen.recordCount(), 1);
        // Without a beginTrans still open, commitTrans fails.
        QVERIFY(!a.commitTrans()); // nothing to commit

        a.close();
        b.close();
        // A new connection opened after both have closed shows that t2 was kept in the file.
        Database c;
        QVERIFY(c.open(p));
        QCOMPARE(c.scalar(QStringLiteral("select ID from People")).toString(),
                 QStringLiteral("t2"));
    }

    // A full disk makes the engine roll the whole transaction back by itself: the recordsets
    // must not go on showing what they wrote in it as stored.
    void transactionTheEngineRolledBack() {
        const QString p = path(QStringLiteral("full.mdb"));
        Database a;
        QVERIFY(a.create(p));
        makePeople(a);
        QVERIFY(a.execute(QStringLiteral("INSERT INTO People (ID, Given) VALUES ('f1', 'Ann')")));
        QVERIFY(a.execute(QStringLiteral("INSERT INTO People (ID, Given) VALUES ('f2', 'Bo')")));
        Recordset first(a);
        QVERIFY(first.open(QStringLiteral("select * from People where ID = 'f1'")));
        Recordset second(a);
        QVERIFY(second.open(QStringLiteral("select * from People where ID = 'f2'")));
        // The file may not grow any more.
        QCOMPARE(sqlite3_exec(a.handle(), "PRAGMA max_page_count = 1", nullptr, nullptr, nullptr),
                 SQLITE_OK);

        QVERIFY(a.beginTrans());
        QVERIFY(first.edit());
        QVERIFY(first.setValue(QStringLiteral("Given"), QStringLiteral("Written first")));
        // The short Given fits in the existing pages, so this update succeeds and shows its new
        // value for now.
        QVERIFY(first.update());
        QCOMPARE(first.value(QStringLiteral("Given")).toString(), QStringLiteral("Written first"));
        QVERIFY(second.edit());
        // 20000 characters need new pages, which the limit refuses. The update fails with the
        // number shown, and the engine abandons the whole transaction.
        QVERIFY(second.setValue(QStringLiteral("Notes"), QString(20000, QLatin1Char('n'))));
        QVERIFY(!second.update());
        QCOMPARE(second.lastError().number, 3035);
        // Once the engine has rolled back, the connection is no longer in a transaction, so a
        // later commit fails rather than committing a partial transaction.
        QVERIFY(!a.inTransaction());
        QVERIFY(!a.commitTrans());
        // Both read again: nothing of the transaction is shown as stored.
        QCOMPARE(first.value(QStringLiteral("Given")).toString(), QStringLiteral("Ann"));
        QCOMPARE(second.editMode(), EditMode::None);
        QVERIFY(second.value(QStringLiteral("Notes")).isNull());
        QCOMPARE(a.scalar(QStringLiteral("select Given from People where ID = 'f1'")).toString(),
                 QStringLiteral("Ann"));
    }

    void catalogue() {
        Database d;
        QVERIFY(d.create(path(QStringLiteral("cat.mdb"))));
        makePeople(d);
        // The lookup ignores case, and the definition carries the name exactly as it was declared.
        TableDef t = d.tableDef(QStringLiteral("people"));
        QCOMPARE(t.name, QStringLiteral("People"));
        QCOMPARE(t.fields.size(), 8);
        QCOMPARE(t.field(QStringLiteral("Surname"))->type, int(dbText));
        QCOMPARE(t.field(QStringLiteral("Surname"))->size, 10);
        QCOMPARE(t.field(QStringLiteral("Given"))->required, true);
        // The default comes back as the expression text from the table definition, including its
        // quotes.
        QCOMPARE(t.field(QStringLiteral("Given"))->defaultValue, QStringLiteral("\"\""));
        QCOMPARE(t.field(QStringLiteral("DOB"))->type, int(dbDate));
        QCOMPARE(t.field(QStringLiteral("Deceased"))->type, int(dbBoolean));
        QCOMPARE(t.field(QStringLiteral("Visits"))->type, int(dbLong));
        QCOMPARE(t.field(QStringLiteral("Score"))->type, int(dbDouble));
        QCOMPARE(t.field(QStringLiteral("Notes"))->type, int(dbMemo));
        QVERIFY(t.index(QStringLiteral("PrimaryKey")) &&
                t.index(QStringLiteral("PrimaryKey"))->primary);
        QCOMPARE(t.index(QStringLiteral("Names"))->fields, QStringList({"Surname", "Given"}));
        // For an unknown table, an empty definition is returned and kNoSuchItem is recorded.
        QVERIFY(d.tableDef(QStringLiteral("Nothing")).fields.isEmpty());
        QCOMPARE(d.lastError().number, int(kNoSuchItem));

        // "Tenletters" fills Surname's full width of 10, so the widening below must carry over a
        // value at the old limit.
        QVERIFY(d.execute(
            QStringLiteral("INSERT INTO People (Surname, ID) VALUES ('Tenletters', 'z')")));
        // Widen a text column: the rows, the other columns and the indexes survive.
        FieldDef wider = *t.field(QStringLiteral("Surname"));
        wider.size = 50;
        QVERIFY2(d.alterField(QStringLiteral("People"), QStringLiteral("Surname"), wider),
                 qPrintable(d.lastError().text));
        // The definition is read again after the change, because t still holds the old one.
        t = d.tableDef(QStringLiteral("People"));
        QCOMPARE(t.field(QStringLiteral("Surname"))->size, 50);
        // Surname must keep its place as the first column after the alteration.
        QCOMPARE(t.fields.first().name, QStringLiteral("Surname"));
        QVERIFY(t.index(QStringLiteral("Names")));
        QVERIFY(t.index(QStringLiteral("PrimaryKey")));
        QCOMPARE(d.scalar(QStringLiteral("select Surname from People")).toString(),
                 QStringLiteral("Tenletters"));

        FieldDef email = FieldDef::text(QStringLiteral("EMail"), 50);
        email.required = true;
        email.defaultValue = QStringLiteral("\"\"");
        email.description = QStringLiteral("Where reports are sent");
        // A required column added to a table that already has a row succeeds, because the
        // empty-text default fills the existing row, as the scalar below shows.
        QVERIFY(d.addField(QStringLiteral("People"), email));
        t = d.tableDef(QStringLiteral("People"));
        QCOMPARE(t.field(QStringLiteral("EMail"))->description,
                 QStringLiteral("Where reports are sent"));
        QCOMPARE(d.scalar(QStringLiteral("select EMail from People")), QVariant(QString("")));
        // The description set on the field is kept when the field is renamed.
        QVERIFY(d.renameField(QStringLiteral("People"), QStringLiteral("EMail"),
                              QStringLiteral("Mail")));
        QCOMPARE(d.tableDef(QStringLiteral("People")).field(QStringLiteral("Mail"))->description,
                 QStringLiteral("Where reports are sent"));
        QVERIFY(d.dropField(QStringLiteral("People"), QStringLiteral("Mail")));
        // Dropping a field that is already gone fails with kNoSuchItem.
        QVERIFY(!d.dropField(QStringLiteral("People"), QStringLiteral("Mail")));
        QCOMPARE(d.lastError().number, int(kNoSuchItem));

        // After this change, empty text in Surname is refused at setValue with the number shown.
        // Null is not what is being tested.
        QVERIFY(d.setAllowZeroLength(QStringLiteral("People"), QStringLiteral("Surname"), false));
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        // edit works on the current row, the single "Tenletters" row, so there is a row to try the
        // empty value on.
        QVERIFY(rs.edit());
        QVERIFY(!rs.setValue(QStringLiteral("Surname"), QString("")));
        QCOMPARE(rs.lastError().number, 3315);
        rs.close();

        QVERIFY(d.createQueryDef(QStringLiteral("qryNames"),
                                 QStringLiteral("SELECT Surname FROM People")));
        // The saved query is listed by name, and once deleted it is gone.
        QCOMPARE(d.queryDefNames(), QStringList{QStringLiteral("qryNames")});
        QVERIFY(d.deleteQueryDef(QStringLiteral("qryNames")));
        QVERIFY(d.dropIndex(QStringLiteral("People"), QStringLiteral("Names")));
        QVERIFY(!d.tableDef(QStringLiteral("People")).index(QStringLiteral("Names")));
        // Only the user table is listed; the catalogue's own storage does not appear.
        QCOMPARE(d.tableNames(), QStringList{QStringLiteral("People")});
    }

    void autoIncrementIsKnownAtAddNew() {
        Database d;
        QVERIFY(d.create(path(QStringLiteral("auto.mdb"))));
        // A Counter column is numbered by the database.
        QVERIFY(d.execute(QStringLiteral("CREATE TABLE Counted (Num Counter, Label Text(10))")));
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("Counted")));
        // The number is already readable at addNew, before update, and it counts 1 and then 2.
        for (int expected = 1; expected <= 2; ++expected) {
            QVERIFY(rs.addNew());
            QCOMPARE(rs.value(QStringLiteral("Num")).toInt(), expected);
            QVERIFY(rs.update());
        }
        QVERIFY(d.tableDef(QStringLiteral("Counted")).field(QStringLiteral("Num"))->attributes &
                dbAutoIncrField);
    }

    // Dates are written as the text of their second, whatever the year's width.
    void datesStoredAsTheirText_data() {
        // The "milliseconds dropped" row shows truncation rather than rounding: 23:59:59.999 is
        // stored as 23:59:59, not as the next day. The year 999 is padded to four digits as
        // "0999".
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("stored");
        QTest::newRow("day") << QDateTime(QDate(2004, 3, 5), QTime(0, 0))
                             << QStringLiteral("2004-03-05 00:00:00");
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999))
            << QStringLiteral("2024-12-31 23:59:59");
        QTest::newRow("Jet's day zero") << QDateTime(QDate(1899, 12, 30), QTime(7, 5, 3))
                                        << QStringLiteral("1899-12-30 07:05:03");
        QTest::newRow("short year")
            << QDateTime(QDate(999, 1, 2), QTime(1, 2, 3)) << QStringLiteral("0999-01-02 01:02:03");
        QTest::newRow("last year") << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59))
                                   << QStringLiteral("9999-12-31 23:59:59");
    }

    void datesStoredAsTheirText() {
        QFETCH(QDateTime, when);
        QFETCH(QString, stored);
        // The second comparison ties the stored text to Values::kDateFormat as QDateTime formats
        // it, so the two cannot drift apart.
        QCOMPARE(Values::dateToStorage(when).toString(), stored);
        QCOMPARE(Values::dateToStorage(when).toString(),
                 when.toString(QLatin1String(Values::kDateFormat)));
        // An invalid QDateTime is stored as null, not as text.
        QVERIFY(Values::dateToStorage(QDateTime()).isNull());
    }

    // A table recordset's row read field after field shows every change made to it through
    // this connection, and an added or edited row shows what was stored, not what was set.
    void tableRowShowsChangesAndStoredValues_data() {
        // Names who changes Surname while rs stays on the row: a statement, a second recordset, rs
        // itself, or another connection followed by an edit that is then cancelled.
        QTest::addColumn<QString>("how");
        QTest::newRow("statement") << QStringLiteral("statement");
        QTest::newRow("other recordset") << QStringLiteral("other recordset");
        QTest::newRow("own edit") << QStringLiteral("own edit");
        QTest::newRow("edit cancelled") << QStringLiteral("edit cancelled");
    }

    void tableRowShowsChangesAndStoredValues() {
        QFETCH(QString, how);
        Database d;
        // The data tag is part of the file name, so each row works on a new file.
        QVERIFY(d.create(path(QStringLiteral("current-%1.mdb").arg(QTest::currentDataTag()))));
        makePeople(d);
        QVERIFY(d.execute(QStringLiteral("INSERT INTO People (Surname, Visits, ID) VALUES "
                                         "(\"Old\", 1, \"1\")")));
        Recordset rs(d);
        QVERIFY(rs.openTable(QStringLiteral("People")));
        QCOMPARE(rs.value(QStringLiteral("Surname")).toString(), QStringLiteral("Old"));
        QCOMPARE(rs.value(QStringLiteral("Visits")).toInt(), 1);
        // Every row expects "New", including the cancelled edit, because there the change came
        // from the other connection.
        QString expected = QStringLiteral("New");
        if (how == QLatin1String("statement")) {
            QVERIFY(d.execute(QStringLiteral("UPDATE People SET Surname = \"New\"")));
        } else if (how == QLatin1String("other recordset")) {
            Recordset other(d);
            QVERIFY(other.openTable(QStringLiteral("People")));
            QVERIFY(other.edit());
            QVERIFY(other.setValue(QStringLiteral("Surname"), QStringLiteral("New")));
            QVERIFY(other.update());
        } else if (how == QLatin1String("own edit")) {
            QVERIFY(rs.edit());
            QVERIFY(rs.setValue(QStringLiteral("Surname"), QStringLiteral("New")));
            QVERIFY(rs.update());
        } else {
            // Edit reads the row as it is now: another connection's change shows, and stays
            // when the edit is dropped.
            Database other;
            // d.path() gives the file d was created at, so the second connection opens the same
            // database.
            QVERIFY(other.open(d.path()));
            QVERIFY(other.execute(QStringLiteral("UPDATE People SET Surname = \"New\"")));
            QVERIFY(rs.edit());
            rs.cancelUpdate();
        }
        QCOMPARE(rs.value(QStringLiteral("Surname")).toString(), expected);
        // Visits still shows 1, so the whole row was read again and not just the changed field.
        QCOMPARE(rs.value(QStringLiteral("Visits")).toInt(), 1);

        // Added with a date to the millisecond: the row shows the second that was stored.
        QVERIFY(rs.addNew());
        QVERIFY(rs.setValue(QStringLiteral("ID"), QStringLiteral("2")));
        QVERIFY(
            rs.setValue(QStringLiteral("DOB"), QDateTime(QDate(1950, 6, 7), QTime(8, 9, 10, 500))));
        // A double is accepted for a Long field.
        QVERIFY(rs.setValue(QStringLiteral("Visits"), 3.0));
        QVERIFY(rs.update());
        QVERIFY(rs.setBookmark(rs.lastModified()));
        QCOMPARE(rs.value(QStringLiteral("DOB")),
                 QVariant(QDateTime(QDate(1950, 6, 7), QTime(8, 9, 10))));
        QCOMPARE(rs.value(QStringLiteral("Visits")), QVariant(3));
        // Given was never set, so it shows what the table supplied rather than a value from the
        // recordset.
        QCOMPARE(rs.value(QStringLiteral("Given")), QVariant(QString())); // the table's default
    }

    void compaction() {
        Database d;
        QVERIFY(d.create(path(QStringLiteral("big.mdb"))));
        makePeople(d);
        // 200 rows of 2000 characters give about 400000 characters of notes, far above the size
        // limit checked at the end.
        for (int i = 0; i < 200; ++i)
            QVERIFY(d.execute(QStringLiteral("INSERT INTO People (Notes, ID) VALUES (?, ?)"),
                              {QString(2000, QLatin1Char('x')), QString::number(i)}));
        // Only row 7 survives, so a compacted copy should keep one row and little else.
        QVERIFY(d.execute(QStringLiteral("delete * from People where ID <> '7'")));
        const QString target = path(QStringLiteral("small.mdb"));
        QVERIFY2(d.compactTo(target), qPrintable(d.lastError().text));
        // The target now exists, and compactTo refuses to write over it.
        QVERIFY(!d.compactTo(target)); // never over an existing file
        Database c;
        QVERIFY(c.open(target));
        QCOMPARE(c.scalar(QStringLiteral("select ID from People")).toString(), QStringLiteral("7"));
        // A copy that kept the space freed by the delete would exceed 100000 bytes, so this checks
        // that the space was reclaimed.
        QVERIFY(QFileInfo(target).size() < 100000);
    }
};

// Creates a QCoreApplication with no GUI and runs every slot. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_Database)
#include "tst_database.moc"
