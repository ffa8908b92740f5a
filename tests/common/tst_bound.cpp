// Data sources and bound controls: what they show, what they write, and when.
#include "bound/BoundCheckBox.h"
#include "bound/BoundList.h"
#include "bound/BoundTextBox.h"
#include "bound/DataSource.h"
#include "db/Recordset.h"
#include "tst_bound_fixture.h"

#include <memory>

using namespace bound;
using boundtest::changes;
using boundtest::stored;

// Each test function runs on a fresh database file made by init. Expected values use
// boundtest::stored's "type:value" form, such as "text:Smith", "integer:42" or "null:". The tests
// expect People rows 1 Smith, 2 Brown and 3 Green.
class tst_Bound : public QObject {
    Q_OBJECT

private:
    // m_dir outlives every test function, so each file stays until the test object is destroyed.
    QTemporaryDir m_dir;
    // Numbers the files b1.mdb, b2.mdb and so on, so each test function starts from a new file and
    // never from one an earlier test changed.
    int m_files = 0;
    // Held by pointer so init can make a new Database for each test and cleanup can close it
    // before the next one.
    std::unique_ptr<db::Database> m_db;

    db::Database& db() { return *m_db; }

    // A source over People in ID order, opened.
    std::unique_ptr<DataSource> people(const QString& where = QString()) {
        // where goes between the table and the ordering. For example, "WHERE ID = 1" gives "SELECT
        // * FROM People WHERE ID = 1 ORDER BY ID". A failed refresh is only warned about, so the
        // calling test's own checks report it.
        auto ds = std::make_unique<DataSource>(db(), QStringLiteral("SELECT * FROM People ") +
                                                         where + QStringLiteral(" ORDER BY ID"));
        if (!ds->refresh())
            qWarning() << ds->lastError().text;
        return ds;
    }

    // Records what a validate or reposition handler saw, in order. Reposition entries set only
    // what, and leave action at Cancel and save at false.
    struct Event {
        QString what;
        DataSource::Action action = DataSource::Action::Cancel;
        bool save = false;
    };

private slots:
    // Resets the date format and date parser that some tests change, so one test's settings do not
    // reach the next.
    void init() {
        m_db = std::make_unique<db::Database>();
        QVERIFY(boundtest::makeDatabase(*m_db,
                                        m_dir.filePath(QStringLiteral("b%1.mdb").arg(++m_files))));
        setDateFormat(QStringLiteral("DD/MM/YYYY"));
        setDateParser({});
    }

    // Closes the database before the next init replaces it.
    void cleanup() { m_db.reset(); }

    // ---- Showing ----------------------------------------------------------------------------

    void textBoxShowsValuesByTheStorageRules_data() {
        // Every row sets a format, but only the DOB rows depend on it. The others show that
        // numbers, yes/no values and text ignore the date format. DOB holds 5 March 2004, which
        // shows as 05/03/2004 day first and 03/05/2004 month first.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::newRow("text") << "Surname"
                              << "DD/MM/YYYY"
                              << "Smith";
        QTest::newRow("null text") << "Given"
                                   << "DD/MM/YYYY"
                                   << "";
        QTest::newRow("date, day first") << "DOB"
                                         << "DD/MM/YYYY"
                                         << "05/03/2004";
        QTest::newRow("date, month first") << "DOB"
                                           << "MM/DD/YYYY"
                                           << "03/05/2004";
        QTest::newRow("date, year first") << "DOB"
                                          << "YYYY-MM-DD"
                                          << "2004-03-05";
        QTest::newRow("date, dots") << "DOB"
                                    << "DD.MM.YYYY"
                                    << "05.03.2004";
        QTest::newRow("long") << "Visits"
                              << "DD/MM/YYYY"
                              << "12";
        QTest::newRow("double") << "Score"
                                << "DD/MM/YYYY"
                                << "2.5";
        QTest::newRow("yes/no") << "Deceased"
                                << "DD/MM/YYYY"
                                << "True";
    }

    // The format is set before binding because the box loads its text when it is given the source.
    void textBoxShowsValuesByTheStorageRules() {
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(QString, shown);
        setDateFormat(format);
        auto ds = people();
        BoundLineEdit box;
        box.setDataField(field);
        box.setDataSource(ds.get());
        QCOMPARE(box.text(), shown);
        QVERIFY(!box.isDataChanged());
        // Dynamic property access works as in a form designer.
        QCOMPARE(box.property("DataField").toString(), field);
    }

    // ---- Writing ----------------------------------------------------------------------------

    void typedTextIsStoredByTheStorageRules_data() {
        // Typed text goes through the field's rules into a stored "type:value". For example,
        // "7/8/2005" is 7 August day first and 8 July month first. "False" on the yes/no field
        // becomes integer 0. An empty format leaves the DD/MM/YYYY that init set.
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << 1 << "Surname"
                              << ""
                              << "Jones"
                              << "text:Jones";
        QTest::newRow("date, day first") << 1 << "DOB"
                                         << "DD/MM/YYYY"
                                         << "7/8/2005"
                                         << "text:2005-08-07 00:00:00";
        QTest::newRow("date, month first") << 1 << "DOB"
                                           << "MM/DD/YYYY"
                                           << "7/8/2005"
                                           << "text:2005-07-08 00:00:00";
        QTest::newRow("date, year first") << 1 << "DOB"
                                          << "YYYY-MM-DD"
                                          << "2005-08-07"
                                          << "text:2005-08-07 00:00:00";
        QTest::newRow("date in words") << 1 << "DOB"
                                       << "DD/MM/YYYY"
                                       << "7 Aug 2005"
                                       << "text:2005-08-07 00:00:00";
        QTest::newRow("date emptied") << 1 << "DOB"
                                      << ""
                                      << ""
                                      << "null:";
        QTest::newRow("untouched date mask") << 1 << "DOB"
                                             << ""
                                             << "__/__/____"
                                             << "null:";
        QTest::newRow("long") << 1 << "Visits"
                              << ""
                              << "42"
                              << "integer:42";
        QTest::newRow("long emptied") << 1 << "Visits"
                                      << ""
                                      << ""
                                      << "null:";
        QTest::newRow("double") << 1 << "Score"
                                << ""
                                << "1.25"
                                << "real:1.25";
        QTest::newRow("yes/no as text") << 1 << "Deceased"
                                        << ""
                                        << "False"
                                        << "integer:0";
        // Emptied text: "" where zero-length text is allowed, Null where it is not.
        QTest::newRow("text emptied, zero length allowed") << 1 << "Surname"
                                                           << ""
                                                           << ""
                                                           << "text:";
        QTest::newRow("text emptied, zero length refused") << 1 << "Code"
                                                           << ""
                                                           << ""
                                                           << "null:";
        QTest::newRow("null text filled") << 1 << "Given"
                                          << ""
                                          << "Bea"
                                          << "text:Bea";
        QTest::newRow("only letter case changed") << 1 << "Surname"
                                                  << ""
                                                  << "SMITH"
                                                  << "text:SMITH";
    }

