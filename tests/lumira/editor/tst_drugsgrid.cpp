// The medication grid of the review editor driven through its widgets: typing drugs with the
// date rules, defaults and lookups, saving and reopening; deleting with the intervention lists;
// Move Row and Re-sort; the purpose window and the sort-order window.
#include "../../support/Clipping.h"
#include "../../support/ModalWindow.h"
#include "EditorFixture.h"
#include "editor/drugs/DrugsGrid.h"
#include "editor/drugs/frmPurpose.h"
#include "editor/drugs/usrSortOrder.h"
#include "editor/frmPMP.h"

#include "bound/RecordsetModel.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/FormLinks.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
#include "store/ReviewSchema.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace lumira;
using lumira::drugs::DrugsGrid;

namespace {
// Nursing home ID used by the Nursing_Home row inserted in init and by every Patient_Details row
// that createReview writes, so both reviews belong to the same home.
const QString kNH = QStringLiteral("11111111-2222-3333-4444-555555555555");
// kReview is the review each grid test opens. kOther is a second review: it holds rows that must
// be left alone (reSort, purposeWindow), or it is shown first by openOtherReviewFirst so the
// editor carries state over from another review.
const QString kReview = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");
const QString kOther = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000002");

using MainWindowProbe = editorfixture::QuietMainWindow;

} // namespace

// Each slot runs against a fresh reviews database in a temporary folder and a newly built editor,
// both made by init and torn down by cleanup. The helpers below drive the grid the way a user
// does, with focus, F2, typing and Return, and then compare what the model shows with what the
// database holds.
class TestDrugsGrid : public QObject {
    Q_OBJECT

private:
    // Owns the temporary folder holding the database file; init replaces it, so each test starts
    // from an empty file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The editor under test. init and reopen rebuild it, and cleanup destroys it before the
    // databases it reads are closed.
    std::unique_ptr<frmPMP> m_pmp;
    // Registered as the main window link in init; sortButtonOpensTheMedicationsTab reads which
    // options tab it was asked to show.
    MainWindowProbe m_main;
    // Fixed time returned by the clock installed in init, so saved ModDate and LstModDate can be
    // compared exactly; with DD/MM/YYYY it is 10:30 on 05/03/2024.
    const QDateTime m_now{QDate(2024, 3, 5), QTime(10, 30)};
    QStringList m_lookups; // what the dictionaries were asked
    // Names handed to the purpose-window hook, in call order. When m_purposeAnswer is empty the
    // hook reports a cancel and leaves the purpose untouched.
    QStringList m_purposeCalls;
    QString m_purposeAnswer;

    DrugsGrid* grid() { return m_pmp->drugsGrid(); }
    QTableView* view() { return grid()->dbgDrugs; }
    bound::RecordsetModel* model() { return grid()->model(); }
    // Tests address cells by field name through the model's column lookup, so column order and
    // hidden columns do not affect them.
    int col(const char* field) { return model()->columnOf(QLatin1String(field)); }

    // Writes the review's Patient_Details row. LstModDate is set to 09:00 on the test day, so a
    // save that stamps m_now (10:30) is visible; WorkflowComplete starts at 0.
    void createReview(const QString& id) {
        db::Database& d = ReviewsDb();
        QVERIFY2(d.execute(QStringLiteral(
                               "INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, "
                               "Gender, FstRevDate, LstRevDate, IVRDate, LstModDate, "
                               "WorkflowRequired, WorkflowComplete, WorkflowManual, Sent, "
                               "Deceased) VALUES (?, ?, 'Smith', 'Ann', #1 Feb 1930#, 'F', ?, ?, "
                               "?, ?, 251663167, 0, 201326592, ?, False)"),
                           {id, kNH, m_now.date(), m_now.date(), m_now.date(),
                            QDateTime(m_now.date(), QTime(9, 0)), QDate(1899, 12, 31)}),
                 qPrintable(d.lastError().text));
        // Adds the other rows the editor reads for a review. deleteCleansInterventionLists relies
        // on the Intervention_Record_Form row being among them.
        QVERIFY2(editorfixture::addReviewRows(d, id, m_now.date()), qPrintable(d.lastError().text));
    }

    // Inserts a stored drug whose STRENGTH is always '1 daily', which escapeDropsTheRow expects
    // back after Escape. A null purpose or invalid modDate is stored as NULL. DrugLookup is the
    // first word in lower case, so "Aspirin 300mg" gets "aspirin", the key that links it to
    // "Aspirin 100mg" in the purpose window.
    void addDrug(const QString& id, const QString& name, int seqAdd, double seqDisplay,
                 const QString& purpose = QString(), const QDateTime& modDate = QDateTime()) {
        QVERIFY2(ReviewsDb().execute(
                     QStringLiteral("INSERT INTO drugs (NAME, STRENGTH, SeqAdd, SeqDisplay, "
                                    "ReviewID, PURPOSE, ModDate, DrugLookup) "
                                    "VALUES (?, '1 daily', ?, ?, ?, ?, ?, ?)"),
                     {name, seqAdd, seqDisplay, id, purpose.isNull() ? QVariant() : purpose,
                      modDate.isValid() ? QVariant(modDate) : QVariant(),
                      name.section(QLatin1Char(' '), 0, 0).toLower()}),
                 qPrintable(ReviewsDb().lastError().text));
    }

    // Points the application state at kReview, shows the editor, and waits for activation and grid
    // focus; the key clicks that follow go to the focused widget.
    void open() {
        state().CurrentReviewID = kReview;
        state().CurrentNHID = kNH;
        state().NewReview = false;
        m_pmp->ShowPMP();
        QVERIFY(QTest::qWaitForWindowActive(m_pmp.get()));
        view()->setFocus();
        QTRY_VERIFY(view()->hasFocus());
    }

