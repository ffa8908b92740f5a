// The intervention record driven through the review editor: picking a drug, ticking items in
// the lists, moving between lists with the keys, the summary, the comments box, the sort
// order, refused overlong lists, and the save and reopen of every item's field.
#include "EditorFixture.h"
#include "editor/drugs/DrugsGrid.h"
#include "editor/frmPMP.h"
#include "editor/frmPMPMenu.h"
#include "editor/irf/IrfLists.h"
#include "editor/irf/IrfSheet.h"

#include "bound/BoundTextBox.h"
#include "bound/RecordsetModel.h"
#include "db/Database.h"
#include "helpers/AppState.h"
#include "helpers/FormLinks.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
#include "helpers/SqlText.h"
#include "store/ReviewSchema.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace lumira;
using editor::IrfListDef;
using editor::IrfListDefs;

namespace {

// Nursing-home key shared by both reviews; init inserts it into Nursing_Home, and every
// Patient_Details row written here points at it.
const QString kRosewood = QStringLiteral("11111111-2222-3333-4444-555555555555");
// The review under test; addDrugs, setField and stored all read or write rows tied to this ID.
const QString kReview = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");

using MainWindowProbe = editorfixture::QuietMainWindow;

// One Drugs row to insert. seqAdd becomes SeqAdd, the number written into the intervention lists,
// shown as the IRF# and used for the grid's default order. seqDisplay becomes SeqDisplay, the
// order used once "Sort as per PMP" is ticked: SeqDisplay 3, 1, 2 for Alpha, Beta, Gamma gives
// Beta Gamma Alpha.
struct Drug {
    int seqAdd;
    double seqDisplay;
    // Borrowed pointer that is not owned; the text must outlive the addDrugs call, which is why
    // overlongListRefused keeps the names it builds in a static array.
    const char* name;
};

} // namespace

// Each private slot is a separate test; init builds a fresh database and editor before each one
// and cleanup tears them down, so no test sees another's rows.
class TestIrfSheet : public QObject {
    Q_OBJECT

private:
    // Holds the database file; it is replaced in init, so each test starts from an empty schema.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The editor under test; it is built last in init, once the database and links exist, and
    // reset first in cleanup while the database is still open.
    std::unique_ptr<frmPMP> m_pmp;
    // Passed to SetMainWindowLink in init and unlinked in cleanup.
    MainWindowProbe m_main;
    // Records every message box the editor shows and gives scripted answers; cleanup fails any
    // test that leaves one recorded, except overlongListRefused.
    std::unique_ptr<ui::ScriptedMessageBoxes> m_boxes;
    // Fixed date; init makes the clock return it at 10:30 and writes it as the review date, so
    // results do not depend on the day the test runs.
    const QDate m_today{2024, 3, 5};

    editor::IrfSheet* irf() { return m_pmp->irfSheet(); }
    // Lists are named by their code, such as "AI", "DR" or "CS", the same codes IrfListDefs
    // supplies.
    QListWidget* list(const char* code) { return irf()->list(QLatin1String(code)); }
    QTableView* grid() { return irf()->dbgIRFDrugs; }

    // Each drug gets the strength '1 daily' and belongs to kReview. A failed insert fails the
    // test, but QVERIFY inside a helper returns only from this helper.
    void addDrugs(const QList<Drug>& drugs) {
        for (const Drug& d : drugs)
            QVERIFY(ReviewsDb().execute(
                QStringLiteral("INSERT INTO Drugs (ReviewID, NAME, STRENGTH, SeqAdd, SeqDisplay) "
                               "VALUES (?, ?, '1 daily', ?, ?)"),
                {kReview, QLatin1String(d.name), d.seqAdd, d.seqDisplay}));
    }