    // The source is set before the field here, the reverse of the showing test, so both binding
    // orders are exercised. After updateRecord the recordset must be out of edit mode and the box
    // no longer marked as changed.
    void typedTextIsStoredByTheStorageRules() {
        QFETCH(int, id);
        QFETCH(QString, field);
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        if (!format.isEmpty())
            setDateFormat(format);
        auto ds = people(QStringLiteral("WHERE ID = %1").arg(id));
        BoundLineEdit box;
        box.setDataSource(ds.get());
        box.setDataField(field);
        box.setText(typed);
        QVERIFY(ds->dataChanged());
        QVERIFY2(ds->updateRecord(), qPrintable(ds->lastError().text));
        QCOMPARE(stored(db(), field, id), expected);
        QCOMPARE(ds->recordset()->editMode(), db::EditMode::None);
        QVERIFY(!box.isDataChanged());
    }

    // Binds every kind of control to row 2 and checks that nothing is written when the values end
    // up as stored: no edit at all, text typed and typed back, or an empty date mask over a Null
    // DOB.
    void unchangedControlsWriteNothing() {
        // Row 2: Given "Ann", Code "" (a field that refuses ""), DOB Null, Visits Null.
        auto ds = people(QStringLiteral("WHERE ID = 2"));
        BoundLineEdit given, code, dob, visits;
        BoundCheckBox deceased;
        const QList<QPair<BoundControl*, QString>> bound = {
            {&given, QStringLiteral("Given")},
            {&code, QStringLiteral("Code")},
            {&dob, QStringLiteral("DOB")},
            {&visits, QStringLiteral("Visits")},
            {&deceased, QStringLiteral("Deceased")}};
        // Each control gets its field and then the source, so it loads row 2's value.
        for (const auto& b : bound) {
            b.first->setDataField(b.second);
            b.first->setDataSource(ds.get());
        }
        // The count of changes before any update. It must be unchanged at the end.
        const int before = changes(db());
        QVERIFY(!ds->dataChanged());
        QVERIFY(ds->updateRecord());
        // Typed and typed back, or an untouched date mask over a Null: still nothing.
        given.setText(QStringLiteral("Anne"));
        given.setText(QStringLiteral("Ann"));
        dob.setText(QStringLiteral("__/__/____"));
        QVERIFY(ds->updateRecord());
        QCOMPARE(changes(db()), before);
        // Code's stored "" stays "" and is not turned into Null just because the control held it.
        QCOMPARE(stored(db(), QStringLiteral("Code"), 2), QStringLiteral("text:"));
        QCOMPARE(stored(db(), QStringLiteral("DOB"), 2), QStringLiteral("null:"));
        // An invalid lastModified means no row was written by either update.
        QVERIFY(!ds->recordset()->lastModified().isValid());
    }

    // DOB is first given 14:22 on 5 March 2004. Retyping the same day as "5/3/04", with a
    // two-digit year, keeps the stored time. Typing a different day, "6/3/2004", stores midnight.
    void retypedDayKeepsTheStoredTime() {
        QVERIFY(db().execute(QStringLiteral("UPDATE People SET DOB = ? WHERE ID = 1"),
                             {QDateTime(QDate(2004, 3, 5), QTime(14, 22))}));
        auto ds = people(QStringLiteral("WHERE ID = 1"));
        BoundLineEdit dob;
        dob.setDataField(QStringLiteral("DOB"));
        dob.setDataSource(ds.get());
        QCOMPARE(dob.text(), QStringLiteral("05/03/2004"));
        dob.setText(QStringLiteral("5/3/04"));
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("DOB"), 1),
                 QStringLiteral("text:2004-03-05 14:22:00"));
        // The box is reloaded in the program's format.
        QCOMPARE(dob.text(), QStringLiteral("05/03/2004"));
        dob.setText(QStringLiteral("6/3/2004"));
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("DOB"), 1),
                 QStringLiteral("text:2004-03-06 00:00:00"));
    }

    // The default reader accepts "7 Aug 2005", as the "date in words" row shows. The stricter
    // parser set here refuses it with 3421 and accepts "07/08/2005".
    void programDateParserIsUsed() {
        // The program may give its own stricter reader of typed dates.
        setDateParser(
            [](const QString& t) { return QDate::fromString(t, QStringLiteral("dd/MM/yyyy")); });
        auto ds = people(QStringLiteral("WHERE ID = 1"));
        BoundLineEdit dob;
        dob.setDataField(QStringLiteral("DOB"));
        dob.setDataSource(ds.get());
        dob.setText(QStringLiteral("7 Aug 2005"));
        QVERIFY(!ds->updateRecord());
        QCOMPARE(ds->lastError().number, 3421);
        dob.setText(QStringLiteral("07/08/2005"));
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("DOB"), 1),
                 QStringLiteral("text:2005-08-07 00:00:00"));
    }

    // The error number each refused value must give. Length, date, number and yes/no failures each
    // have their own row.
    void refusedValuesAreReportedAndNothingIsWritten_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("number");
        QTest::newRow("longer than the field") << "Surname"
                                               << "Smithsonian" << 3163;
        QTest::newRow("no such day") << "DOB"
                                     << "31/02/2004" << 3421;
        QTest::newRow("not a date") << "DOB"
                                    << "soon" << 3421;
        QTest::newRow("not a number") << "Visits"
                                      << "twelve" << 3421;
        QTest::newRow("not a whole number") << "Visits"
                                            << "1.5" << 3421;
        QTest::newRow("not yes or no") << "Deceased"
                                       << "maybe" << 3421;
    }

    // A second box changes Given in the same row. Because the whole update fails, that change is
    // not written either (Given stays Null).
    void refusedValuesAreReportedAndNothingIsWritten() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, number);
        auto ds = people(QStringLiteral("WHERE ID = 1"));
        BoundLineEdit box, other;
        box.setDataField(field);
        box.setDataSource(ds.get());
        other.setDataField(QStringLiteral("Given"));
        other.setDataSource(ds.get());
        other.setText(QStringLiteral("Bea"));
        // Past the box's own limit (its field's size): the layer still refuses.
        box.setMaxLength(32767);
        box.setText(typed);
        QList<int> reported;
        // Connected after the text is set, so only the failing updateRecord is counted, and it
        // must report exactly once.
        connect(ds.get(), &DataSource::errorOccurred,
                [&](const db::Error& e) { reported << e.number; });
        const QString before = stored(db(), field, 1);
        QVERIFY(!ds->updateRecord());
        QCOMPARE(ds->lastError().number, number);
        QCOMPARE(reported, QList<int>{number});
        QCOMPARE(stored(db(), field, 1), before);
        QCOMPARE(stored(db(), QStringLiteral("Given"), 1), QStringLiteral("null:"));
        // The user's text stays for correction; no half-made edit is left open.
        QCOMPARE(box.text(), typed);
        QVERIFY(box.isDataChanged());
        QCOMPARE(ds->recordset()->editMode(), db::EditMode::None);
        // A row that cannot be written cannot be left either.
        QVERIFY(!ds->moveNext());
        QCOMPARE(ds->lastError().number, number);
    }

    // A change made directly on the recordset and a change typed into a control are both pending.
    // A single updateRecord writes them together, which a difference of exactly 1 in the change
    // count confirms.
    void editsOfTheRecordsetAndOfControlsGoInOneUpdate() {
        auto ds = people(QStringLiteral("WHERE ID = 1"));
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        db::Recordset* rs = ds->recordset();
        QVERIFY(rs->edit());
        QVERIFY(rs->setValue(QStringLiteral("Visits"), 13));
        surname.setText(QStringLiteral("Smyth"));
        const int before = changes(db());
        QVERIFY(ds->updateRecord());
        QCOMPARE(changes(db()) - before, 1);
        QCOMPARE(stored(db(), QStringLiteral("Visits"), 1), QStringLiteral("integer:13"));
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), QStringLiteral("text:Smyth"));
    }

    // ---- Memos and check boxes ----------------------------------------------------------------