    // The editor shows another review and is left, then opens this one, as the program does.
    void openOtherReviewFirst() {
        // Shows kOther, saves it and leaves through the fixture to a throwaway main window. open()
        // then shows kReview in the same editor object, so whatever the editor kept from the first
        // review is still there.
        state().CurrentReviewID = kOther;
        state().CurrentNHID = kNH;
        state().NewReview = false;
        m_pmp->ShowPMP();
        QVERIFY(QTest::qWaitForWindowActive(m_pmp.get()));
        QVERIFY(m_pmp->WriteDatabase());
        QWidget mainWindow;
        QVERIFY(editorfixture::leaveForMainWindow(*m_pmp, mainWindow));
        open();
    }

    // Destroys the editor and builds a new one, so the values read back can only come from the
    // database.
    void reopen() {
        m_pmp.reset();
        m_pmp = std::make_unique<frmPMP>();
        open();
    }

    // The editor window active and the grid focused (other windows of earlier tests may have
    // taken the activation).
    bool focusGrid() {
        // Earlier tests may have left another window active; without activation, setFocus would
        // not give the view real focus.
        if (!m_pmp->isActiveWindow()) {
            m_pmp->activateWindow();
            if (!QTest::qWaitForWindowActive(m_pmp.get()))
                return false;
        }
        view()->setFocus();
        return QTest::qWaitFor([this] { return view()->hasFocus(); });
    }

    // Opens the cell editor with F2 and waits up to 5 s for it. The editor is taken either as the
    // focus widget once it has it, or as a visible child named txtDrugCell, which is then focused.
    // Returns null if the grid cannot be focused or no editor appears in time.
    QLineEdit* startEditing(int row, int column) {
        if (!focusGrid())
            return nullptr;
        view()->setCurrentIndex(model()->index(row, column));
        QTest::keyClick(view(), Qt::Key_F2);
        // The editor takes the focus once the view has settled.
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            if (auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
                return e;
            for (auto* e : view()->findChildren<QLineEdit*>(QStringLiteral("txtDrugCell")))
                if (e->isVisible()) {
                    e->setFocus();
                    return e;
                }
            QTest::qWait(10);
        }
        return nullptr;
    }

    // Types a cell's text and presses Enter, as the user does.
    void typeCell(int row, int column, const QString& text) {
        QLineEdit* e = startEditing(row, column);
        QVERIFY2(e, "no cell editor");
        // Selects the old text so the typed text replaces it; an empty text clears the cell with
        // Delete instead.
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Return);
        // Two passes let work queued by the commit run, including work queued during the first
        // pass, before callers assert on the cell or the cursor.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QString cell(int row, const char* field) {
        return model()->index(row, col(field)).data().toString();
    }

    // Reads one value straight from the database, bypassing the model, to tell what has been
    // written from what is only shown.
    QVariant stored(const QString& sql, const QVariantList& params = {}) {
        return ReviewsDb().scalar(sql, params);
    }