    // The column name is spliced into the SQL text and only the value is bound, so field must be a
    // real column such as "AI1"; used to write list fields by hand before the editor opens.
    void setField(const QString& field, const QVariant& value) {
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("UPDATE Intervention_Record_Form SET %1 = ? WHERE ReviewID = ?")
                .arg(field),
            {value, kReview}));
    }

    // Reads one column of this review's record row straight from the database, bypassing the
    // editor, so it shows only what was actually written.
    QVariant stored(const QString& field) {
        return ReviewsDb().scalar(
            QStringLiteral("SELECT %1 FROM Intervention_Record_Form WHERE ReviewID = ?").arg(field),
            {kReview});
    }

    // Opens the review with only the intervention record on the page.
    void openIrf() {
        // The current review and home are set before ShowPMP, which opens the review they name.
        state().CurrentReviewID = kReview;
        state().CurrentNHID = kRosewood;
        m_pmp->ShowPMP();
        QVERIFY(QTest::qWaitForWindowActive(m_pmp.get()));
        // Shows the intervention record page; IRF() then reports it shown, and the drug grid must
        // be visible so that clickRow can reach its cells.
        m_pmp->menuBar2()->IRFClick();
        QVERIFY(m_pmp->menuBar2()->IRF());
        QVERIFY(grid()->isVisible());
    }

    // A second review of the same home, used by tests in which the editor first showed another
    // review.
    const QString m_earlier = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000009");

    // Another review shown and left in the same editor first, as the program reuses it.
    void openEarlierReviewFirst() {
        // The earlier review is saved and the editor left for a plain widget as main window, so
        // the next ShowPMP reuses the same frmPMP object.
        showEarlierReview();
        QVERIFY(m_pmp->WriteDatabase());
        QWidget mainWindow;
        QVERIFY(editorfixture::leaveForMainWindow(*m_pmp, mainWindow));
    }

    // The earlier review, with its drug Omega, open on its intervention record.
    void showEarlierReview() {
        // Inserts the patient row for m_earlier, the other review rows through addReviewRows, and
        // one drug Omega with SeqAdd 1, then opens its intervention record.
        const QString& earlier = m_earlier;
        db::Database& d = ReviewsDb();
        QVERIFY(d.execute(
            QStringLiteral("INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, "
                           "Gender, FstRevDate, LstRevDate, IVRDate, LstModDate, WorkflowRequired, "
                           "WorkflowComplete, WorkflowManual, Sent, Deceased) VALUES (?, ?, "
                           "'Jones', 'Bob', ?, 'M', ?, ?, ?, ?, 0, 0, 0, ?, False)"),
            {earlier, kRosewood, QDate(1931, 3, 2), m_today, m_today, m_today,
             QDateTime(m_today, QTime(9, 0)), QDate(1899, 12, 31)}));
        QVERIFY(editorfixture::addReviewRows(d, earlier, m_today));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Drugs (ReviewID, NAME, SeqAdd, SeqDisplay) "
                                         "VALUES (?, 'Omega', 1, 1)"),
                          {earlier}));
        state().CurrentReviewID = earlier;
        state().CurrentNHID = kRosewood;
        m_pmp->ShowPMP();
        m_pmp->menuBar2()->IRFClick();
        // The selected drug's name is shown padded with one space on each side.
        QCOMPARE(irf()->lblSelectedDrug->text(), QStringLiteral(" Omega "));
    }

    void clickRow(int row) {
        // Scrolls first so that the centre of the row's column-1 cell lies in the viewport where
        // the click lands; the current row must then be the one clicked.
        grid()->scrollTo(grid()->model()->index(row, 1));
        const QRect r = grid()->visualRect(grid()->model()->index(row, 1));
        QVERIFY(r.isValid());
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(grid()->currentIndex().row(), row);
    }

    // A disabled list ignores mouse clicks, so the check makes a click on a drug-less sheet fail
    // here rather than do nothing. A click toggles the item, so clicking a ticked item unticks it,
    // as ticksSavedAndReopened relies on.
    void clickItem(QListWidget* l, int item) {
        QVERIFY(l->isEnabled());
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {},
                          l->visualItemRect(l->item(item)).center());
    }

    // Reads the label with its spaces, e.g. " Gamma ", or "<No drug selected>" when the review has
    // no drugs.
    QString selectedDrugName() { return irf()->lblSelectedDrug->text(); }

    // Every item of every list is ticked exactly when its stored field holds the drug.
    void compareListsWithStore(int drug) {
        // For each list and item, the field name comes from IrfFieldName, e.g. ("AI", 0) gives AI1
        // and ("CS", 2) gives cs3. IrfListContains tells whether that field's comma list holds the
        // drug's SeqAdd number.
        for (const IrfListDef& def : IrfListDefs()) {
            QListWidget* l = irf()->list(def.code);
            for (int i = 0; i < l->count(); ++i) {
                const QString f = editor::IrfFieldName(def.code, i);
                QVERIFY2(l->item(i)->isSelected() == editor::IrfListContains(stored(f), drug),
                         qPrintable(f + QStringLiteral(" for drug ") + QString::number(drug)));
            }
        }
    }

