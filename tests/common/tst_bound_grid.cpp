// The grid model: rows of a data source in a QTableView, edited a row at a time.
#include "bound/BoundTextBox.h"
#include "bound/DataSource.h"
#include "bound/RecordsetModel.h"
#include "db/Recordset.h"
#include "tst_bound_fixture.h"

#include <QLineEdit>
#include <QTableView>
#include <memory>

using namespace bound;
using boundtest::changes;
using boundtest::stored;

// Each test runs against a fresh database file, a data source over People ordered by ID, and a
// grid model with five chosen columns. The tests check when the model writes a row, which signals
// it raises and in what order, and how it refuses edits, new rows and deletions.
class tst_BoundGrid : public QObject {
    Q_OBJECT

private:
    // Holds one database file per test for the whole run, so no test sees rows that another test
    // wrote.
    QTemporaryDir m_dir;
    // Numbers the files so each init creates a new name: g1.mdb, g2.mdb and so on.
    int m_files = 0;
    // The database, source and model are owned here, and cleanup destroys them in the reverse
    // order of creation.
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<DataSource> m_ds;
    std::unique_ptr<RecordsetModel> m_model;

    db::Database& db() { return *m_db; }
    RecordsetModel& model() { return *m_model; }
    // Finds a cell by field name through columnOf, so tests never depend on column positions;
    // showsRowsByTheStorageRules checks that the lookup ignores case ("dob" gives column 1).
    QModelIndex cell(int row, const QString& field) {
        return m_model->index(row, m_model->columnOf(field));
    }
    // The display text of a cell, for example "05/03/2004" for row 0's date under the DD/MM/YYYY
    // format set in init.
    QString shown(int row, const QString& field) {
        return m_model->data(cell(row, field)).toString();
    }

    // Signals of the model as a list of texts, in order.
    QStringList m_events;
    // Records the model's row signals into m_events so a test can compare their exact order. The
    // beforeUpdate handler leaves the cancel flag alone, so recording never refuses a write.
    // beforeDelete and beforeColUpdate are not recorded. Call this before the actions being
    // checked, because signals raised before the connection are missed.
    void record() {
        auto& m = *m_model;
        connect(&m, &RecordsetModel::beforeUpdate,
                [this](int r, bool*) { m_events << QStringLiteral("beforeUpdate %1").arg(r); });
        connect(&m, &RecordsetModel::afterUpdate,
                [this](int r) { m_events << QStringLiteral("afterUpdate %1").arg(r); });
        connect(&m, &RecordsetModel::afterInsert,
                [this](int r) { m_events << QStringLiteral("afterInsert %1").arg(r); });
        connect(&m, &RecordsetModel::newRowStarted,
                [this](int r) { m_events << QStringLiteral("newRowStarted %1").arg(r); });
        connect(&m, &RecordsetModel::afterDelete,
                [this](int r) { m_events << QStringLiteral("afterDelete %1").arg(r); });
    }

private slots:
    // Runs before each test: a new file with the three People rows, then the source, then the
    // model over it.
    void init() {
        m_db = std::make_unique<db::Database>();
        QVERIFY(boundtest::makeDatabase(*m_db,
                                        m_dir.filePath(QStringLiteral("g%1.mdb").arg(++m_files))));
        // Set before the model shows any date, so every test sees dates as day/month/year.
        setDateFormat(QStringLiteral("DD/MM/YYYY"));
        m_ds =
            std::make_unique<DataSource>(db(), QStringLiteral("SELECT * FROM People ORDER BY ID"));
        // The source is loaded before the model is built over it, so the model starts with its
        // rows.
        QVERIFY(m_ds->refresh());
        m_model = std::make_unique<RecordsetModel>(m_ds.get());
        // The field names are given in another case ("SURNAME") than the table uses, and the
        // header text is kept exactly as given, leading spaces included. This order fixes the
        // columns: Surname 0, DOB 1, Deceased 2, Visits 3, ID 4.
        QVERIFY(m_model->setColumns({{QStringLiteral("SURNAME"), QStringLiteral("     NAME")},
                                     {QStringLiteral("DOB"), QStringLiteral("BORN")},
                                     {QStringLiteral("Deceased"), QStringLiteral("Died")},
                                     {QStringLiteral("Visits"), QStringLiteral("Visits")},
                                     {QStringLiteral("ID"), QStringLiteral("ID")}}));
        // m_events is a member of the test object and outlives each model, so it is emptied here
        // for every test.
        m_events.clear();
    }