private:
    // Notes is stored with "\r\n" but shown with "\n". An update without a user change writes
    // nothing, and a changed text is stored with the "\n" line ends it was typed with.
    template <typename Memo> void memoRoundTrip() {
        QVERIFY(db().execute(QStringLiteral("UPDATE People SET Notes = ? WHERE ID = 1"),
                             {QStringLiteral("line one\r\nline two")}));
        auto ds = people(QStringLiteral("WHERE ID = 1"));
        Memo memo;
        memo.setDataField(QStringLiteral("Notes"));
        memo.setDataSource(ds.get());
        QCOMPARE(memo.toPlainText(), QStringLiteral("line one\nline two"));
        // Shown differently, stored line ends stay until the user changes the text.
        const int before = changes(db());
        QVERIFY(ds->updateRecord());
        QCOMPARE(changes(db()), before);
        memo.setPlainText(QStringLiteral("line one\nline 2"));
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("Notes"), 1), QStringLiteral("text:line one\nline 2"));
    }

private slots:
    // Runs the memo checks with the plain-text memo control.
    void plainTextMemo() { memoRoundTrip<BoundPlainTextEdit>(); }
    // Runs the same checks with the rich-text memo control.
    void textEditMemo() { memoRoundTrip<BoundTextEdit>(); }

    // A box takes what its field is declared to hold, and no more, whatever the window set.
    void boxesTakeWhatTheirFieldHolds() {
        // The maxLength of 50 set by the window is replaced by Surname's size of 10. Fifteen typed
        // characters keep only the first ten.
        auto ds = people(QStringLiteral("WHERE ID = 2"));
        BoundLineEdit surname;
        surname.setMaxLength(50);
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        QCOMPARE(surname.maxLength(), 10);
        surname.clear();
        QTest::keyClicks(&surname, QStringLiteral("abcdefghijklmno"));
        QCOMPARE(surname.text(), QStringLiteral("abcdefghij"));
        // The window's own narrower rule stays.
        BoundLineEdit given;
        // An input limit of 3 is narrower than the field, so it stays, and "Ann" still fits.
        given.setInputLimit(3);
        given.setDataField(QStringLiteral("Given"));
        given.setDataSource(ds.get());
        QCOMPARE(given.maxLength(), 3);
        QCOMPARE(given.text(), QStringLiteral("Ann"));
        // A memo has no limit; a memo box over a text field has its field's.
        BoundPlainTextEdit notes;
        notes.setDataField(QStringLiteral("Notes"));
        notes.setDataSource(ds.get());
        QTest::keyClicks(&notes, QString(300, QLatin1Char('n')));
        QCOMPARE(notes.toPlainText().size(), 300);
        BoundPlainTextEdit code;
        code.setDataField(QStringLiteral("Code"));
        code.setDataSource(ds.get());
        // Focus is given before the key clicks so the typed text reaches this box. Code holds only
        // five characters, so "1234567" becomes "12345".
        code.setFocus();
        QTest::keyClicks(&code, QStringLiteral("1234567"));
        QCOMPARE(code.toPlainText(), QStringLiteral("12345"));
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 2), QStringLiteral("text:abcdefghij"));
        QCOMPARE(stored(db(), QStringLiteral("Code"), 2), QStringLiteral("text:12345"));
    }

    // One click toggles each box. Deceased on row 1 is true, so it becomes stored 0 and reads back
    // bool false. Row 2 goes to -1 and reads back true. Visits is Null, so it shows unchecked and
    // checking writes -1, which reads back as a number.
    void checkBoxWritesBooleans_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("afterToggle");
        QTest::addColumn<QVariant>("readBack");
        QTest::newRow("yes/no true") << "Deceased" << 1 << true << "integer:0" << QVariant(false);
        QTest::newRow("yes/no false") << "Deceased" << 2 << false << "integer:-1" << QVariant(true);
        // A Null number shows unchecked; checking it writes Jet's True, -1.
        QTest::newRow("null number") << "Visits" << 2 << false << "integer:-1" << QVariant(-1);
    }

    // The box must not be tristate, so a single click always moves between checked and unchecked.
    void checkBoxWritesBooleans() {
        QFETCH(QString, field);
        QFETCH(int, id);
        QFETCH(bool, shown);
        QFETCH(QString, afterToggle);
        QFETCH(QVariant, readBack);
        auto ds = people(QStringLiteral("WHERE ID = %1").arg(id));
        BoundCheckBox box;
        box.setDataField(field);
        box.setDataSource(ds.get());
        QCOMPARE(box.isChecked(), shown);
        QVERIFY(!box.isTristate());
        box.click();
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), field, id), afterToggle);
        const QVariant v = ds->recordset()->value(field);
        // The type is compared as well as the value: bool for the yes/no field and a number for
        // Visits.
        QCOMPARE(v.metaType(), readBack.metaType());
        QCOMPARE(v, readBack);
    }

    // No row matches ID 99. Values set in the controls before binding are cleared when the source
    // is bound, and a later typed edit cannot be written (3021).
    void controlsAreBlankWithoutACurrentRow() {
        auto ds = people(QStringLiteral("WHERE ID = 99"));
        BoundCheckBox deceased;
        BoundLineEdit surname;
        deceased.setChecked(true);
        surname.setText(QStringLiteral("left over"));
        deceased.setDataField(QStringLiteral("Deceased"));
        deceased.setDataSource(ds.get());
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        QVERIFY(!deceased.isChecked());
        QCOMPARE(deceased.checkState(), Qt::Unchecked);
        QVERIFY(surname.text().isEmpty());
        surname.setText(QStringLiteral("Typed"));
        QVERIFY(!ds->updateRecord());
        QCOMPARE(ds->lastError().number, 3021);
    }

    // ---- Moving, validating and repositioning -------------------------------------------------

    void moveValidatesWritesThenRepositions_data() {
        // moved is false only in the cancelled case. Declining to save still lets the move go
        // ahead, without writing.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("answer"); // 0 keep, 1 do not save, 2 cancel
        QTest::addColumn<bool>("moved");
        QTest::addColumn<QString>("storedAfter");
        QTest::newRow("unchanged") << false << 0 << true << "text:Smith";
        QTest::newRow("changed, saved") << true << 0 << true << "text:Smyth";
        QTest::newRow("changed, not saved") << true << 1 << true << "text:Smith";
        QTest::newRow("changed, cancelled") << true << 2 << false << "text:Smith";
    }

    // Records each validate and reposition as it happens, together with what the Surname box
    // showed at that moment.
    void moveValidatesWritesThenRepositions() {
        QFETCH(bool, edit);
        QFETCH(int, answer);
        QFETCH(bool, moved);
        QFETCH(QString, storedAfter);
        auto ds = people();
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        QList<Event> events;
        connect(ds.get(), &DataSource::validate,
                [&](DataSource::Action action, bool* save, bool* cancel) {
                    // The row being left is still current and still shows its edits.
                    events.append({QStringLiteral("validate ") + surname.text(), action, *save});
                    if (answer == 1)
                        *save = false;
                    if (answer == 2)
                        *cancel = true;
                });
        connect(ds.get(), &DataSource::reposition,
                [&] { events.append({QStringLiteral("reposition ") + surname.text()}); });
        if (edit)
            surname.setText(QStringLiteral("Smyth"));
        const QString typed = surname.text();
        // Moving from row 1 to row 2 first validates, then writes if save stayed true, then
        // repositions.
        QCOMPARE(ds->moveNext(), moved);
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), storedAfter);
        // A completed move gives two events, validate then reposition. A cancelled move gives only
        // validate.
        QCOMPARE(events.size(), moved ? 2 : 1);
        QCOMPARE(events.at(0).what, QStringLiteral("validate ") + typed);
        QCOMPARE(events.at(0).action, DataSource::Action::MoveNext);
        QCOMPARE(events.at(0).save, edit);
        if (moved) {
            QCOMPARE(events.at(1).what, QStringLiteral("reposition Brown"));
        } else {
            // The cancelled move fails with 3426 and leaves row 1 current, with the typed text
            // still in the box.
            QCOMPARE(ds->lastError().number, 3426);
            QCOMPARE(surname.text(), QStringLiteral("Smyth"));
            QCOMPARE(ds->recordset()->value(QStringLiteral("ID")).toInt(), 1);
        }
    }

    // Each operation, including one that moves nothing, raises validate once with its own action.
    // The whole sequence is compared in order.
    void eachOperationNamesItsAction() {
        auto ds = people();
        QList<DataSource::Action> actions;
        connect(ds.get(), &DataSource::validate,
                [&](DataSource::Action a, bool*, bool*) { actions << a; });
        using A = DataSource::Action;
        QVERIFY(ds->moveLast());
        QVERIFY(ds->movePrevious());
        QVERIFY(ds->moveFirst());
        // "green" finds Green because criteria ignore letter case.
        QVERIFY(ds->findFirst(QStringLiteral("Surname = ?"), {QStringLiteral("green")}));
        QVERIFY(ds->setBookmark(ds->recordset()->bookmark()));
        QVERIFY(ds->refresh());
        QVERIFY(ds->addNew());
        // A new row needs its ID before it can be written, as requiredFieldLeftEmptyIsRefused
        // shows.
        QVERIFY(ds->recordset()->setValue(QStringLiteral("ID"), 9));
        QVERIFY(ds->updateRecord());
        QVERIFY(ds->close(A::Unload));
        QCOMPARE(actions, (QList<A>{A::MoveLast, A::MovePrevious, A::MoveFirst, A::Find,
                                    A::Bookmark, A::Refresh, A::AddNew, A::Update, A::Unload}));
    }

    // The second find has no match. It sets noMatch, keeps Green current and raises no second
    // reposition, so the spy counts only the first find.
    void findWithoutMatchStaysOnTheRow() {
        auto ds = people();
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        QSignalSpy moved(ds.get(), &DataSource::reposition);
        // Criteria compare without regard to case; the value is a bound parameter.
        QVERIFY(ds->findFirst(QStringLiteral("Surname = ?"), {QStringLiteral("GREEN")}));
        QVERIFY(!ds->noMatch());
        QCOMPARE(surname.text(), QStringLiteral("Green"));
        QVERIFY(ds->findFirst(QStringLiteral("Surname = ?"), {QStringLiteral("White")}));
        QVERIFY(ds->noMatch());
        QCOMPARE(surname.text(), QStringLiteral("Green"));
        QCOMPARE(moved.count(), 1);
    }

    // What was typed is written before the rows are read again, into the row it was typed
    // for, also when the record source changed; only a handler can drop it.
    void refreshWritesChangesUnlessAHandlerDrops_data() {
        // A non-empty source is set after the edit and before the refresh. The edit still goes to
        // row 1, and the rows read afterwards come from the new source, which shows Brown.
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("storedAfter");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("written") << true << QString() << "text:Smyth"
                                 << "Smyth";
        QTest::newRow("written, then another source read")
            << true << "SELECT * FROM People WHERE ID = 2"
            << "text:Smyth"
            << "Brown";
        QTest::newRow("dropped by a handler") << false << QString() << "text:Smith"
                                              << "Smith";
    }

    // Moving to the last row and back to the first makes row 1 current through a move before the
    // edit is typed.
    void refreshWritesChangesUnlessAHandlerDrops() {
        QFETCH(bool, save);
        QFETCH(QString, source);
        QFETCH(QString, storedAfter);
        QFETCH(QString, shownAfter);
        auto ds = people();
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        QVERIFY(ds->moveLast());
        QList<bool> offered;
        // The handler acts only on the refresh. It records the save flag it was offered, true
        // because Surname changed, and replaces it with the row's save value.
        connect(ds.get(), &DataSource::validate, [&](DataSource::Action a, bool* s, bool*) {
            if (a != DataSource::Action::Refresh)
                return;
            offered << *s;
            *s = save;
        });
        QVERIFY(ds->moveFirst());
        surname.setText(QStringLiteral("Smyth"));
        if (!source.isEmpty())
            ds->setRecordSource(source);
        QSignalSpy refreshed(ds.get(), &DataSource::refreshed);
        QVERIFY(ds->refresh());
        // The refresh offers the save exactly once.
        QCOMPARE(offered, QList<bool>{true});
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), storedAfter);
        // Re-read, first row current, controls loaded from it.
        QCOMPARE(surname.text(), shownAfter);
        QVERIFY(!ds->dataChanged());
    }

    // A refresh whose edits cannot be written says so and reads nothing: the text stays for
    // the user, and the source shows the rows it showed.
    void refreshThatCannotWriteKeepsTheEdits_data() {
        // Two ways the write before a refresh can fail: a value too long for the field, or a row
        // that another connection deleted.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deleteRow");
        QTest::addColumn<int>("number");
        QTest::newRow("longer than the field") << "Smithsonian" << false << 3163;
        QTest::newRow("row deleted by another connection") << "Smyth" << true << 3167;
    }

    // The other connection also adds row 4, so a refresh that went ahead would show four rows. A
    // count of 3 at the end shows nothing was read again.
    void refreshThatCannotWriteKeepsTheEdits() {
        QFETCH(QString, typed);
        QFETCH(bool, deleteRow);
        QFETCH(int, number);
        auto ds = people();
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        // Past the box's own limit (its field's size): the layer still refuses.
        surname.setMaxLength(32767);
        surname.setText(typed);
        db::Database other;
        QVERIFY(other.open(db().path()));
        if (deleteRow)
            QVERIFY(other.execute(QStringLiteral("DELETE FROM People WHERE ID = 1")));
        QVERIFY(other.execute(QStringLiteral("INSERT INTO People (ID, Surname, Deceased) "
                                             "VALUES (4, 'White', False)")));
        QList<int> reported;
        connect(ds.get(), &DataSource::errorOccurred,
                [&](const db::Error& e) { reported << e.number; });
        QSignalSpy refreshed(ds.get(), &DataSource::refreshed);
        const int before = changes(db());
        QVERIFY(!ds->refresh());
        QCOMPARE(ds->lastError().number, number);
        QCOMPARE(reported, QList<int>{number});
        QCOMPARE(refreshed.count(), 0);
        QCOMPARE(changes(db()), before);
        QCOMPARE(surname.text(), typed);
        QVERIFY(ds->dataChanged());
        QCOMPARE(ds->recordset()->recordCount(), 3);
        // Dropped on purpose, the refresh goes ahead.
        ds->cancelUpdate();
        QVERIFY(ds->refresh());
        QCOMPARE(ds->recordset()->recordCount(), deleteRow ? 3 : 4);
        QCOMPARE(surname.text(), deleteRow ? QStringLiteral("Brown") : QStringLiteral("Smith"));
    }

    // A refresh reads rows that a separate Database on the same file has written.
    void refreshSeesOtherConnectionsRows() {
        auto ds = people();
        QCOMPARE(ds->recordset()->recordCount(), 3);
        db::Database other;
        QVERIFY(other.open(db().path()));
        QVERIFY(other.execute(QStringLiteral("INSERT INTO People (ID, Surname, Deceased) "
                                             "VALUES (4, 'White', False)")));
        QVERIFY(ds->refresh());
        QCOMPARE(ds->recordset()->recordCount(), 4);
    }

    // The first close is refused by the handler, so it fails with 3426, stays open and keeps the
    // typed text. The second close leaves save true, so the edit is written as the source closes.
    void closingCanBeCancelledAndOtherwiseSaves() {
        auto ds = people();
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        surname.setText(QStringLiteral("Smyth"));
        bool refuse = true;
        connect(ds.get(), &DataSource::validate,
                [&](DataSource::Action a, bool* save, bool* cancel) {
                    QCOMPARE(a, DataSource::Action::Unload);
                    QVERIFY(*save);
                    if (refuse) {
                        *cancel = true;
                        *save = false;
                    }
                });
        QVERIFY(!ds->close(DataSource::Action::Unload));
        QCOMPARE(ds->lastError().number, 3426);
        QVERIFY(ds->isOpen());
        QCOMPARE(surname.text(), QStringLiteral("Smyth"));
        refuse = false;
        QVERIFY(ds->close(DataSource::Action::Unload));
        QVERIFY(!ds->isOpen());
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), QStringLiteral("text:Smyth"));
    }

    // ---- Adding and deleting ------------------------------------------------------------------

    void addedRowIsWrittenAndBecomesCurrent() {
        // addNew first writes the pending "Greene" to row 3. rowWritten's first argument is
        // compared with the new row's bookmark, and its second argument is false for the edited
        // existing row and true for the added one.
        auto ds = people();
        BoundLineEdit id, surname;
        BoundCheckBox deceased;
        id.setDataField(QStringLiteral("ID"));
        surname.setDataField(QStringLiteral("Surname"));
        deceased.setDataField(QStringLiteral("Deceased"));
        for (BoundControl* c : QList<BoundControl*>{&id, &surname, &deceased})
            c->setDataSource(ds.get());
        QVERIFY(ds->moveLast());
        surname.setText(QStringLiteral("Greene")); // written before the new row starts
        QSignalSpy written(ds.get(), &DataSource::rowWritten);
        QVERIFY(ds->addNew());
        QCOMPARE(written.count(), 1);
        QVERIFY(!written.at(0).at(1).toBool());
        QVERIFY(surname.text().isEmpty());
        QVERIFY(!deceased.isChecked());
        id.setText(QStringLiteral("7"));
        surname.setText(QStringLiteral("Black"));
        deceased.setChecked(true);
        QVERIFY2(ds->updateRecord(), qPrintable(ds->lastError().text));
        QCOMPARE(written.count(), 2);
        QVERIFY(written.at(1).at(1).toBool());
        QCOMPARE(boundtest::rowCount(db()), 4);
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 3), QStringLiteral("text:Greene"));
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 7), QStringLiteral("text:Black"));
        QCOMPARE(stored(db(), QStringLiteral("Deceased"), 7), QStringLiteral("integer:-1"));
        QCOMPARE(ds->recordset()->value(QStringLiteral("ID")).toInt(), 7);
        QCOMPARE(written.at(1).at(0), ds->recordset()->bookmark());
        QCOMPARE(surname.text(), QStringLiteral("Black"));
    }

    // Cancelling a new row restores the row that was current before addNew, Brown after one
    // moveNext. Nothing is inserted and no change is left pending.
    void droppedNewRowReturnsToTheRowBefore() {
        auto ds = people();
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        QVERIFY(ds->moveNext());
        QVERIFY(ds->addNew());
        surname.setText(QStringLiteral("Nobody"));
        ds->cancelUpdate();
        QCOMPARE(surname.text(), QStringLiteral("Brown"));
        QCOMPARE(boundtest::rowCount(db()), 3);
        QVERIFY(!ds->dataChanged());
    }

    // Without an ID the new row cannot be written. The row count stays 3, and the recordset stays
    // in Add mode so the user can complete the row.
    void requiredFieldLeftEmptyIsRefused() {
        auto ds = people();
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        QVERIFY(ds->addNew());
        surname.setText(QStringLiteral("NoKey"));
        QVERIFY(!ds->updateRecord());
        QVERIFY(ds->lastError().isSet());
        QCOMPARE(boundtest::rowCount(db()), 3);
        QCOMPARE(ds->recordset()->editMode(), db::EditMode::Add);
    }

    // Deleting the first row (Smith) shows the next one, Brown. Deleting the last row (Green) has
    // no next row, so it shows the row before, also Brown.
    void deletedRowGivesWayToTheNext_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("first") << 0 << "Brown";
        QTest::newRow("last") << 2 << "Brown";
    }

    // An edit typed before deleting is discarded: the box shows the new current row and is not
    // marked as changed.
    void deletedRowGivesWayToTheNext() {
        QFETCH(int, position);
        QFETCH(QString, shownAfter);
        auto ds = people();
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(ds.get());
        QVERIFY(ds->setAbsolutePosition(position));
        surname.setText(QStringLiteral("Changed"));
        QSignalSpy deleted(ds.get(), &DataSource::rowDeleted);
        QVERIFY(ds->deleteRow());
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(boundtest::rowCount(db()), 2);
        QCOMPARE(surname.text(), shownAfter);
        QVERIFY(!surname.isDataChanged());
    }

    // ---- Opening ------------------------------------------------------------------------------

    void recordSourceKinds_data() {
        // The type column is the type asked for, not a guess. A plain table name opens as Table, a
        // Like "*n" select matches Brown and Green, and snapshots and joins come back not
        // updatable.
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("updatable");
        QTest::newRow("table recordset") << "People" << int(db::RecordsetType::Table) << 3 << true;
        QTest::newRow("bracketed table, dynaset")
            << "[People]" << int(db::RecordsetType::Dynaset) << 3 << true;
        QTest::newRow("select") << "SELECT * FROM People WHERE Surname Like \"*n\""
                                << int(db::RecordsetType::Dynaset) << 2 << true;
        QTest::newRow("snapshot") << "SELECT * FROM People" << int(db::RecordsetType::Snapshot) << 3
                                  << false;
        QTest::newRow("join") << "SELECT People.Surname, Homes.Name FROM People INNER JOIN Homes "
                                 "ON People.NHID = Homes.NHID"
                              << int(db::RecordsetType::Dynaset) << 1 << false;
    }

    // The source opens its own Database from the path, which must be a different object from the
    // fixture's.
    void recordSourceKinds() {
        QFETCH(QString, source);
        QFETCH(int, type);
        QFETCH(int, rows);
        QFETCH(bool, updatable);
        DataSource ds;
        ds.setDatabaseName(db().path()); // opened by the source itself
        ds.setRecordSource(source);
        ds.setRecordsetType(db::RecordsetType(type));
        QVERIFY2(ds.refresh(), qPrintable(ds.lastError().text));
        QVERIFY(ds.database() != m_db.get());
        QCOMPARE(ds.recordset()->recordCount(), rows);
        QCOMPARE(ds.recordset()->isUpdatable(), updatable);
    }

    // In read-only mode the layer refuses the write. The refusal is reported once, and row 1 keeps
    // Smith.
    void readOnlySourceRefusesWritesWithTheLayersError() {
        DataSource ds;
        ds.setDatabaseName(db().path());
        ds.setOpenMode(db::OpenMode::ReadOnly);
        ds.setRecordSource(QStringLiteral("People"));
        QVERIFY(ds.refresh());
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(&ds);
        QCOMPARE(surname.text(), QStringLiteral("Smith"));
        surname.setText(QStringLiteral("Smyth"));
        QSignalSpy errors(&ds, &DataSource::errorOccurred);
        QVERIFY(!ds.updateRecord());
        QVERIFY(ds.lastError().isSet());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), QStringLiteral("text:Smith"));
    }

    // The text reaches the source as a bound value, so "x' OR 1=1 --" is compared as a surname and
    // matches nothing. "BROWN" matches Brown without regard to letter case.
    void userTextReachesTheSourceAsAParameter() {
        DataSource ds(db(), QStringLiteral("SELECT * FROM People WHERE Surname = ?"));
        ds.setRecordSource(ds.recordSource(), {QStringLiteral("x' OR 1=1 --")});
        QVERIFY(ds.refresh());
        QCOMPARE(ds.recordset()->recordCount(), 0);
        ds.setRecordSource(ds.recordSource(), {QStringLiteral("BROWN")});
        QVERIFY(ds.refresh());
        QCOMPARE(ds.recordset()->recordCount(), 1);
    }

    // An empty database column uses the fixture's connection. Otherwise a file that does not exist
    // in the temporary directory is named.
    void openingFailuresAreReported_data() {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("field");
        QTest::newRow("bad statement") << ""
                                       << "SELEC * FROM People"
                                       << "Surname";
        QTest::newRow("no such table") << ""
                                       << "SELECT * FROM Nobody"
                                       << "Surname";
        QTest::newRow("no such field") << ""
                                       << "People"
                                       << "Nickname";
        QTest::newRow("no such file") << "missing.mdb"
                                      << "People"
                                      << "Surname";
    }

    // The refresh result is not checked. Instead, lastError must be set, at least one error must
    // be signalled, and the box must have dropped "old".
    void openingFailuresAreReported() {
        QFETCH(QString, database);
        QFETCH(QString, source);
        QFETCH(QString, field);
        DataSource ds;
        if (database.isEmpty())
            ds.setDatabase(db());
        else
            ds.setDatabaseName(m_dir.filePath(database));
        ds.setRecordSource(source);
        BoundLineEdit box;
        box.setText(QStringLiteral("old"));
        box.setDataField(field);
        box.setDataSource(&ds);
        QSignalSpy errors(&ds, &DataSource::errorOccurred);
        ds.refresh();
        QVERIFY(ds.lastError().isSet());
        QVERIFY(errors.count() >= 1);
        QVERIFY(box.text().isEmpty());
    }

    // A recordset handed over from outside, ordered by surname, is read again on refresh. Renaming
    // Green (ID 3) to Adams therefore puts that row first.
    void handedOverRecordsetIsReadAgainOnRefresh() {
        db::Recordset rs(db());
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM People ORDER BY Surname")));
        DataSource ds;
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(&ds);
        ds.setRecordset(&rs);
        QCOMPARE(surname.text(), QStringLiteral("Brown"));
        QVERIFY(db().execute(QStringLiteral("UPDATE People SET Surname = 'Adams' WHERE ID = 3")));
        QVERIFY(ds.refresh());
        QCOMPARE(surname.text(), QStringLiteral("Adams"));
        // A record source of its own replaces it; the caller's recordset is left open.
        ds.setDatabase(db());
        ds.setRecordSource(QStringLiteral("SELECT * FROM People WHERE ID = 1"));
        QVERIFY(ds.refresh());
        QVERIFY(ds.recordset() != &rs);
        QCOMPARE(surname.text(), QStringLiteral("Smith"));
        QVERIFY(rs.isOpen());
    }

    // ---- Combo and list boxes -----------------------------------------------------------------

    void comboShowsListFieldAndWritesBoundColumn() {
        // Homes ordered by name are Acacia House (H-2), Banksia Lodge (H-1) and Wattle Court
        // (H-3). Row 1 stores H-2, so the combo shows Acacia House.
        DataSource homes(db(), QStringLiteral("SELECT * FROM Homes ORDER BY Name"));
        QVERIFY(homes.refresh());
        auto ds = people();
        BoundComboBox combo;
        combo.setEditable(true);
        combo.setRowSource(&homes);
        combo.setListField(QStringLiteral("Name"));
        combo.setBoundColumn(QStringLiteral("NHID"));
        combo.setDataField(QStringLiteral("NHID"));
        combo.setDataSource(ds.get());
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.itemText(0), QStringLiteral("Acacia House"));
        QCOMPARE(combo.currentText(), QStringLiteral("Acacia House"));
        QCOMPARE(combo.boundText(), QStringLiteral("H-2"));
        QVERIFY(!combo.isDataChanged());
        // The chosen row can be found in the row source by its bookmark.
        QVERIFY(homes.setBookmark(combo.selectedItem()));
        QCOMPARE(homes.recordset()->value(QStringLiteral("NHID")).toString(),
                 QStringLiteral("H-2"));

        // A typed name in another letter case is that row.
        combo.setEditText(QStringLiteral("wattle court"));
        QCOMPARE(combo.boundText(), QStringLiteral("H-3"));
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("NHID"), 1), QStringLiteral("text:H-3"));

        // A Null key shows an empty choice.
        QVERIFY(ds->moveNext());
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(combo.currentText().isEmpty());
        combo.setBoundText(QStringLiteral("h-1"));
        QCOMPARE(combo.currentText(), QStringLiteral("Banksia Lodge"));
        QVERIFY(ds->moveFirst());
        QCOMPARE(stored(db(), QStringLiteral("NHID"), 2), QStringLiteral("text:H-1"));
    }

    // A name that is not in the list gives no bound value, so the write fails with 3201 and that
    // message, and H-2 stays stored.
    void comboRefusesANameNotInItsList() {
        DataSource homes(db(), QStringLiteral("Homes"));
        QVERIFY(homes.refresh());
        auto ds = people(QStringLiteral("WHERE ID = 1"));
        BoundComboBox combo;
        combo.setEditable(true);
        combo.setRowSource(&homes);
        combo.setListField(QStringLiteral("Name"));
        combo.setBoundColumn(QStringLiteral("NHID"));
        combo.setDataField(QStringLiteral("NHID"));
        combo.setDataSource(ds.get());
        combo.setEditText(QStringLiteral("Nowhere"));
        QVERIFY(!combo.boundValue().isValid());
        QVERIFY(!ds->updateRecord());
        QCOMPARE(ds->lastError().number, 3201);
        QCOMPARE(ds->lastError().text,
                 QStringLiteral("You cannot add or change a record because a related record is "
                                "required in table 'Homes'."));
        QCOMPARE(stored(db(), QStringLiteral("NHID"), 1), QStringLiteral("text:H-2"));
        // Emptied: Null is written (NHID allows "" here, so "" is).
        combo.setEditText(QString());
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("NHID"), 1), QStringLiteral("text:"));
    }

    // Changes made through the row source reach the combo without making the bound row changed.
    // The added H-0 is appended at index 3, not sorted, and a renamed home shows its new name.
    void comboFollowsItsRowSource() {
        DataSource homes(db(), QStringLiteral("SELECT * FROM Homes ORDER BY Name"));
        QVERIFY(homes.refresh());
        auto ds = people(QStringLiteral("WHERE ID = 1"));
        BoundComboBox combo;
        combo.setRowSource(&homes);
        combo.setListField(QStringLiteral("Name"));
        combo.setBoundColumn(QStringLiteral("NHID"));
        combo.setDataField(QStringLiteral("NHID"));
        combo.setDataSource(ds.get());
        BoundLineEdit nhid, name;
        nhid.setDataField(QStringLiteral("NHID"));
        name.setDataField(QStringLiteral("Name"));
        nhid.setDataSource(&homes);
        name.setDataSource(&homes);
        // A row added through the row source appears (at the end, as in the recordset until it
        // is read again); the choice stays and is not a change.
        QVERIFY(homes.addNew());
        nhid.setText(QStringLiteral("H-0"));
        name.setText(QStringLiteral("Aaron Place"));
        QVERIFY(homes.updateRecord());
        QCOMPARE(combo.count(), 4);
        QCOMPARE(combo.itemText(3), QStringLiteral("Aaron Place"));
        QCOMPARE(combo.currentText(), QStringLiteral("Acacia House"));
        QVERIFY(!combo.isDataChanged());
        // A renamed facility shows its new name.
        QVERIFY(homes.findFirst(QStringLiteral("NHID = 'H-2'")));
        name.setText(QStringLiteral("Acacia Gardens"));
        QVERIFY(homes.updateRecord());
        QCOMPARE(combo.currentText(), QStringLiteral("Acacia Gardens"));
        QCOMPARE(combo.boundText(), QStringLiteral("H-2"));
        QVERIFY(!ds->dataChanged());
    }

    // Without a row source the combo writes its own text. Row 1's stored Code is not one of the
    // items, so no item is chosen. Index 2 writes NSW and typed text is written as typed.
    void comboWithoutRowSourceWritesItsText() {
        auto ds = people(QStringLiteral("WHERE ID = 1"));
        BoundComboBox state;
        state.setEditable(true);
        state.addItems({QString(), QStringLiteral("ACT"), QStringLiteral("NSW")});
        state.setDataField(QStringLiteral("Code"));
        state.setDataSource(ds.get());
        QCOMPARE(state.currentText(), QStringLiteral("A"));
        QCOMPARE(state.currentIndex(), -1);
        state.setCurrentIndex(2);
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("Code"), 1), QStringLiteral("text:NSW"));
        state.setEditText(QStringLiteral("Other"));
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("Code"), 1), QStringLiteral("text:Other"));
        // Code refuses "": an empty choice writes Null.
        state.setCurrentIndex(0);
        QVERIFY(ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("Code"), 1), QStringLiteral("null:"));
    }

    // Choosing row 2 picks Wattle Court, H-3, which is written when moveNext leaves the row.
    // Clearing the selection on Brown gives no bound value, which matches Brown's Null, so nothing
    // is written.
    void listBoxChoosesByBoundColumn() {
        DataSource homes(db(), QStringLiteral("SELECT * FROM Homes ORDER BY Name"));
        QVERIFY(homes.refresh());
        auto ds = people();
        BoundListBox list;
        list.setRowSource(&homes);
        list.setListField(QStringLiteral("Name"));
        list.setBoundColumn(QStringLiteral("NHID"));
        list.setDataField(QStringLiteral("NHID"));
        list.setDataSource(ds.get());
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.text(), QStringLiteral("Acacia House"));
        QCOMPARE(list.property("BoundText").toString(), QStringLiteral("H-2"));
        list.setCurrentRow(2);
        QCOMPARE(list.boundText(), QStringLiteral("H-3"));
        QVERIFY(ds->moveNext()); // the change is written as the row is left
        QCOMPARE(stored(db(), QStringLiteral("NHID"), 1), QStringLiteral("text:H-3"));
        QVERIFY(list.text().isEmpty()); // Brown has no facility
        list.setCurrentRow(0);
        list.clearSelection();
        QVERIFY(!list.boundValue().isValid());
        const int before = changes(db());
        QVERIFY(ds->updateRecord());
        QCOMPARE(changes(db()), before);
        // The row source keeps its own current row while the list is read.
        QVERIFY(homes.moveLast());
        list.refill();
        QCOMPARE(homes.recordset()->value(QStringLiteral("Name")).toString(),
                 QStringLiteral("Wattle Court"));
    }

    // refill while the row source is in Edit mode leaves the list as it was and the edit open.
    // Once the edit is written, the list shows Zinnia at the first item.
    void listIsNotReadWhileItsRowSourceIsEdited() {
        DataSource homes(db(), QStringLiteral("SELECT * FROM Homes ORDER BY Name"));
        QVERIFY(homes.refresh());
        BoundListBox list;
        list.setRowSource(&homes);
        list.setListField(QStringLiteral("Name"));
        QVERIFY(homes.recordset()->edit());
        QVERIFY(homes.recordset()->setValue(QStringLiteral("Name"), QStringLiteral("Zinnia")));
        list.refill();
        // Reading would have moved the row source and dropped its edit.
        QCOMPARE(homes.recordset()->editMode(), db::EditMode::Edit);
        QCOMPARE(list.count(), 3);
        QVERIFY(homes.updateRecord());
        QCOMPARE(list.item(0)->text(), QStringLiteral("Zinnia"));
    }
};

// Creates the application object that the widgets need and runs every private slot, with init
// before and cleanup after each.
QTEST_MAIN(tst_Bound)
#include "tst_bound.moc"