private slots:
    // Each test gets a new temporary folder, a reset AppState pointing ProgramDir at it, and the
    // fixed clock before the schema file is created and opened.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        state() = AppState();
        state().ProgramDir = m_dir->path();
        state().AppTitle = QStringLiteral("Lumira - ");
        sys::setClock([this] { return QDateTime(m_today, QTime(10, 30)); });
        const QString path = m_dir->filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        QVERIFY(ReviewsDb().open(path));
        QVERIFY(OpenSystemParameters());
        QVERIFY(LoadReportSections());
        // One nursing home, one patient and a row in each review table for kReview; the
        // Intervention_Record_Form row is the one setField and stored act on.
        db::Database& d = ReviewsDb();
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                          {kRosewood, QStringLiteral("Rosewood")}));
        QVERIFY2(
            d.execute(QStringLiteral(
                          "INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, "
                          "Gender, FstRevDate, LstRevDate, IVRDate, LstModDate, WorkflowRequired, "
                          "WorkflowComplete, WorkflowManual, Sent, Deceased) VALUES (?, ?, "
                          "'Smith', 'Ann', ?, 'F', ?, ?, ?, ?, 0, 0, 0, ?, False)"),
                      {kReview, kRosewood, QDate(1930, 2, 1), m_today, m_today, m_today,
                       QDateTime(m_today, QTime(9, 0)), QDate(1899, 12, 31)}),
            qPrintable(d.lastError().text));
        for (const char* t : {"Patient_History", "Medical_Problems", "Therapy"})
            QVERIFY(d.execute(
                QStringLiteral("INSERT INTO %1 (ReviewID) VALUES (?)").arg(QLatin1String(t)),
                {kReview}));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Intervention_Record_Form (ReviewID, "
                                         "REVIEWDATE) VALUES (?, ?)"),
                          {kReview, m_today}));
        QVERIFY(d.execute(QStringLiteral("INSERT INTO Comprehensive_Med_Review (ReviewID, "
                                         "CMR_date) VALUES (?, ?)"),
                          {kReview, m_today}));
        // The links and the message-box recorder are set up before the editor is constructed, so
        // anything frmPMP looks up while being built finds them.
        SetMainWindowLink(&m_main);
        m_boxes = std::make_unique<ui::ScriptedMessageBoxes>();
        m_pmp = std::make_unique<frmPMP>();
    }

    // Teardown runs in the reverse order of init.
    void cleanup() {
        // overlongListRefused expects its warning and leaves it recorded, so only that test is
        // exempt; other tests that expect messages clear the recorder themselves.
        const bool refusing = QByteArray(QTest::currentTestFunction()) == "overlongListRefused";
        // Only the last message's text is kept, and it is read now because m_boxes is destroyed a
        // few lines below.
        const QString unexpected =
            !refusing && !m_boxes->shown().isEmpty() ? m_boxes->last().text : QString();
        m_pmp.reset();
        m_boxes.reset();
        SetMainWindowLink(nullptr);
        SystemParameters().close();
        ReviewsDb().close();
        sys::setClock({});
        state() = AppState();
        // The failure is raised only after teardown, because QFAIL returns at once and the state
        // would otherwise leak into the next test.
        if (!unexpected.isEmpty())
            QFAIL(qPrintable(QStringLiteral("unexpected message: ") + unexpected));
    }

    void noDrugs() {
        openIrf();
        QCOMPARE(selectedDrugName(), QStringLiteral("<No drug selected>"));
        for (const IrfListDef& def : IrfListDefs())
            QVERIFY2(!irf()->list(def.code)->isEnabled(), qPrintable(def.code));
        QCOMPARE(irf()->lblIRFWithInterventions->text(),
                 QStringLiteral("IRF#'s with interventions: <none> "));
        QVERIFY(m_pmp->WriteDatabase());
    }

    // Ticks for two drugs in several lists, by mouse and by keys, saved and read back.
    void ticksSavedAndReopened() {
        // SeqAdd orders the grid rows Alpha, Beta, Gamma, so row 2 is Gamma, drug 3, and row 0 is
        // Alpha, drug 1.
        addDrugs({{1, 3, "Alpha"}, {2, 1, "Beta"}, {3, 2, "Gamma"}});
        openIrf();
        QCOMPARE(grid()->model()->rowCount(), 3);
        clickRow(2);
        QCOMPARE(selectedDrugName(), QStringLiteral(" Gamma "));
        for (const IrfListDef& def : IrfListDefs())
            QVERIFY2(irf()->list(def.code)->isEnabled(), qPrintable(def.code));

        clickItem(list("AI"), 0); // verbal recommendation
        // A tick marks the lists as changed until the drug is left.
        QVERIFY(irf()->listsChanged());
        clickItem(list("DR"), 3); // route of administration
        // Keys: from AI's first item Left to AEI, Space ticks; Down off its last item to API.
        list("AI")->setFocus();
        // NoUpdate moves the current item without ticking it, so the key moves start from a known
        // item with nothing selected.
        list("AI")->setCurrentRow(0, QItemSelectionModel::NoUpdate);
        // Left on AI's first item leaves the list and lands on AEI's first item.
        QTest::keyClick(list("AI"), Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), list("AEI"));
        QCOMPARE(list("AEI")->currentRow(), 0);
        QVERIFY(!list("AEI")->item(0)->isSelected()); // moving does not tick
        QTest::keyClick(list("AEI"), Qt::Key_Space);
        QVERIFY(list("AEI")->item(0)->isSelected());
        // Item 3 is AEI's last item; Down from it leaves the list for API, whose current item then
        // takes the Space tick, checked later as item 0.
        list("AEI")->setCurrentRow(3, QItemSelectionModel::NoUpdate);
        QTest::keyClick(list("AEI"), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), list("API"));
        QTest::keyClick(list("API"), Qt::Key_Space);

        // Leaving the drug stores its ticks; the next drug starts clear.
        clickRow(0);
        QCOMPARE(selectedDrugName(), QStringLiteral(" Alpha "));
        // Leaving Gamma stored its ticks and cleared the changed mark; Alpha's lists start from
        // Alpha's own stored fields, which are empty here.
        QVERIFY(!irf()->listsChanged());
        QVERIFY(!list("AI")->item(0)->isSelected());
        // Only drug 3 has ticks so far; the summary lists the IRF numbers that have any tick.
        QCOMPARE(irf()->lblIRFWithInterventions->text(),
                 QStringLiteral("IRF#'s with interventions: 3 "));
        clickItem(list("AI"), 0);
        clickItem(list("CS"), 2); // optimising therapy
        clickItem(list("OED"), 1);
        QVERIFY(m_pmp->WriteDatabase());

        // Numbers are stored in ascending order whatever order they were ticked in: Gamma (3) was
        // ticked on AI1 before Alpha (1), yet AI1 holds "1,3". The CS list's field names are lower
        // case, as cs3 shows.
        const QList<QPair<const char*, const char*>> expected = {{"AI1", "1,3"}, {"DR4", "3"},
                                                                 {"AEI1", "3"},  {"API1", "3"},
                                                                 {"cs3", "1"},   {"OED2", "1"}};
        for (const auto& e : expected)
            QCOMPARE(stored(QLatin1String(e.first)).toString(), QLatin1String(e.second));
        // Counts the non-blank fields of every item of every list; a count equal to the six
        // expected shows that no other field was written.
        int filled = 0;
        for (const IrfListDef& def : IrfListDefs())
            for (int i = 0; i < def.items.size(); ++i)
                filled += IsBlank(stored(editor::IrfFieldName(def.code, i))) ? 0 : 1;
        QCOMPARE(filled, int(expected.size()));

        // A fresh editor, as after a restart: each drug's ticks come back, field by field.
        m_pmp.reset();
        // A new frmPMP reads everything back from the database, so the summary now shows both
        // drugs with ticks, 1 and 3.
        m_pmp = std::make_unique<frmPMP>();
        openIrf();
        QCOMPARE(irf()->lblIRFWithInterventions->text(),
                 QStringLiteral("IRF#'s with interventions: 1,3 "));
        // Unsorted, rows 0, 1 and 2 hold SeqAdd 1, 2 and 3, hence drug row + 1.
        for (int row : {0, 1, 2}) {
            clickRow(row);
            compareListsWithStore(row + 1);
        }
        clickRow(2);
        QVERIFY(list("AI")->item(0)->isSelected());
        QVERIFY(list("DR")->item(3)->isSelected());
        QVERIFY(list("AEI")->item(0)->isSelected());
        QVERIFY(list("API")->item(0)->isSelected());

        // Unticking for 3 and then for 1 empties the field.
        clickItem(list("AI"), 0);
        // Writing while Gamma is still selected already stores the untick, leaving only Alpha's 1
        // in AI1.
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored(QStringLiteral("AI1")).toString(), QStringLiteral("1"));
        clickRow(0);
        clickItem(list("AI"), 0);
        // Moving to Beta stores Alpha's untick; AI1 then holds no number and reads as blank.
        clickRow(1);
        QVERIFY(m_pmp->WriteDatabase());
        QVERIFY(IsBlank(stored(QStringLiteral("AI1"))));
        // Drugs 1 and 3 keep ticks in other lists (Alpha's CS and OED, Gamma's DR, AEI and API),
        // so the summary stays the same.
        QCOMPARE(irf()->lblIRFWithInterventions->text(),
                 QStringLiteral("IRF#'s with interventions: 1,3 "));
    }

    // A field written by hand with junk and a deleted drug is read and tidied.
    void untidyFieldAndDeletedDrug() {
        addDrugs({{1, 1, "Alpha"}, {2, 2, "Beta"}, {3, 3, "Gamma"}});
        // AI1 holds a non-number and a repeated 3; R2 holds 9, a number that no drug of the review
        // has.
        setField(QStringLiteral("AI1"), QStringLiteral("3,x,1,3"));
        setField(QStringLiteral("R2"), QStringLiteral("9,2"));
        openIrf();
        // 1 and 3 come from AI1 and 2 from R2; 9 and the junk entry are not shown.
        QCOMPARE(irf()->lblIRFWithInterventions->text(),
                 QStringLiteral("IRF#'s with interventions: 1,2,3 "));
        clickRow(0);
        QVERIFY(list("AI")->item(0)->isSelected());
        clickRow(2);
        QVERIFY(list("AI")->item(0)->isSelected());
        clickRow(1);
        // Beta (2) is not in AI1 but is in R2, which is item 1 of list R.
        QVERIFY(!list("AI")->item(0)->isSelected());
        QVERIFY(list("R")->item(1)->isSelected());
        clickItem(list("AI"), 0);
        // Rewriting R2 without 2 leaves only 9, which is dropped too, so the field becomes blank.
        clickItem(list("R"), 1); // untick: 9 is no drug of the review any more
        QVERIFY(m_pmp->WriteDatabase());
        // Once AI1 is rewritten it is sorted and free of junk and repeats: "3,x,1,3" plus 2 gives
        // "1,2,3".
        QCOMPARE(stored(QStringLiteral("AI1")).toString(), QStringLiteral("1,2,3"));
        QVERIFY(IsBlank(stored(QStringLiteral("R2"))));
    }

    // A list that would outgrow its field refuses the tick with a message; nothing is cut.
    void overlongListRefused() {
        QList<Drug> drugs;
        QStringList full;
        // Static, so the QByteArray buffers stay alive while addDrugs reads the raw pointers
        // stored in drugs.
        static QByteArray names[13];
        // Drugs 100 to 112, each three digits long; SeqDisplay 0 to 12 keeps the same order.
        for (int i = 0; i < 13; ++i) {
            names[i] = "Drug " + QByteArray::number(100 + i);
            drugs.append({100 + i, double(i), names[i].constData()});
            if (i < 12)
                full << QString::number(100 + i);
        }
        addDrugs(drugs);
        // Twelve three-digit numbers plus eleven commas: 36 + 11 = 47 characters.
        const QString value = full.join(QLatin1Char(',')); // 47 characters
        QCOMPARE(value.size(), 47);
        setField(QStringLiteral("AI1"), value);
        openIrf();
        // Row 12 is the last drug, 112; adding ",112" to the full list would give 47 + 4 = 51
        // characters, over the 50 named in the message.
        clickRow(12); // drug 112
        ui::ScriptedMessageBoxes& boxes = *m_boxes;
        clickItem(list("AI"), 0);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("Intervention Record"));
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("\"verbal recommendation\" cannot be ticked for IRF# 112: its list "
                                "of drug numbers would be 51 characters long, more than the 50 it "
                                "can hold.\nPlease record this intervention in the drug's "
                                "comments."));
        QVERIFY(!list("AI")->item(0)->isSelected());
        // AI2 is empty, so adding 112 makes a three-character list and no message appears.
        clickItem(list("AI"), 1); // a short list still takes it
        QCOMPARE(boxes.shown().size(), 1);
        // Leaving drug 112 stores its tick on AI2 before the write.
        clickRow(0);
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored(QStringLiteral("AI1")).toString(), value);
        QCOMPARE(stored(QStringLiteral("AI2")).toString(), QStringLiteral("112"));
        // Row 0 is drug 100, the first number in AI1, so its item is ticked.
        QVERIFY(list("AI")->item(0)->isSelected()); // drug 100 is in the full list
    }

    // An arrow key on the edge of a list moves focus to a neighbouring list; each move below gives
    // the source list and item, the key, and the target list and item.
    void keyMovesAndAltG() {
        addDrugs({{1, 1, "Alpha"}});
        openIrf();
        clickRow(0);
        struct Move {
            const char* from;
            int item;
            Qt::Key key;
            const char* to;
            int toItem;
        };
        // Each move starts from a current item set with NoUpdate, so nothing is ticked along the
        // way.
        for (const Move& m :
             {Move{"RR", 2, Qt::Key_Down, "PU", 0}, Move{"CP", 1, Qt::Key_Left, "DR", 2},
              Move{"DR", 0, Qt::Key_Right, "CP", 0}, Move{"PS", 0, Qt::Key_Up, "CS", 3}}) {
            QListWidget* from = list(m.from);
            from->setFocus();
            from->setCurrentRow(m.item, QItemSelectionModel::NoUpdate);
            QTest::keyClick(from, m.key);
            QCOMPARE(QApplication::focusWidget(), list(m.to));
            QCOMPARE(list(m.to)->currentRow(), m.toItem);
        }
        // Inside a list the arrows keep their own meaning.
        list("AI")->setFocus();
        // Item 4 is not on AI's edge, so Down stays in the list and moves to item 5; moving never
        // ticks, so nothing is marked as changed.
        list("AI")->setCurrentRow(4, QItemSelectionModel::NoUpdate);
        QTest::keyClick(list("AI"), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), list("AI"));
        QCOMPARE(list("AI")->currentRow(), 5);
        QVERIFY(!irf()->listsChanged());
        // Alt+G goes back to the grid.
        QTest::keyClick(list("AI"), Qt::Key_G, Qt::AltModifier);
        // Alt+G takes focus from a list back to the drug grid.
        QCOMPARE(QApplication::focusWidget(), grid());
    }

    // By default the rows follow SeqAdd; ticking "Sort as per PMP" reads them again in SeqDisplay
    // order, and unticking returns to SeqAdd.
    void sortAsPerPmp() {
        addDrugs({{1, 3, "Alpha"}, {2, 1, "Beta"}, {3, 2, "Gamma"}});
        openIrf();
        // Reads the names from the record's own drug model, row by row, in the grid's current
        // order.
        auto order = [this] {
            QStringList names;
            for (int r = 0; r < grid()->model()->rowCount(); ++r)
                names << irf()->drugModel()->valueAt(r, QStringLiteral("NAME")).toString();
            return names.join(QLatin1Char(' '));
        };
        QCOMPARE(order(), QStringLiteral("Alpha Beta Gamma"));
        QCOMPARE(grid()->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("IRF#"));
        QCOMPARE(grid()->model()->headerData(2, Qt::Horizontal).toString(),
                 QStringLiteral("DIRECTIONS"));
        QTest::mouseClick(irf()->chkSortDrugs, Qt::LeftButton);
        QVERIFY(irf()->chkSortDrugs->isChecked());
        QCOMPARE(order(), QStringLiteral("Beta Gamma Alpha"));
        // After the list is read again, its first row, Beta, is the selected drug.
        QCOMPARE(selectedDrugName(), QStringLiteral(" Beta "));
        QTest::mouseClick(irf()->chkSortDrugs, Qt::LeftButton);
        QCOMPARE(order(), QStringLiteral("Alpha Beta Gamma"));
    }

    // A drug deleted on the PMP side leaves the lists once they are written again.
    void refreshAfterDrugDeleted() {
        addDrugs({{1, 1, "Alpha"}, {2, 2, "Beta"}});
        // PS1 names both drugs; R1 names only Beta.
        setField(QStringLiteral("PS1"), QStringLiteral("1,2"));
        setField(QStringLiteral("R1"), QStringLiteral("2"));
        openIrf();
        QCOMPARE(irf()->lblIRFWithInterventions->text(),
                 QStringLiteral("IRF#'s with interventions: 1,2 "));
        QVERIFY(ReviewsDb().execute(QStringLiteral("DELETE FROM Drugs WHERE SeqAdd = 2")));
        m_pmp->RefreshIRFDrugs();
        QCOMPARE(grid()->model()->rowCount(), 1);
        // 2 leaves the summary once its drug is gone, although PS1 and R1 in the database still
        // name it.
        QCOMPARE(irf()->lblIRFWithInterventions->text(),
                 QStringLiteral("IRF#'s with interventions: 1 "));
        clickRow(0);
        QVERIFY(list("PS")->item(0)->isSelected());
        QVERIFY(!list("R")->item(0)->isSelected());
        clickItem(list("R"), 0);
        QVERIFY(m_pmp->WriteDatabase());
        // Writing R1 for Alpha drops 2, because no drug of the review has that number any more.
        QCOMPARE(stored(QStringLiteral("R1")).toString(), QStringLiteral("1"));
        // An item whose list did not change keeps its text until it is next written.
        QCOMPARE(stored(QStringLiteral("PS1")).toString(), QStringLiteral("1,2"));
    }

    // The comments column opens the comments box over its cell; what is typed is the drug's.
    void commentsBox() {
        addDrugs({{1, 1, "Alpha"}, {2, 2, "Beta"}});
        openIrf();
        clickRow(1);
        const QModelIndex cell = grid()->model()->index(1, 7);
        grid()->setFocus();
        grid()->setCurrentIndex(cell);
        // The grid's current column goes back to 1 while the box takes the typing.
        QCOMPARE(grid()->currentIndex().column(), 1);
        auto* box = irf()->txtDrugComments;
        QVERIFY(box->isVisible());
        QCOMPARE(QApplication::focusWidget(), box);
        // Focused, it reaches down to the bottom of the drug strip.
        QCOMPARE(box->geometry().bottom(), box->parentWidget()->height() - 1);
        // Escape shrinks the box back to the size and place of its cell without dropping the typed
        // text, which is saved below.
        QTest::keyClicks(box, QStringLiteral("check levels"));
        QTest::keyClick(box, Qt::Key_Escape);
        const QRect r = grid()->visualRect(cell);
        QCOMPARE(box->height(), r.height());
        // Compared in frmPMP coordinates because the box and the cell's viewport have different
        // parents.
        QCOMPARE(box->mapTo(m_pmp.get(), QPoint(0, 0)),
                 grid()->viewport()->mapTo(m_pmp.get(), r.topLeft()));
        // Back in the grid, Right goes to the box while it is shown.
        grid()->setFocus();
        // Right from the grid moves focus into the shown box rather than to the next cell.
        QTest::keyClick(grid(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), box);
        // Leaving Beta stores its comments before the write.
        clickRow(0);
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(ReviewsDb()
                     .scalar(QStringLiteral("SELECT COMMENTS FROM Drugs WHERE SeqAdd = 2"))
                     .toString(),
                 QStringLiteral("check levels"));
    }

    // The medication grid and the intervention record hold the same drug rows in two sources:
    // a change made in each to one drug survives the one save.
    void gridAndRecordOnOneDrug() {
        // The strength is edited in the medication grid's own model without updateRow, while the
        // tick and the comment go through the intervention record; one WriteDatabase must keep all
        // three.
        addDrugs({{1, 1, "Alpha"}, {2, 2, "Beta"}});
        openIrf();
        bound::RecordsetModel* drugs = m_pmp->drugsGrid()->model();
        QCOMPARE(drugs->index(1, drugs->columnOf(QStringLiteral("NAME"))).data().toString(),
                 QStringLiteral("Beta"));
        QVERIFY(drugs->setData(drugs->index(1, drugs->columnOf(QStringLiteral("STRENGTH"))),
                               QStringLiteral("2 daily")));

        clickRow(1);
        clickItem(list("CP"), 2);
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(1, 7));
        QCOMPARE(QApplication::focusWidget(), irf()->txtDrugComments);
        QTest::keyClicks(irf()->txtDrugComments, QStringLiteral("check levels"));
        clickRow(0);
        QVERIFY(m_pmp->WriteDatabase());

        auto beta = [](const char* field) {
            return ReviewsDb()
                .scalar(QStringLiteral("SELECT %1 FROM Drugs WHERE SeqAdd = 2")
                            .arg(QLatin1String(field)))
                .toString();
        };
        QCOMPARE(beta("STRENGTH"), QStringLiteral("2 daily"));
        QCOMPARE(beta("COMMENTS"), QStringLiteral("check levels"));
        // The field of CP item 2 must contain Beta's number, 2.
        QVERIFY(editor::IrfListContains(stored(editor::IrfFieldName("CP", 2)), 2));
    }

    // Comments typed for a drug on the intervention record are written, not dropped, when the
    // drug list is read again: after the medication grid writes or deletes another drug, and
    // when "(Sort as per PMP" is clicked. When the drug itself goes, the user hears of it. The
    // editor first showed another review, as it does in the program.
    void typedCommentsSurviveTheDrugListBeingRead_data() {
        // trigger names what makes the drug list be read again, betaComments is what Beta's
        // COMMENTS holds afterwards, and message is the warning expected beyond the delete
        // confirmation, if any.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("betaComments"); // stored afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("the grid writes another drug") << "write Alpha"
                                                      << "check levels" << QString();
        QTest::newRow("the grid deletes another drug") << "delete Alpha"
                                                       << "check levels" << QString();
        QTest::newRow("sort as per PMP") << "sort"
                                         << "check levels" << QString();
        // Beta's row is gone, so the later scalar read finds nothing and its text is empty,
        // matching the null QString given here.
        QTest::newRow("the grid deletes this drug")
            << "delete Beta" << QString()
            << "The comments typed for Beta could not be saved:\nRecord is deleted.";
    }

    void typedCommentsSurviveTheDrugListBeingRead() {
        QFETCH(QString, trigger);
        QFETCH(QString, betaComments);
        QFETCH(QString, message);
        // The editor first shows and leaves another review; then the drugs are added for kReview
        // and its record is opened.
        openEarlierReviewFirst();
        addDrugs({{1, 1, "Alpha"}, {2, 2, "Beta"}});
        openIrf();
        // The medication profile beside the intervention record.
        m_pmp->menuBar2()->AddFormClick();
        // AddFormClick followed by PMPClick adds the medication profile beside the record, so both
        // pages are shown.
        m_pmp->menuBar2()->PMPClick();
        QVERIFY(m_pmp->menuBar2()->PMP() && m_pmp->menuBar2()->IRF());

        // Beta's comments are typed but not yet stored when the trigger fires.
        clickRow(1);
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(1, 7));
        QCOMPARE(QApplication::focusWidget(), irf()->txtDrugComments);
        QTest::keyClicks(irf()->txtDrugComments, QStringLiteral("check levels"));

        lumira::drugs::DrugsGrid* pmpGrid = m_pmp->drugsGrid();
        bound::RecordsetModel* drugs = pmpGrid->model();
        // A delete trigger removes Beta's row 1 or Alpha's row 0; the write trigger uses row 0 and
        // the sort trigger uses no row.
        const int row = trigger.endsWith(QLatin1String("Beta")) ? 1 : 0;
        if (trigger == QLatin1String("write Alpha")) {
            QVERIFY(drugs->setData(drugs->index(0, drugs->columnOf(QStringLiteral("STRENGTH"))),
                                   QStringLiteral("2 daily")));
            // updateRow writes Alpha's row, and the record must then read its drug list again.
            QVERIFY(drugs->updateRow());
        } else if (trigger == QLatin1String("sort")) {
            QTest::mouseClick(irf()->chkSortDrugs, Qt::LeftButton);
        } else {
            // The Yes answer is scripted before removeRows, which asks for confirmation.
            m_boxes->answer(ui::Answer::Yes);
            QVERIFY(drugs->removeRows(row, 1));
        }
        // The messages are copied and the recorder cleared, so cleanup does not count the expected
        // ones as unexpected.
        QList<ui::MessageRecord> shown = m_boxes->shown();
        m_boxes->clear();
        // A delete always asks first; that confirmation is taken off before the remaining messages
        // are checked.
        if (trigger.startsWith(QLatin1String("delete")))
            QCOMPARE(shown.takeFirst().text,
                     QStringLiteral("Do you wish to delete the selected drug and\nany "
                                    "Intervention Record links to this drug?"));
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text, message);
            QCOMPARE(shown.first().title, QStringLiteral("Intervention Record"));
            QCOMPARE(shown.first().icon, ui::Icon::Warning);
        }
        // Nothing may be left pending in the record's drug source after the list is read again:
        // the typed comment was either written or reported.
        QVERIFY(!m_pmp->datIRFDrugs->dataChanged());
        QCOMPARE(ReviewsDb()
                     .scalar(QStringLiteral("SELECT COMMENTS FROM Drugs WHERE ReviewID = ? AND "
                                            "SeqAdd = 2"),
                             {kReview})
                     .toString(),
                 betaComments);
        // The list read again shows what is stored.
        const int drugsLeft = trigger.startsWith(QLatin1String("delete")) ? 1 : 2;
        // The list read again holds one drug after a delete and two otherwise; where Beta remains,
        // its comments match the stored value.
        QCOMPARE(irf()->drugModel()->rowCount(), drugsLeft);
        for (int r = 0; r < drugsLeft; ++r)
            if (irf()->drugModel()->valueAt(r, QStringLiteral("NAME")).toString() ==
                QLatin1String("Beta"))
                QCOMPARE(irf()->drugModel()->valueAt(r, QStringLiteral("COMMENTS")).toString(),
                         betaComments);
        QVERIFY(m_pmp->WriteDatabase());
    }

    // The drug list is read again after a change in the medication grid only while the
    // intervention record is shown; showing it reads the list.
    void drugListReadWhenTheRecordIsShown() {
        // After the earlier review is left, kReview is opened on its medication profile alone,
        // without the intervention record.
        openEarlierReviewFirst();
        addDrugs({{1, 1, "Alpha"}});
        state().CurrentReviewID = kReview;
        m_pmp->ShowPMP();
        QVERIFY(QTest::qWaitForWindowActive(m_pmp.get()));
        QVERIFY(!m_pmp->menuBar2()->IRF());
        // Counts each time the record's drug source is read again.
        QSignalSpy read(m_pmp->datIRFDrugs, &bound::DataSource::refreshed);
        bound::RecordsetModel* drugs = m_pmp->drugsGrid()->model();
        // Writes a name into row 1, past Alpha's single row; after updateRow the record later
        // lists two drugs.
        QVERIFY(drugs->setData(drugs->index(1, drugs->columnOf(QStringLiteral("NAME"))),
                               QStringLiteral("Beta")));
        QVERIFY(drugs->updateRow());
        // The list is not read while the record is hidden; showing the record reads it once and
        // picks up the new drug.
        QCOMPARE(read.count(), 0);
        m_pmp->menuBar2()->IRFClick();
        QCOMPARE(read.count(), 1);
        QCOMPARE(grid()->model()->rowCount(), 2);
        QVERIFY(m_pmp->WriteDatabase());
    }

    // What was typed in one review and not saved is never lost silently nor written into the
    // next one: the next review's opening writes it into its own review; a cancelled review
    // keeps nothing; what cannot be written any more is named, and the next review still opens
    // on its own rows.
    void editsLeftInTheEditorBeforeTheNextReview_data() {
        // how selects what happens to the earlier review's typed recommendation, earlierRec is its
        // REC afterwards, and message is the expected warning, if any.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QVariant>("earlierRec"); // stored afterwards
        QTest::addColumn<QString>("message");
        // When the text is left unsaved, it is written to the earlier review as the next review
        // opens.
        QTest::newRow("left unsaved") << "left" << QVariant(QStringLiteral("see GP")) << QString();
        QTest::newRow("cancelled") << "cancelled" << QVariant() << QString();
        // The earlier review's record row is deleted before the editor is left, so the pending
        // text has no row to go to and a warning names the table.
        QTest::newRow("its row gone meanwhile")
            << "row gone" << QVariant()
            << "Changes made to the previous review (Intervention_Record_Form) could not be "
               "saved:\nRecord is deleted.";
    }

    void editsLeftInTheEditorBeforeTheNextReview() {
        QFETCH(QString, how);
        QFETCH(QVariant, earlierRec);
        QFETCH(QString, message);
        // None of these cases writes the earlier review before leaving it; they differ only in
        // what happens to the typed text.
        showEarlierReview();
        m_pmp->txtRecommendation->setFocus();
        QTest::keyClicks(m_pmp->txtRecommendation, QStringLiteral("see GP"));
        // RollbackDatabase discards the typed text; the direct delete removes the row the text
        // would be written to.
        if (how == QLatin1String("cancelled"))
            m_pmp->RollbackDatabase();
        else if (how == QLatin1String("row gone"))
            QVERIFY(ReviewsDb().execute(
                QStringLiteral("DELETE FROM Intervention_Record_Form WHERE ReviewID = ?"),
                {m_earlier}));
        QWidget mainWindow;
        QVERIFY(editorfixture::leaveForMainWindow(*m_pmp, mainWindow));

        // kReview's own REC is set in the database before opening, so the box can be checked to
        // show it rather than the leftover "see GP".
        setField(QStringLiteral("REC"), QStringLiteral("dose review"));
        openIrf();
        const QList<ui::MessageRecord> shown = m_boxes->shown();
        m_boxes->clear();
        if (message.isEmpty()) {
            QVERIFY(shown.isEmpty());
        } else {
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().text, message);
            QCOMPARE(shown.first().icon, ui::Icon::Warning);
        }
        // The earlier review's REC is read straight from the database: the typed text when left
        // unsaved, and nothing when cancelled or when its row is gone.
        QCOMPARE(ReviewsDb().scalar(
                     QStringLiteral("SELECT REC FROM Intervention_Record_Form WHERE ReviewID = ?"),
                     {m_earlier}),
                 earlierRec);
        QCOMPARE(m_pmp->txtRecommendation->toPlainText(), QStringLiteral("dose review"));
        // Saving kReview keeps its own value, not the earlier review's text.
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored(QStringLiteral("REC")).toString(), QStringLiteral("dose review"));
    }

    // A picture of the lists with a drug selected, for a person to look at.
    void screenshot() {
        // Skipped unless LUMIRA_SHOTS names a folder; the picture is saved there as irf-lists.png.
        const QString folder = qEnvironmentVariable("LUMIRA_SHOTS");
        if (folder.isEmpty())
            QSKIP("LUMIRA_SHOTS names no folder for pictures");
        addDrugs(
            {{1, 1, "Warfarin 5mg tab"}, {2, 2, "Digoxin 62.5mcg tab"}, {3, 3, "Frusemide 40mg"}});
        m_pmp->resize(1100, 1000);
        openIrf();
        // Row 1 is Digoxin, whose ticks appear in the picture.
        clickRow(1);
        clickItem(list("CP"), 2);
        clickItem(list("AI"), 0);
        clickItem(list("R"), 3);
        clickItem(list("RR"), 1);
        clickItem(list("OED"), 0);
        clickItem(list("CS"), 2);
        QCoreApplication::sendPostedEvents(); // pending layout requests
        // Grabs only the intervention record frame, found by its object name.
        QWidget* sheet = m_pmp->findChild<QWidget*>(QStringLiteral("fraIRF"));
        QVERIFY(sheet->grab().save(QDir(folder).filePath(QStringLiteral("irf-lists.png"))));
    }
};

QTEST_MAIN(TestIrfSheet)
#include "tst_irfsheet.moc"