    // The model points at the source and the source at the database, so they are released in that
    // order.
    void cleanup() {
        m_model.reset();
        m_ds.reset();
        m_db.reset();
    }

    void showsRowsByTheStorageRules() {
        // Four rows are the three stored people plus the add-new row, whose vertical header is
        // "*".
        QCOMPARE(model().rowCount(), 4); // three rows and the add-new row
        QCOMPARE(model().columnCount(), 5);
        QCOMPARE(model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("     NAME"));
        QCOMPARE(model().headerData(3, Qt::Vertical).toString(), QStringLiteral("*"));
        QVERIFY(model().isAddNewRow(3));
        QCOMPARE(model().columnOf(QStringLiteral("dob")), 1);
        QCOMPARE(model().fieldOf(0), QStringLiteral("SURNAME"));
        QCOMPARE(shown(0, QStringLiteral("Surname")), QStringLiteral("Smith"));
        QCOMPARE(shown(0, QStringLiteral("DOB")), QStringLiteral("05/03/2004"));
        // Brown was inserted without a DOB, so the cell shows an empty string.
        QCOMPARE(shown(1, QStringLiteral("DOB")), QString());
        QCOMPARE(shown(0, QStringLiteral("Visits")), QStringLiteral("12"));
        // A YesNo column is a check box, without text.
        const QModelIndex died = cell(0, QStringLiteral("Deceased"));
        // A YesNo cell has no display value; its state comes only through CheckStateRole.
        QVERIFY(!model().data(died).isValid());
        QCOMPARE(model().data(died, Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model().data(cell(1, QStringLiteral("Deceased")), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        QVERIFY(model().flags(died) & Qt::ItemIsUserCheckable);
        // The check box is not text-editable. It is toggled through CheckStateRole instead, as
        // checkCellWritesABoolean does.
        QVERIFY(!(model().flags(died) & Qt::ItemIsEditable));
        QVERIFY(model().flags(cell(0, QStringLiteral("DOB"))) & Qt::ItemIsEditable);
        QCOMPARE(model().currentRow(), 0);
    }

    // A field the source lacks makes setColumns fail with error 3265, and the test expects the
    // first cell to give no data afterwards.
    void unknownColumnIsReported() {
        QVERIFY(!model().setColumns({{QStringLiteral("Nickname"), QStringLiteral("Nick")}}));
        QCOMPARE(model().lastError().number, 3265);
        QVERIFY(!model().data(model().index(0, 0)).isValid());
    }

    // Two ways a grid takes no edits: a source over a join, with the grid itself left writable,
    // and a plain table source with the grid set read-only.
    void readOnlySourcesAndGridsTakeNoEdits_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("join") << "SELECT People.Surname, Homes.Name FROM People INNER JOIN Homes "
                                 "ON People.NHID = Homes.NHID"
                              << false;
        QTest::newRow("read-only grid") << "SELECT * FROM People" << true;
    }

    void readOnlySourcesAndGridsTakeNoEdits() {
        QFETCH(QString, source);
        QFETCH(bool, readOnly);
        DataSource ds(db(), source);
        QVERIFY(ds.refresh());
        RecordsetModel grid(&ds);
        grid.setReadOnly(readOnly);
        // A grid that takes no edits has no add-new row, so its row count equals the recordset's
        // record count.
        QCOMPARE(grid.rowCount(), ds.recordset()->recordCount()); // no add-new row
        QVERIFY(!(grid.flags(grid.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!grid.setData(grid.index(0, 0), QStringLiteral("X")));
        QVERIFY(!grid.removeRows(0, 1));
        // Neither refused edit nor the refused delete reached the table, which still holds its
        // three rows.
        QCOMPARE(boundtest::rowCount(db()), 3);
    }

    // Edits are held in the model until the current row changes. Then both changed fields go out
    // in one write, which the change count shows as exactly 1.
    void rowIsWrittenWhenTheGridLeavesIt() {
        record();
        QVERIFY(model().setData(cell(1, QStringLiteral("Surname")), QStringLiteral("Browne")));
        // "1/2/1940" is read as day 1, month 2 under DD/MM/YYYY. It is shown as 01/02/1940 and
        // stored as the text 1940-02-01 00:00:00.
        QVERIFY(model().setData(cell(1, QStringLiteral("DOB")), QStringLiteral("1/2/1940")));
        QCOMPARE(model().pendingRow(), 1);
        QCOMPARE(model().currentRow(), 1);
        QCOMPARE(shown(1, QStringLiteral("DOB")), QStringLiteral("01/02/1940"));
        // Nothing stored while the row is being edited.
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 2), QStringLiteral("text:Brown"));
        // Baseline of sqlite3_total_changes, so the difference counts only the rows written by the
        // move.
        const int before = changes(db());
        QVERIFY(model().setCurrentRow(2));
        QCOMPARE(changes(db()) - before, 1);
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 2), QStringLiteral("text:Browne"));
        QCOMPARE(stored(db(), QStringLiteral("DOB"), 2),
                 QStringLiteral("text:1940-02-01 00:00:00"));
        QCOMPARE(m_events,
                 (QStringList{QStringLiteral("beforeUpdate 1"), QStringLiteral("afterUpdate 1")}));
        QCOMPARE(model().pendingRow(), -1);
        QCOMPARE(model().currentRow(), 2);
        // Moving the grid moves the data source too: grid row 2 is the person with ID 3.
        QCOMPARE(m_ds->recordset()->value(QStringLiteral("ID")).toInt(), 3);
    }