private slots:
    // The state is reset first so no earlier test leaks into this one. DD/MM/YYYY is what makes
    // typed dates display as "03/04/2003". The database, system parameters and report sections are
    // ready before the editor is built at the end.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        state() = AppState();
        state().ProgramDir = m_dir->path();
        state().DateFormat = QStringLiteral("DD/MM/YYYY");
        // Every stamp the code takes from sys::Clock becomes m_now.
        sys::setClock([this] { return m_now; });
        const QString path = m_dir->filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        QVERIFY(ReviewsDb().open(path));
        QVERIFY(OpenSystemParameters());
        QVERIFY(LoadReportSections());
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, 'Rosewood')"), {kNH}));
        createReview(kReview);
        SetMainWindowLink(&m_main);
        m_lookups.clear();
        m_purposeCalls.clear();
        m_purposeAnswer.clear();
        // The dictionary hook records each text it is asked for. In the drugs dictionary only
        // "asp" picks a name; the doctors dictionary always picks the same name. Any other request
        // returns false, meaning nothing was picked.
        DrugsGrid::setLookup([this](DrugsGrid::Dictionary which, const QString& text, int, int,
                                    QWidget*, QString* picked) {
            m_lookups << text;
            if (which == DrugsGrid::Dictionary::Drugs && text == QLatin1String("asp"))
                *picked = QStringLiteral("Aspirin 100mg tablets");
            else if (which == DrugsGrid::Dictionary::Doctors)
                *picked = QStringLiteral("Dr Blue");
            else
                return false;
            return true;
        });
        // Replaces the purpose window: it records the drug name and either cancels or supplies
        // m_purposeAnswer.
        DrugsGrid::setPurposeWindow([this](QWidget*, QString& name, QString& purpose) {
            m_purposeCalls << name;
            if (m_purposeAnswer.isEmpty())
                return false;
            purpose = m_purposeAnswer;
            return true;
        });
        m_pmp = std::make_unique<frmPMP>();
    }

    // Teardown runs in reverse: editor first, then the hooks and the main window link it used,
    // then the databases, clock and state.
    void cleanup() {
        m_pmp.reset();
        DrugsGrid::setLookup({});
        DrugsGrid::setPurposeWindow({});
        SetMainWindowLink(nullptr);
        SystemParameters().close();
        ReviewsDb().close();
        sys::setClock({});
        state() = AppState();
    }

    void layoutAndHeadings() {
        open();
        // The grid sits two widget levels below the fraDrugs group box; this pins that nesting.
        QCOMPARE(view()->parentWidget()->parentWidget()->objectName(), QStringLiteral("fraDrugs"));
        QStringList shown;
        // Only visible columns are collected; the NAME heading carries its leading spaces as
        // displayed.
        for (int c = 0; c < model()->columnCount(); ++c)
            if (!view()->isColumnHidden(c))
                shown << model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, (QStringList{"            NAME", "DIRECTIONS", "START", "STOP",
                                     "PRESCRIBER", "PURPOSE", "COMMENTS", "IRF#"}));
        QCOMPARE(grid()->chkChangeOrder->text(), QStringLiteral("Move Row"));
        QVERIFY(grid()->chkChangeOrder->isCheckable());
        QCOMPARE(grid()->cmdDrugReSort->text(), QStringLiteral("Re-sort"));
        QCOMPARE(grid()->cmdDrugReSortOptions->text(), QStringLiteral("..."));
        // The header starts bold after open; leavingTheGridWritesTheRow checks that leaving the
        // grid removes the bold.
        QVERIFY(view()->horizontalHeader()->font().bold());
    }

    // The whole list typed in, saved through the editor and read back in a fresh editor.
    void typeSaveReopen() {
        // Records message boxes instead of showing them, so the test can check their count, title,
        // icon and text.
        ui::ScriptedMessageBoxes boxes;
        m_purposeAnswer = QStringLiteral("heart");
        open();
        // Row 1: the name from the drugs dictionary (F4 in the cell editor), then the cursor
        // moves on by itself after each cell.
        QLineEdit* e = startEditing(0, col("NAME"));
        QVERIFY(e);
        QTest::keyClicks(e, QStringLiteral("asp"));
        // F4 inside the cell editor sends the typed "asp" to the drugs dictionary, and the picked
        // name replaces it in the cell.
        QTest::keyClick(e, Qt::Key_F4);
        QCOMPARE(m_lookups, QStringList{"asp"});
        QCOMPARE(cell(0, "NAME"), QStringLiteral("Aspirin 100mg tablets"));
        typeCell(0, col("STRENGTH"), QStringLiteral("1 mane"));
        // Committing STRENGTH moves the cursor on to START without another key.
        QTRY_COMPARE(view()->currentIndex().column(), col("START"));
        // "after" is stored as "post" and the date is reformatted: 3/4/2003 becomes "03/04/2003"
        // in DD/MM/YYYY.
        typeCell(0, col("START"), QStringLiteral("after 3/4/2003"));
        QCOMPARE(cell(0, "START"), QStringLiteral("post 03/04/2003"));
        // A two-digit year is expanded: "1/1/04" becomes "01/01/2004".
        typeCell(0, col("STOP"), QStringLiteral("1/1/04"));
        QCOMPARE(cell(0, "STOP"), QStringLiteral("01/01/2004"));
        // Alt+Down in PRESCRIBER asks the doctors dictionary.
        view()->setCurrentIndex(model()->index(0, col("PRESCRIBER")));
        // Alt+Down goes to the view itself, not a cell editor, and asks the doctors dictionary.
        QTest::keyClick(view(), Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(cell(0, "PRESCRIBER"), QStringLiteral("Dr Blue"));
        // Entering PURPOSE of the new row opens the purpose window (LookupPurpose is set).
        view()->setCurrentIndex(model()->index(0, col("PURPOSE")));
        // Only moving the cursor into PURPOSE of the new row calls the purpose hook, with the
        // row's name; the hook answers "heart".
        QTRY_COMPARE(m_purposeCalls, QStringList{"Aspirin 100mg tablets"});
        QCOMPARE(cell(0, "PURPOSE"), QStringLiteral("heart"));
        typeCell(0, col("COMMENTS"), QStringLiteral("with food"));
        QVERIFY(boxes.shown().isEmpty());

        // Row 2 starts with START and PRESCRIBER of the row above; a refused STOP.
        typeCell(1, col("NAME"), QStringLiteral("Paracetamol 500mg tablets"));
        QCOMPARE(stored(QStringLiteral("SELECT Count(*) FROM drugs")).toInt(), 1);
        QCOMPARE(cell(1, "START"), QStringLiteral("post 03/04/2003"));
        QCOMPARE(cell(1, "PRESCRIBER"), QStringLiteral("Dr Blue"));
        // "soon" is not a date: one warning is shown and the cell is emptied rather than kept.
        typeCell(1, col("STOP"), QStringLiteral("soon"));
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("\"soon\" is not a date value.\nSTOP date will be reset to "
                                "\"\"\n\nEnter a valid date for START or STOP.\nYou may also "
                                "enter \"pre\" or \"post\" followed by a valid date, or \" ' ' "
                                "\" to copy the row above."));
        QCOMPARE(cell(1, "STOP"), QString());
        // "prior to" is stored as "pre", the counterpart of "after" becoming "post".
        typeCell(1, col("STOP"), QStringLiteral("prior to 1/1/2004"));
        QCOMPARE(cell(1, "STOP"), QStringLiteral("pre 01/01/2004"));

        // Row 3: a ditto mark copies the STOP above.
        typeCell(2, col("NAME"), QStringLiteral("Metformin 500mg"));
        // The ditto mark copies the STOP of row 2 above, "pre 01/01/2004".
        typeCell(2, col("STOP"), QStringLiteral("''"));
        QCOMPARE(cell(2, "STOP"), QStringLiteral("pre 01/01/2004"));
        // "since" is accepted like "after" (it reads back as "post 05/06/2001"), so the warning
        // count stays at 1.
        typeCell(2, col("START"), QStringLiteral("since 5/6/2001"));
        QCOMPARE(boxes.shown().size(), 1);

        // Saving gives the three rows SeqAdd 1..3 in entry order, an equal SeqDisplay, the
        // review's ID, the clock's time as ModDate and a filled DrugLookup.
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored(QStringLiteral("SELECT Count(*) FROM drugs WHERE ReviewID = ?"), {kReview})
                     .toInt(),
                 3);
        db::Recordset rs(ReviewsDb());
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM drugs ORDER BY SeqAdd"),
                        db::RecordsetType::Snapshot));
        for (int n = 1; n <= 3; ++n, rs.moveNext()) {
            QCOMPARE(rs.value(QStringLiteral("SeqAdd")).toInt(), n);
            QCOMPARE(rs.value(QStringLiteral("SeqDisplay")).toDouble(), double(n));
            QCOMPARE(rs.value(QStringLiteral("ReviewID")).toString(), kReview);
            QCOMPARE(rs.value(QStringLiteral("ModDate")).toDateTime(), m_now);
            QVERIFY(!rs.value(QStringLiteral("DrugLookup")).toString().isEmpty());
        }
        // Only bit 32 is compared, so the other workflow bits do not matter here.
        QCOMPARE(stored(QStringLiteral("SELECT WorkflowComplete FROM Patient_Details")).toInt() &
                     32,
                 32);
        QCOMPARE(stored(QStringLiteral("SELECT LstModDate FROM Patient_Details")).toDateTime(),
                 m_now);
        // highestDrugNumber tracks the largest SeqAdd handed out, 3 after three rows; it is
        // checked again after reopen.
        QCOMPARE(m_pmp->highestDrugNumber(), 3);

        // Screenshot of the medication group filled in.
        m_pmp->findChild<QGroupBox*>(QStringLiteral("fraDrugs"))
            ->grab()
            .save(QDir::temp().filePath(QStringLiteral("lumira-drugs-grid.png")));

        // In the fresh editor, row 2 has no PURPOSE because the cursor never entered its PURPOSE
        // cell. Row 3 got START and PRESCRIBER from row 2, and row 2 got them from row 1.
        reopen();
        QCOMPARE(storedRows(), 3);
        const QStringList expected[] = {
            {"Aspirin 100mg tablets", "1 mane", "post 03/04/2003", "01/01/2004", "Dr Blue", "heart",
             "with food", "1"},
            {"Paracetamol 500mg tablets", "", "post 03/04/2003", "pre 01/01/2004", "Dr Blue", "",
             "", "2"},
            {"Metformin 500mg", "", "post 05/06/2001", "pre 01/01/2004", "Dr Blue", "", "", "3"}};
        for (int r = 0; r < 3; ++r) {
            QStringList got;
            for (const char* f : {"NAME", "STRENGTH", "START", "STOP", "PRESCRIBER", "PURPOSE",
                                  "COMMENTS", "SeqAdd"})
                got << cell(r, f);
            QCOMPARE(got, expected[r]);
        }
        QCOMPARE(m_pmp->highestDrugNumber(), 3);
    }

    // Counts the stored rows only, not the new-row line, so loops over it stop before that line.
    int storedRows() { return grid()->storedRowCount(); }

    // The top row has no row above, so a ditto mark there gets the same not-a-date warning and
    // leaves STOP empty.
    void dittoInTopRowIsRefused() {
        ui::ScriptedMessageBoxes boxes;
        addDrug(kReview, QStringLiteral("Aspirin"), 1, 1);
        open();
        typeCell(0, col("STOP"), QStringLiteral("''"));
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(boxes.last().text.startsWith(QStringLiteral("\"''\" is not a date value.")));
        QCOMPARE(cell(0, "STOP"), QString());
    }

    // After the warning for a date that is none (shown by the real message box, which takes
    // the focus), the user is back in that cell with the row as it was, and the page stays
    // where it was; the row is written once a date is given and the row is left.
    void invalidDateKeepsTheUserOnTheRow_data() {
        QTest::addColumn<bool>("newRow");
        QTest::addColumn<QString>("field");
        QTest::newRow("STOP of a new row") << true << "STOP";
        QTest::newRow("START of a stored row") << false << "START";
    }

    // One case edits a new row, the other a stored one. Either way the count stays at 1 before the
    // bad date: the new row is not written yet, and the stored Aspirin is the only row.
    void invalidDateKeepsTheUserOnTheRow() {
        QFETCH(bool, newRow);
        QFETCH(QString, field);
        createReview(kOther);
        addDrug(kReview, QStringLiteral("Aspirin"), 1, 1);
        openOtherReviewFirst();
        const int row = newRow ? 1 : 0;
        const int column = model()->columnOf(field);
        if (newRow)
            typeCell(row, col("NAME"), QStringLiteral("Paracetamol 500mg tablets"));
        typeCell(row, col("STRENGTH"), QStringLiteral("2 daily"));
        QCOMPARE(stored(QStringLiteral("SELECT Count(*) FROM drugs WHERE ReviewID = ?"), {kReview})
                     .toInt(),
                 1);
        // The page scrolled down to the grid, as the user has it.
        m_pmp->vscPMP->setValue(m_pmp->PageExtent(view()).first);
        const int page = m_pmp->vscPMP->value();
        QVERIFY(page > 0);

        QStringList shown;
        // Here the warning is a real modal box. The handler records "title|text" and closes it
        // with Return.
        onModal([&](QWidget* w) {
            if (auto* box = qobject_cast<QMessageBox*>(w))
                shown << box->windowTitle() + QLatin1Char('|') + box->text();
            QTest::keyClick(w, Qt::Key_Return);
        });
        typeCell(row, column, QStringLiteral("soon"));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // The window system gives the activation back to the editor (the offscreen platform
        // leaves that to the program).
        if (!m_pmp->isActiveWindow())
            m_pmp->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_pmp.get()));
        QCOMPARE(
            shown,
            QStringList{
                QStringLiteral("Lumira|\"soon\" is not a date value.\n%1 date will be reset to "
                               "\"\"\n\nEnter a valid date for START or STOP.\nYou may also enter "
                               "\"pre\" or \"post\" followed by a valid date, or \" ' ' \" to copy "
                               "the row above.")
                    .arg(field)});
        // True when the focus is on the view or on a widget inside it, such as the cell editor.
        auto inGrid = [this] {
            QWidget* f = QApplication::focusWidget();
            return f && (f == view() || view()->isAncestorOf(f));
        };
        QTRY_VERIFY2(inGrid(), qPrintable(QApplication::focusWidget()
                                              ? QApplication::focusWidget()->objectName()
                                              : QStringLiteral("no focus")));
        // After the warning the cursor is back on the same cell and the page did not scroll. The
        // bad field is blank while the STRENGTH and NAME typed earlier are kept.
        QCOMPARE(view()->currentIndex(), model()->index(row, column));
        QCOMPARE(m_pmp->vscPMP->value(), page);
        QCOMPARE(cell(row, field.toLatin1()), QString());
        QCOMPARE(cell(row, "STRENGTH"), QStringLiteral("2 daily"));
        QCOMPARE(cell(row, "NAME"),
                 newRow ? QStringLiteral("Paracetamol 500mg tablets") : QStringLiteral("Aspirin"));

        // A date now, and the row is written when the user leaves it.
        typeCell(row, column, QStringLiteral("1/1/2004"));
        QVERIFY(m_pmp->WriteDatabase());
        db::Recordset rs(ReviewsDb());
        QVERIFY(rs.open(QStringLiteral("SELECT * FROM drugs WHERE ReviewID = ? ORDER BY SeqAdd"),
                        db::RecordsetType::Snapshot, {kReview}));
        if (newRow)
            rs.moveLast();
        QCOMPARE(rs.value(QStringLiteral("NAME")).toString(),
                 newRow ? QStringLiteral("Paracetamol 500mg tablets") : QStringLiteral("Aspirin"));
        QCOMPARE(rs.value(QStringLiteral("STRENGTH")).toString(), QStringLiteral("2 daily"));
        QCOMPARE(rs.value(field).toString(), QStringLiteral("01/01/2004"));
    }

    void escapeDropsTheRow() {
        addDrug(kReview, QStringLiteral("Aspirin"), 1, 1);
        open();
        typeCell(0, col("STRENGTH"), QStringLiteral("2 daily"));
        QCOMPARE(cell(0, "STRENGTH"), QStringLiteral("2 daily"));
        view()->setCurrentIndex(model()->index(0, col("STRENGTH")));
        // Escape in a plain column drops the row's unsaved edit and shows the stored '1 daily'
        // again.
        QTest::keyClick(view(), Qt::Key_Escape);
        QCOMPARE(cell(0, "STRENGTH"), QStringLiteral("1 daily"));
        // In a lookup column Escape leaves the row's changes alone.
        typeCell(0, col("STRENGTH"), QStringLiteral("3 daily"));
        view()->setCurrentIndex(model()->index(0, col("NAME")));
        // Escape in NAME, a lookup column, leaves the row's pending change as it is.
        QTest::keyClick(view(), Qt::Key_Escape);
        QCOMPARE(cell(0, "STRENGTH"), QStringLiteral("3 daily"));
    }

    // Leaving the grid for another field writes the row and releases Move Row; a message box
    // is not leaving.
    void leavingTheGridWritesTheRow() {
        ui::ScriptedMessageBoxes boxes;
        addDrug(kReview, QStringLiteral("Aspirin"), 1, 1);
        open();
        typeCell(0, col("STRENGTH"), QStringLiteral("2 daily"));
        // Move Row is turned on first, so the test can check that leaving the grid turns it off.
        view()->selectRow(0);
        grid()->chkChangeOrder->click();
        QVERIFY(grid()->chkChangeOrder->isChecked());
        QCOMPARE(stored(QStringLiteral("SELECT STRENGTH FROM drugs")).toString(),
                 QStringLiteral("1 daily"));
        QVERIFY(focusGrid());
        // Focus moving to another editor field is what writes the row; QTRY allows for that
        // happening after the focus change.
        m_pmp->txtOthInfo->setFocus();
        QTRY_COMPARE(stored(QStringLiteral("SELECT STRENGTH FROM drugs")).toString(),
                     QStringLiteral("2 daily"));
        QVERIFY(!grid()->chkChangeOrder->isChecked());
        QVERIFY(!view()->horizontalHeader()->font().bold());
        QVERIFY(boxes.shown().isEmpty());
    }

    void deleteCleansInterventionLists() {
        ui::ScriptedMessageBoxes boxes;
        addDrug(kReview, QStringLiteral("Aspirin"), 1, 1);
        addDrug(kReview, QStringLiteral("Digoxin"), 2, 2);
        addDrug(kReview, QStringLiteral("Frusemide"), 3, 3);
        // Drug numbers are stored as comma lists in these fields. Deleting drug 2 should give PS1
        // '1,2,3' → '1,3', DR2 '2' → empty and AI10 '1, 2' → '1' (with the space). R1 '3,1' has no
        // 2 and RECOM1 is not a list, so both stay.
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("UPDATE Intervention_Record_Form SET PS1 = '1,2,3', DR2 = '2', "
                           "AI10 = '1, 2', R1 = '3,1', RECOM1 = '2' WHERE ReviewID = ?"),
            {kReview}));
        open();
        // No keeps everything.
        boxes.answer(ui::Answer::No);
        view()->selectRow(1);
        QTest::keyClick(view(), Qt::Key_Delete);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("Do you wish to delete the selected drug and\nany Intervention "
                                "Record links to this drug?"));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
        QCOMPARE(boxes.last().buttons, ui::Buttons::YesNo);
        QCOMPARE(boxes.last().defaultButton, ui::DefaultButton::Second);
        QCOMPARE(storedRows(), 3);
        QCOMPARE(stored(QStringLiteral("SELECT PS1 FROM Intervention_Record_Form")).toString(),
                 QStringLiteral("1,2,3"));

        boxes.answer(ui::Answer::Yes);
        view()->selectRow(1);
        QTest::keyClick(view(), Qt::Key_Delete);
        QCOMPARE(storedRows(), 2);
        QCOMPARE(cell(1, "NAME"), QStringLiteral("Frusemide"));
        auto irf = [this](const char* f) {
            return stored(QStringLiteral("SELECT %1 FROM Intervention_Record_Form")
                              .arg(QLatin1String(f)))
                .toString();
        };
        QCOMPARE(irf("PS1"), QStringLiteral("1,3"));
        QCOMPARE(irf("DR2"), QString());
        QCOMPARE(irf("AI10"), QStringLiteral("1"));
        QCOMPARE(irf("R1"), QStringLiteral("3,1"));
        QCOMPARE(irf("RECOM1"), QStringLiteral("2")); // not a list
        // The editor's own intervention row follows.
        QCOMPARE(m_pmp->datIVR->recordset()->value(QStringLiteral("PS1")).toString(),
                 QStringLiteral("1,3"));

        // A new drug never gets a number given out before, even after deletes.
        boxes.answer(ui::Answer::Yes);
        view()->selectRow(1);
        QTest::keyClick(view(), Qt::Key_Delete);
        typeCell(1, col("NAME"), QStringLiteral("Warfarin"));
        QVERIFY(grid()->writePendingRow());
        QCOMPARE(stored(QStringLiteral("SELECT SeqAdd FROM drugs WHERE NAME = 'Warfarin'")).toInt(),
                 4);
        QCOMPARE(stored(QStringLiteral("SELECT SeqDisplay FROM drugs WHERE NAME = 'Warfarin'"))
                     .toDouble(),
                 4.0);
        // Writing a single row leaves WorkflowComplete at 0; only the full save sets bit 32.
        QCOMPARE(stored(QStringLiteral("SELECT WorkflowComplete FROM Patient_Details")).toInt(), 0);
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored(QStringLiteral("SELECT WorkflowComplete FROM Patient_Details")).toInt() &
                     32,
                 32);
    }

    // With A–D at SeqDisplay 1–4, the worked positions are: A dropped on C gives 2.5, between B
    // (2) and C (3); D dropped on A gives 0.0; A dropped on the new-row line gives 5.0, past D
    // (4).
    void moveRow_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto"); // -1: the new-row line
        QTest::addColumn<double>("position");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("between 2 and 3") << 0 << 2 << 2.5 << QStringList{"B", "A", "C", "D"};
        QTest::newRow("before the first") << 3 << 0 << 0.0 << QStringList{"D", "A", "B", "C"};
        QTest::newRow("onto the new-row line") << 0 << -1 << 5.0 << QStringList{"B", "C", "D", "A"};
    }

    void moveRow() {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(double, position);
        QFETCH(QStringList, order);
        ui::ScriptedMessageBoxes boxes;
        int n = 0;
        for (const char* name : {"A", "B", "C", "D"}) {
            ++n;
            addDrug(kReview, QLatin1String(name), n, n);
        }
        open();
        // Clicking Move Row with one row selected arms it and relabels it "Select Position"; the
        // next selection picks the target.
        view()->selectRow(from);
        grid()->chkChangeOrder->click();
        QCOMPARE(grid()->chkChangeOrder->text(), QStringLiteral("Select Position"));
        if (onto >= 0) {
            view()->selectRow(onto);
        } else {
            view()->clearSelection();
            // Row 4 is the new-row line below the four stored rows.
            view()->setCurrentIndex(model()->index(4, 1));
        }
        QTRY_VERIFY(!grid()->chkChangeOrder->isChecked());
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(grid()->chkChangeOrder->text(), QStringLiteral("Move Row"));
        const QString moved = QStringList{"A", "B", "C", "D"}.at(from);
        QCOMPARE(stored(QStringLiteral("SELECT SeqDisplay FROM drugs WHERE NAME = ?"), {moved})
                     .toDouble(),
                 position);
        QStringList got;
        for (int r = 0; r < storedRows(); ++r)
            got << cell(r, "NAME");
        QCOMPARE(got, order);
        // Afterwards exactly one row is selected, and it is the moved one.
        QCOMPARE(view()->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(cell(view()->selectionModel()->selectedRows().first().row(), "NAME"), moved);
        // Numbers never change with the order; the new end position is remembered.
        QCOMPARE(stored(QStringLiteral("SELECT SeqAdd FROM drugs WHERE NAME = 'A'")).toInt(), 1);
        // This is ">=" because the remembered highest position only grows: it stays 4 for moves
        // inside the list and becomes 5 for the last case.
        QVERIFY(m_pmp->highestDisplayPosition() >= position);
    }

    // With no selection, Move Row shows an information box and stays unchecked.
    void moveRowNeedsOneRow() {
        ui::ScriptedMessageBoxes boxes;
        addDrug(kReview, QStringLiteral("A"), 1, 1);
        addDrug(kReview, QStringLiteral("B"), 2, 2);
        open();
        view()->clearSelection();
        grid()->chkChangeOrder->click();
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("You must select a single drugs row first.\nTo select a row, use "
                                "the blank button at\nthe left of the row you want to move."));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira - Move Drugs Row"));
        QCOMPARE(boxes.last().icon, ui::Icon::Information);
        QVERIFY(!grid()->chkChangeOrder->isChecked());
        // Dropping a row onto itself cancels.
        view()->selectRow(1);
        grid()->chkChangeOrder->click();
        view()->selectRow(1);
        QCoreApplication::processEvents();
        QVERIFY(grid()->chkChangeOrder->isChecked());
        view()->clearSelection();
        QCoreApplication::processEvents();
        QVERIFY(grid()->chkChangeOrder->isChecked());
        view()->selectRow(1);
        QTRY_VERIFY(!grid()->chkChangeOrder->isChecked());
        QCOMPARE(stored(QStringLiteral("SELECT SeqDisplay FROM drugs WHERE NAME = 'B'")).toDouble(),
                 2.0);
    }

    void reSort() {
        // The SeqDisplay values 0.5, 2.5 and 7 show C, B, A before the re-sort. Z belongs to
        // kOther and must not be touched.
        addDrug(kReview, QStringLiteral("C"), 3, 0.5);
        addDrug(kReview, QStringLiteral("A"), 1, 7);
        addDrug(kReview, QStringLiteral("B"), 2, 2.5);
        addDrug(kOther, QStringLiteral("Z"), 1, 9);
        open();
        QCOMPARE(cell(0, "NAME"), QStringLiteral("C"));
        db::Recordset& sp = SystemParameters();
        QVERIFY(sp.edit());
        QVERIFY(sp.setValue(QStringLiteral("DrugSortOrder"), QStringLiteral("aI")));
        QVERIFY(sp.update());
        // Re-sort orders rows by the DrugSortOrder system parameter set just above. With it the
        // rows come out A, B, C and their SeqDisplay is renumbered to 1, 2, 3 (sum 6), while Z
        // keeps 9.
        grid()->cmdDrugReSort->click();
        QStringList got;
        for (int r = 0; r < storedRows(); ++r)
            got << cell(r, "NAME") + cell(r, "SeqAdd");
        QCOMPARE(got, (QStringList{"A1", "B2", "C3"}));
        QCOMPARE(stored(QStringLiteral("SELECT Sum(SeqDisplay) FROM drugs WHERE ReviewID = ?"),
                        {kReview})
                     .toDouble(),
                 6.0);
        QCOMPARE(stored(QStringLiteral("SELECT SeqDisplay FROM drugs WHERE NAME = 'A'")).toDouble(),
                 1.0);
        QCOMPARE(stored(QStringLiteral("SELECT SeqDisplay FROM drugs WHERE NAME = 'Z'")).toDouble(),
                 9.0);
        // The remembered highest position stays at the 7 seen before the re-sort; renumbering does
        // not lower it.
        QCOMPARE(m_pmp->highestDisplayPosition(), 7.0);
    }

    void purposeFromTheGrid() {
        addDrug(kReview, QStringLiteral("Aspirin"), 1, 1, QStringLiteral("old"));
        addDrug(kReview, QStringLiteral(" "), 2, 2);
        open();
        m_purposeAnswer = QStringLiteral("new purpose");
        view()->setCurrentIndex(model()->index(0, col("PURPOSE")));
        // F4 in PURPOSE opens the purpose window for a stored row, which just entering the cell
        // does not.
        QTest::keyClick(view(), Qt::Key_F4);
        QCOMPARE(m_purposeCalls, QStringList{"Aspirin"});
        QCOMPARE(cell(0, "PURPOSE"), QStringLiteral("new purpose"));
        // A stored row does not open it on its own; a blank name does not open it at all.
        view()->setCurrentIndex(model()->index(1, col("STRENGTH")));
        view()->setCurrentIndex(model()->index(1, col("PURPOSE")));
        QTest::keyClick(view(), Qt::Key_F4);
        QCOMPARE(m_purposeCalls.size(), 1);
    }

    // Enter in the purpose box presses OK, as in the rest of the window, and what the box
    // holds is one line however it got there; through the grid of an editor that showed
    // another review first.
    void purposeWindowEnterAccepts_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("purpose");
        QTest::newRow("typed") << "heart" << false << "heart";
        // The pasted line breaks and surrounding spaces collapse to one space, so the box itself
        // already shows "blood pressure".
        QTest::newRow("pasted in lines") << "blood \r\n\r\n pressure" << true << "blood pressure";
    }

    void purposeWindowEnterAccepts() {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, purpose);
        // The hook is cleared so the real frmPurpose runs. The box is prefilled with "pain" from
        // kOther's Aspirin, which is only reachable because that review was shown first.
        DrugsGrid::setPurposeWindow({}); // the real window
        createReview(kOther);
        addDrug(kOther, QStringLiteral("Aspirin"), 1, 1, QStringLiteral("pain"));
        addDrug(kReview, QStringLiteral("Aspirin"), 1, 1);
        openOtherReviewFirst();

        bool stillOpen = false;
        QString shown;
        onModal([&](QWidget* w) {
            auto* f = qobject_cast<frmPurpose*>(w);
            QVERIFY(f);
            QCOMPARE(f->txtPurpose->toPlainText(), QStringLiteral("pain"));
            f->txtPurpose->setFocus();
            f->txtPurpose->clear();
            if (pasted)
                f->txtPurpose->insertPlainText(typed);
            else
                QTest::keyClicks(f->txtPurpose, typed);
            shown = f->txtPurpose->toPlainText();
            // Return in the purpose box should close the window as OK. If it is still open, Cancel
            // is clicked so the test does not hang, and stillOpen then fails the test.
            QTest::keyClick(f->txtPurpose, Qt::Key_Return);
            stillOpen = f->isVisible();
            if (stillOpen)
                f->cmdCancel->click();
        });
        view()->setCurrentIndex(model()->index(0, col("PURPOSE")));
        QTest::keyClick(view(), Qt::Key_F4);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(!stillOpen);
        QCOMPARE(shown, purpose);
        QCOMPARE(cell(0, "PURPOSE"), purpose);
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored(QStringLiteral("SELECT PURPOSE FROM drugs WHERE ReviewID = ?"), {kReview})
                     .toString(),
                 purpose);
    }

    // ---- The purpose window -----------------------------------------------------------------

    void purposeWindow() {
        // The kOther rows give Aspirin 100mg three purposes differing only in case and spaces
        // ("arthritis" at t, "Pain" at t+1, " pain" at t+2), Aspirin 300mg "stroke" through the
        // shared DrugLookup, and Digoxin, which must not appear.
        const QDateTime t(QDate(2024, 1, 1), QTime(8, 0));
        addDrug(kOther, QStringLiteral("Aspirin 100mg"), 1, 1, QStringLiteral("arthritis"), t);
        addDrug(kOther, QStringLiteral("Aspirin 100mg"), 2, 2, QStringLiteral("Pain"),
                t.addDays(1));
        addDrug(kOther, QStringLiteral("Aspirin 100mg"), 3, 3, QStringLiteral(" pain"),
                t.addDays(2));
        addDrug(kOther, QStringLiteral("Aspirin 300mg"), 4, 4, QStringLiteral("stroke"),
                t.addDays(3)); // same DrugLookup "aspirin"
        addDrug(kOther, QStringLiteral("Digoxin"), 5, 5, QStringLiteral("AF"), t);
        QWidget owner;
        owner.show();
        QString name = QStringLiteral("Aspirin 100mg");
        QString purpose;
        QStringList boxes;
        int count = -1;
        QString afterAlt4;
        QString afterAlt2;
        QStringList cut;
        onModal([&](QWidget* w) {
            auto* f = qobject_cast<frmPurpose*>(w);
            QVERIFY(f);
            QCOMPARE(f->windowTitle(), QStringLiteral("Lumira - Drug Purpose"));
            // The window reads whole; its picture goes to LUMIRA_SHOTS.
            QVERIFY(clipping::saveShot(f, QStringLiteral("purpose.png")));
            cut = clipping::clippedTexts(f);
            count = f->priorCount();
            for (QPlainTextEdit* b : f->txtPriorPurpose)
                boxes << b->toPlainText();
            QCOMPARE(f->txtPurpose->toPlainText(), QStringLiteral("pain"));
            // The five prior boxes hold "pain", "arthritis", "stroke" and two empty ones. Alt+4
            // points at an empty box and leaves "pain"; Alt+2 takes "arthritis".
            QTest::keyClick(f->txtPurpose, Qt::Key_4, Qt::AltModifier);
            afterAlt4 = f->txtPurpose->toPlainText();
            QTest::keyClick(f->txtPurpose, Qt::Key_2, Qt::AltModifier);
            afterAlt2 = f->txtPurpose->toPlainText();
            // A name edited in the window is returned through the name argument.
            f->txtName->setText(QStringLiteral("Aspirin 100mg tabs"));
            f->cmdSave->click();
        });
        QVERIFY(frmPurpose::GetPurpose(&owner, name, purpose));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        QCOMPARE(count, 3);
        // Three distinct purposes: "Pain" and " pain" count as one "pain", listed ahead of
        // "arthritis"; "stroke" from the same-DrugLookup drug follows; Digoxin's purpose is
        // absent.
        QCOMPARE(boxes, (QStringList{"pain", "arthritis", "stroke", "", ""}));
        QCOMPARE(afterAlt4, QStringLiteral("pain"));
        QCOMPARE(afterAlt2, QStringLiteral("arthritis"));
        QCOMPARE(name, QStringLiteral("Aspirin 100mg tabs"));
        QCOMPARE(purpose, QStringLiteral("arthritis"));

        // Another drug, with a double quote in its name; a purpose already given stays.
        addDrug(kOther, QStringLiteral("Cream \"B\""), 6, 6, QStringLiteral("rash"), t);
        name = QStringLiteral("Cream \"B\"");
        purpose = QStringLiteral("itch");
        onModal([&](QWidget* w) {
            auto* f = qobject_cast<frmPurpose*>(w);
            boxes.clear();
            for (QPlainTextEdit* b : f->txtPriorPurpose)
                boxes << b->toPlainText();
            QCOMPARE(f->txtPurpose->toPlainText(), QStringLiteral("itch"));
            f->cmdCancel->click();
        });
        // Cancel returns false and leaves the caller's purpose as it was.
        QVERIFY(!frmPurpose::GetPurpose(&owner, name, purpose));
        QCOMPARE(boxes, (QStringList{"rash", "", "", "", ""}));
        QCOMPARE(purpose, QStringLiteral("itch"));

        QString empty;
        // An empty name makes GetPurpose return false.
        QVERIFY(!frmPurpose::GetPurpose(&owner, empty, purpose));
    }

    // ---- Sort order ---------------------------------------------------------------------------

    void sortOrderControl() {
        // setEncoded fills four sort fields from the short code, and Encoded reports them in the
        // control's longer form. The fourth, Directions, is listed as not sorted.
        usrSortOrder c;
        c.setEncoded(QStringLiteral("FSID"));
        QCOMPARE(c.Encoded(), QStringLiteral("bidFbidSdIbcnD"));
        QCOMPARE(c.lstSortFields->count(), 4);
        QCOMPARE(c.lstSortFields->item(3)->text(),
                 QStringLiteral("Directions (currently not sorted)"));
        QVERIFY(c.lblSortOptionsField->text().isEmpty());
        // Selecting the first field shows its name and three options. The button offers ascending,
        // so that field sorts descending until it is clicked.
        c.lstSortFields->setCurrentRow(0);
        QCOMPARE(c.lblSortOptionsField->text(), QStringLiteral("Stop date"));
        QCOMPARE(c.lstSortOptions->count(), 3);
        QCOMPARE(c.cmdAscDesc->text(), QStringLiteral("switch to Ascending values"));
        // After the switch only that field's part of the encoded text changes, and the button now
        // offers descending.
        c.cmdAscDesc->click();
        QCOMPARE(c.Encoded(), QStringLiteral("biaFbidSdIbcnD"));
        QCOMPARE(c.cmdAscDesc->text(), QStringLiteral("switch to Descending values"));
        // Directions up above IRF#; its contains text loses a typed quote.
        c.lstSortFields->setCurrentRow(3);
        c.cmdSortMoveUp->click();
        QCOMPARE(c.lstSortFields->currentRow(), 2);
        QCOMPARE(c.lstSortFields->item(2)->text(), QStringLiteral("Directions"));
        QVERIFY(c.fraContains->isVisibleTo(&c));
        QVERIFY(c.cmdAscDesc->isHidden());
        c.txtContains->setFocus();
        // A typed double quote is dropped from the contains text, and the option list shows the
        // remaining "cream" in quotes.
        QTest::keyClicks(c.txtContains, QStringLiteral("cr\"eam"));
        QCOMPARE(c.txtContains->text(), QStringLiteral("cream"));
        QCOMPARE(c.lstSortOptions->item(1)->text(), QStringLiteral("Contains \"cream\""));
        c.lstSortOptions->setCurrentRow(2);
        c.cmdSortOptionsUp->click();
        QCOMPARE(c.lstSortOptions->currentRow(), 1);
        // After the option is moved up, the encoded text and the ORDER BY both carry the contains
        // test on STRENGTH.
        QCOMPARE(c.Encoded(), QStringLiteral("biaFbidS\"cream\"bncDdI"));
        QVERIFY(c.OrderBy().contains(QStringLiteral("instr(STRENGTH,\"cream\")>0 desc")));
    }

    // The "..." button leaves the sort criteria to the options window's medications tab.
    void sortButtonOpensTheMedicationsTab() {
        m_main.optionsShown.clear();
        grid()->cmdDrugReSortOptions->click();
        // The "..." button only asks the main window to show the medications tab; it does not open
        // a sort window itself.
        QCOMPARE(m_main.optionsShown, QList<int>{kMedicationsOptionsTab});
    }
};

// Builds the test executable's main, which runs every private slot with init and cleanup around
// each.
QTEST_MAIN(TestDrugsGrid)
#include "tst_drugsgrid.moc"