    void rowWriteRulesRunBeforeTheRowIsWritten() {
        // The window's "before update" sets fields of the row (as the drugs grid stamps its
        // bookkeeping columns), in the same write.
        connect(&model(), &RecordsetModel::beforeUpdate, [this](int, bool*) {
            // A value set on the recordset inside beforeUpdate goes into the same write, so the
            // change count is still 1 and the grid then shows 99.
            QVERIFY(m_ds->recordset()->setValue(QStringLiteral("Visits"), 99));
        });
        QVERIFY(model().setData(cell(0, QStringLiteral("Surname")), QStringLiteral("Smyth")));
        const int before = changes(db());
        QVERIFY(model().updateRow());
        QCOMPARE(changes(db()) - before, 1);
        QCOMPARE(stored(db(), QStringLiteral("Visits"), 1), QStringLiteral("integer:99"));
        QCOMPARE(shown(0, QStringLiteral("Visits")), QStringLiteral("99"));
    }

    // When beforeUpdate cancels, the model refuses to leave the row with error 3426 and keeps it
    // pending and current.
    void refusedRowWriteKeepsTheRowPending() {
        bool refuse = true;
        connect(&model(), &RecordsetModel::beforeUpdate,
                [&](int, bool* cancel) { *cancel = refuse; });
        QVERIFY(model().setData(cell(0, QStringLiteral("Surname")), QStringLiteral("Smyth")));
        QVERIFY(!model().setCurrentRow(1));
        QCOMPARE(model().lastError().number, 3426);
        QCOMPARE(model().pendingRow(), 0);
        QCOMPARE(model().currentRow(), 0);
        // Saving the window writes through the data source: the grid's rule still applies.
        QVERIFY(!m_ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), QStringLiteral("text:Smith"));
        refuse = false;
        QVERIFY(m_ds->updateRecord());
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), QStringLiteral("text:Smyth"));
        QCOMPARE(model().pendingRow(), -1);
    }

    // beforeColUpdate gets the old and proposed values. Setting cancel refuses the value, and
    // rewriting *value changes what is kept. Here "soon" is refused, and any other value is
    // uppercased when the old value is not Null (Smith is not Null, so "smyth" becomes SMYTH).
    void cellRulesCanRewriteOrRefuseAValue() {
        // As the START and STOP rules do: rewrite a typed value, or keep the previous one.
        connect(&model(), &RecordsetModel::beforeColUpdate,
                [](int, int, const QVariant& old, QVariant* value, bool* cancel) {
                    if (value->toString() == QLatin1String("soon"))
                        *cancel = true;
                    else if (!old.isNull())
                        *value = value->toString().toUpper();
                });
        QVERIFY(!model().setData(cell(0, QStringLiteral("Surname")), QStringLiteral("soon")));
        // A refused first value leaves nothing changed, so no row becomes pending.
        QCOMPARE(model().pendingRow(), -1);
        QVERIFY(model().setData(cell(0, QStringLiteral("Surname")), QStringLiteral("smyth")));
        QCOMPARE(shown(0, QStringLiteral("Surname")), QStringLiteral("SMYTH"));
    }

    // Expected error numbers: 3163 for text longer than the field (Surname is Text(10) and
    // "Smithsonian" has 11 letters), and 3421 for text that is no valid date (there is no 31
    // February) or no number.
    void refusedCellValuesAreReported_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("number");
        QTest::newRow("too long") << "Surname"
                                  << "Smithsonian" << 3163;
        QTest::newRow("not a date") << "DOB"
                                    << "31/02/2004" << 3421;
        QTest::newRow("not a number") << "Visits"
                                      << "many" << 3421;
    }

    void refusedCellValuesAreReported() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(int, number);
        // Each refused value raises errorOccurred exactly once and leaves the shown value as it
        // was.
        QSignalSpy errors(&model(), &RecordsetModel::errorOccurred);
        const QString before = shown(0, field);
        QVERIFY(!model().setData(cell(0, field), typed));
        QCOMPARE(model().lastError().number, number);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(shown(0, field), before);
        // Nothing was changed in the row, so leaving it writes nothing.
        const int writes = changes(db());
        // A refused value marks nothing as changed, so leaving the row adds no changes.
        QVERIFY(model().setCurrentRow(1));
        QCOMPARE(changes(db()), writes);
    }

    void checkCellWritesABoolean() {
        // Checking the box through CheckStateRole stores the YesNo value as integer -1, and the
        // cell then reads back as checked.
        QVERIFY(
            model().setData(cell(1, QStringLiteral("Deceased")), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model().updateRow());
        QCOMPARE(stored(db(), QStringLiteral("Deceased"), 2), QStringLiteral("integer:-1"));
        QCOMPARE(model().data(cell(1, QStringLiteral("Deceased")), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
    }

    // cancelRow shows the stored values again, ends the recordset's edit (EditMode::None) and
    // drops the pending row, so moving away writes nothing.
    void cancelledRowShowsItsStoredValuesAgain() {
        QVERIFY(model().setData(cell(0, QStringLiteral("Surname")), QStringLiteral("Smyth")));
        model().cancelRow();
        QCOMPARE(shown(0, QStringLiteral("Surname")), QStringLiteral("Smith"));
        QCOMPARE(model().pendingRow(), -1);
        QCOMPARE(m_ds->recordset()->editMode(), db::EditMode::None);
        QVERIFY(model().setCurrentRow(1));
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), QStringLiteral("text:Smith"));
    }

    // ---- New rows -----------------------------------------------------------------------------

    void typingIntoTheAddNewRowAddsARow() {
        // Typing into the add-new row raises newRowStarted first. Its handler fills the required
        // ID before anything is written.
        record();
        // The window's new-row defaults, as the tests grid sets the review of a new row.
        connect(&model(), &RecordsetModel::newRowStarted,
                [this](int) { QVERIFY(m_ds->recordset()->setValue(QStringLiteral("ID"), 10)); });
        QVERIFY(model().setData(cell(3, QStringLiteral("Surname")), QStringLiteral("White")));
        // The started row becomes row 3 and a new add-new row appears at 4, but the table keeps 3
        // rows until the grid leaves row 3.
        QCOMPARE(model().rowCount(), 5); // the new row and a fresh add-new row under it
        QVERIFY(model().isAddNewRow(4));
        QVERIFY(!model().isAddNewRow(3));
        QCOMPARE(model().pendingRow(), 3);
        QCOMPARE(shown(3, QStringLiteral("ID")), QStringLiteral("10"));
        QCOMPARE(model().data(cell(3, QStringLiteral("Deceased")), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));
        QCOMPARE(boundtest::rowCount(db()), 3);
        // Leaving it for the add-new row writes it.
        QVERIFY(model().setCurrentRow(4));
        QCOMPARE(boundtest::rowCount(db()), 4);
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 10), QStringLiteral("text:White"));
        QCOMPARE(model().rowCount(), 5);
        // Once written, row 3 has a valid bookmark, and the signals run newRowStarted,
        // beforeUpdate, afterUpdate, afterInsert, all for row 3.
        QVERIFY(model().bookmarkAt(3).isValid());
        QCOMPARE(model().pendingRow(), -1);
        QCOMPARE(m_events,
                 (QStringList{QStringLiteral("newRowStarted 3"), QStringLiteral("beforeUpdate 3"),
                              QStringLiteral("afterUpdate 3"), QStringLiteral("afterInsert 3")}));
        // The written row is the source's current row.
        QCOMPARE(m_ds->recordset()->value(QStringLiteral("ID")).toInt(), 10);
    }

    // The first typed value is refused ("Whitehouse-Jones" is longer than Text(10)). The row is
    // started and pending, with its ID set by the handler, but nothing typed was kept. Leaving it
    // writes nothing and puts the add-new row back at 3.
    void untouchedNewRowIsDropped() {
        connect(&model(), &RecordsetModel::newRowStarted,
                [this](int) { QVERIFY(m_ds->recordset()->setValue(QStringLiteral("ID"), 10)); });
        // The first value typed is refused: the row was started but holds nothing typed.
        QVERIFY(!model().setData(cell(3, QStringLiteral("Surname")),
                                 QStringLiteral("Whitehouse-Jones")));
        QCOMPARE(model().pendingRow(), 3);
        const int before = changes(db());
        QVERIFY(model().setCurrentRow(0));
        QCOMPARE(changes(db()), before);
        QCOMPARE(model().rowCount(), 4);
        QVERIFY(model().isAddNewRow(3));
        QCOMPARE(model().pendingRow(), -1);
    }

    // No handler fills ID here. ID is the not-null primary key, so the write fails, sets lastError
    // and leaves row 3 pending. After ID 11 is typed the same row writes.
    void newRowThatCannotBeWrittenStays() {
        // No ID: the key is required.
        QVERIFY(model().setData(cell(3, QStringLiteral("Surname")), QStringLiteral("White")));
        QVERIFY(!model().updateRow());
        QVERIFY(model().lastError().isSet());
        QCOMPARE(model().pendingRow(), 3);
        QVERIFY(model().setData(cell(3, QStringLiteral("ID")), QStringLiteral("11")));
        QVERIFY(model().updateRow());
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 11), QStringLiteral("text:White"));
        // After the write nothing is pending, so cancelRow keeps the row: 4 people plus the
        // add-new row make 5.
        model().cancelRow(); // nothing pending: nothing happens
        QCOMPARE(model().rowCount(), 5);
    }

    // Cancelling a started new row removes it from the grid, writes nothing and ends the
    // recordset's edit.
    void escapeDropsANewRow() {
        QVERIFY(model().setData(cell(3, QStringLiteral("Surname")), QStringLiteral("White")));
        model().cancelRow();
        QCOMPARE(model().rowCount(), 4);
        QVERIFY(model().isAddNewRow(3));
        QCOMPARE(boundtest::rowCount(db()), 3);
        QCOMPARE(m_ds->recordset()->editMode(), db::EditMode::None);
    }

    // ---- Deleting -----------------------------------------------------------------------------

    void deletionCanBeRefused_data() {
        QTest::addColumn<bool>("refuse");
        QTest::newRow("refused") << true;
        QTest::newRow("accepted") << false;
    }

    // beforeDelete gets the grid row (1, Brown). If it cancels, removeRows fails and everything
    // stays. If not, Brown is deleted, Green moves up to row 1, and afterDelete 1 is the only
    // recorded signal.
    void deletionCanBeRefused() {
        QFETCH(bool, refuse);
        record();
        connect(&model(), &RecordsetModel::beforeDelete, [&](int row, bool* cancel) {
            QCOMPARE(row, 1);
            *cancel = refuse;
        });
        QCOMPARE(model().removeRows(1, 1), !refuse);
        QCOMPARE(boundtest::rowCount(db()), refuse ? 3 : 2);
        QCOMPARE(model().rowCount(), refuse ? 4 : 3);
        QCOMPARE(shown(1, QStringLiteral("Surname")),
                 refuse ? QStringLiteral("Brown") : QStringLiteral("Green"));
        QCOMPARE(m_events, refuse ? QStringList() : QStringList{QStringLiteral("afterDelete 1")});
    }

    // Deleting the row being edited drops its pending edit instead of writing it, so Brown becomes
    // row 0.
    void deletingAnEditedRowDropsItsEdit() {
        QVERIFY(model().setData(cell(0, QStringLiteral("Surname")), QStringLiteral("Smyth")));
        QVERIFY(model().removeRows(0, 1));
        QCOMPARE(boundtest::rowCount(db()), 2);
        QCOMPARE(shown(0, QStringLiteral("Surname")), QStringLiteral("Brown"));
        QCOMPARE(model().pendingRow(), -1);
    }

    // ---- Together with the data source, its controls and a view -------------------------------

    void gridAndBoundControlsShareTheCurrentRow() {
        // A bound line edit on the same data source, so it shows the source's current row beside
        // the grid.
        BoundLineEdit surname;
        surname.setDataField(QStringLiteral("Surname"));
        surname.setDataSource(m_ds.get());
        QTableView view;
        // After bindView the view's current index and the model's current row follow each other
        // both ways: choosing row 2 shows Green in the control.
        model().bindView(&view);
        view.show();
        view.setCurrentIndex(cell(2, QStringLiteral("Visits")));
        QCOMPARE(surname.text(), QStringLiteral("Green"));
        // Moving the source moves the grid.
        QVERIFY(m_ds->moveFirst());
        QCOMPARE(view.currentIndex().row(), 0);
        // A control's change is written as the grid leaves the row, and shows in the grid.
        surname.setText(QStringLiteral("Smyth"));
        view.setCurrentIndex(cell(1, QStringLiteral("Visits")));
        QCOMPARE(stored(db(), QStringLiteral("Surname"), 1), QStringLiteral("text:Smyth"));
        QCOMPARE(shown(0, QStringLiteral("Surname")), QStringLiteral("Smyth"));
        QCOMPARE(surname.text(), QStringLiteral("Brown"));
        // A row added through the source appears in the grid.
        QVERIFY(m_ds->addNew());
        QVERIFY(m_ds->recordset()->setValue(QStringLiteral("ID"), 20));
        surname.setText(QStringLiteral("Grey"));
        QVERIFY(m_ds->updateRecord());
        QCOMPARE(model().rowCount(), 5);
        QCOMPARE(shown(3, QStringLiteral("Surname")), QStringLiteral("Grey"));
        QCOMPARE(view.currentIndex().row(), 3);
    }

    void viewIsPutBackWhenTheRowCannotBeLeft() {
        // Every row write is refused, so the view's move to row 2 is undone. QTRY_COMPARE waits
        // because the view is put back after the move was requested, and the source stays on ID 2.
        connect(&model(), &RecordsetModel::beforeUpdate, [](int, bool* cancel) { *cancel = true; });
        QTableView view;
        model().bindView(&view);
        view.show();
        view.setCurrentIndex(cell(1, QStringLiteral("Surname")));
        QVERIFY(model().setData(cell(1, QStringLiteral("Surname")), QStringLiteral("Browne")));
        view.setCurrentIndex(cell(2, QStringLiteral("Surname")));
        QTRY_COMPARE(view.currentIndex().row(), 1);
        QCOMPARE(model().pendingRow(), 1);
        QCOMPARE(m_ds->recordset()->value(QStringLiteral("ID")).toInt(), 2);
    }

    void typingThroughTheViewEditsTheRow() {
        QTableView view;
        model().bindView(&view);
        view.show();
        // The window must be active before key clicks reach the editor, which the delegate creates
        // as a QLineEdit in the viewport.
        view.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        const QModelIndex where = cell(2, QStringLiteral("Visits"));
        view.setCurrentIndex(where);
        view.edit(where);
        auto* editor = view.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        // Green's Visits is Null, so the editor opens empty.
        QCOMPARE(editor->text(), QString()); // a Null number
        QTest::keyClicks(editor, QStringLiteral("7"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits once the key was handled.
        QTRY_COMPARE(shown(2, QStringLiteral("Visits")), QStringLiteral("7"));
        QCOMPARE(model().pendingRow(), 2);
        // Key_Up moves the view to row 1. Leaving row 2 writes Visits 7 for ID 3.
        QTest::keyClick(&view, Qt::Key_Up);
        QCOMPARE(view.currentIndex().row(), 1);
        QCOMPARE(stored(db(), QStringLiteral("Visits"), 3), QStringLiteral("integer:7"));
    }

    // A second connection to the same file adds a row. refresh rereads it, resets the model once,
    // and the grid shows 4 people plus the add-new row.
    void refreshShowsOtherConnectionsRows() {
        db::Database other;
        QVERIFY(other.open(db().path()));
        QVERIFY(other.execute(QStringLiteral("INSERT INTO People (ID, Surname, Deceased) "
                                             "VALUES (4, 'White', True)")));
        QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
        QVERIFY(m_ds->refresh());
        QCOMPARE(reset.count(), 1);
        QCOMPARE(model().rowCount(), 5);
        QCOMPARE(shown(3, QStringLiteral("Surname")), QStringLiteral("White"));
    }

    // The model can also sit on a db::Recordset the test opened itself. Without setColumns it
    // shows the recordset's two fields. Only Brown and Green have Null Visits, so the 3 rows
    // include the add-new row, and cell (1, 1) is Green's Visits, stored under ID 3.
    void gridOverARecordsetTheCallerOpened() {
        db::Recordset rs(db());
        QVERIFY(rs.open(QStringLiteral("SELECT Surname, Visits FROM People WHERE Visits Is Null "
                                       "ORDER BY Surname")));
        RecordsetModel grid(&rs);
        QCOMPARE(grid.columnCount(), 2);
        QCOMPARE(grid.rowCount(), 3);
        QCOMPARE(grid.data(grid.index(0, 0)).toString(), QStringLiteral("Brown"));
        QVERIFY(grid.setData(grid.index(1, 1), QStringLiteral("3")));
        QVERIFY(grid.updateRow());
        QCOMPARE(stored(db(), QStringLiteral("Visits"), 3), QStringLiteral("integer:3"));
        // The write goes through the caller's recordset and leaves it open.
        QVERIFY(rs.isOpen());
    }
};

// QTEST_MAIN supplies main with an application object, which the view and line edit tests need.
QTEST_MAIN(tst_BoundGrid)
#include "tst_bound_grid.moc"
