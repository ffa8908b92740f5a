// The history and measurement sections of the review editor driven through their widgets:
// filled in, saved with WriteDatabase, opened again in a fresh editor and compared field by
// field; the choices' enabling, BMI, the checklist and its focus box, the tests grid, the
// home-review section, and the creatinine calculator with its text source.
#include "../../support/Clipping.h"
#include "EditorFixture.h"
#include "dictclient/TextInsertion.h"
#include "dictclient/TextSourceCreatinine.h"
#include "editor/frmPMP.h"
#include "editor/frmPMPMenu.h"
#include "editor/history/HabitHistoryGroup.h"
#include "editor/history/HistorySheet.h"
#include "editor/history/HomeReviewSection.h"
#include "editor/history/LabTestsGrid.h"
#include "editor/history/MedProblemsChecklist.h"
#include "editor/history/frmCreatinine.h"

#include "bound/BoundCheckBox.h"
#include "bound/BoundTextBox.h"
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
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace lumira;
using editor::HabitHistoryGroup;

namespace {

// Fixed IDs. kRosewood and kHome are the two nursing homes that init inserts, named Rosewood and
// DMMR. kReview is the single review that every test opens and that stored() always reads.
const QString kRosewood = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kHome = QStringLiteral("11111111-2222-3333-4444-666666666666");
const QString kReview = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");

using MainWindowProbe = editorfixture::QuietMainWindow;

// Clicks an item of a list where the user would.
void clickItem(QListWidget* list, int row) {
    // The list is scrolled first so that visualItemRect gives a rectangle that is on screen; for
    // an item scrolled out of view the click would miss.
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

// Returns the selected rows in ascending order, which is how the checklist and the DMMR lists show
// their ticks. It is compared with the expected rows both after clicking and after reopening.
QList<int> selectedRows(const QListWidget* list) {
    QList<int> rows;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            rows << i;
    return rows;
}

// Clicks a check box or option on its box and caption, not in the empty space beside them.
void clickButton(QAbstractButton* b) {
    // The point is six pixels in from the left edge at half the height, so the click stays near
    // the start of the button however wide its caption makes it.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Screenshots go to LUMIRA_SHOTS when it names a folder.
void shoot(QWidget* w, const QString& name) {
    // When LUMIRA_SHOTS is unset or empty nothing is grabbed, so a normal run writes no files.
    // When it is set, the folder is created if needed, and a failed save fails the test.
    const QString dir = qEnvironmentVariable("LUMIRA_SHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(dir + QLatin1Char('/') + name));
}

} // namespace

// init gives each test a fresh temporary folder, a new reviews database holding one review, a
// fixed clock and a new frmPMP. cleanup removes them in reverse order, so no test sees another
// test's data.
class TestHistorySheet : public QObject {
    Q_OBJECT

private:
    // Owns the temporary folder that holds Lumira.mdb. It is replaced in every init, so each
    // test's database lasts only until the next test starts.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The editor under test. reopen destroys and rebuilds it so that values are read back from the
    // database rather than from widgets still holding them.
    std::unique_ptr<frmPMP> m_pmp;
    // Stands in as the main window through SetMainWindowLink. It is linked in init and unlinked in
    // cleanup.
    MainWindowProbe m_main;
    // This is the date on every review date. With a DOB of 1944-03-05 the patient is exactly 80 on
    // it, which is the age the creatinine source hands to the calculator.
    const QDate m_today{2024, 3, 5};
    // sys::setClock in init returns this value, so the LstModDate written by a save can be
    // compared with it exactly.
    const QDateTime m_now{QDate(2024, 3, 5), QTime(10, 30)};

    // Inserts a Patient_Details row with a fixed name, a fixed DOB, gender 'M' and every date on
    // m_today, then adds the review's other rows through addReviewRows. QVERIFY2 prints the
    // database error if either step fails.
    void createReview(const QString& id, const QString& nhid) {
        db::Database& d = ReviewsDb();
        QVERIFY2(d.execute(QStringLiteral(
                               "INSERT INTO Patient_Details (ReviewID, NHID, Surname, Name, DOB, "
                               "Gender, FstRevDate, LstRevDate, IVRDate, LstModDate, "
                               "WorkflowRequired, WorkflowComplete, WorkflowManual, Deceased) "
                               "VALUES (?, ?, 'Lee', 'Bo', ?, 'M', ?, ?, ?, ?, 251663167, 0, "
                               "201326592, False)"),
                           {id, nhid, QDate(1944, 3, 5), m_today, m_today, m_today,
                            QDateTime(m_today, QTime(9, 0))}),
                 qPrintable(d.lastError().text));
        QVERIFY2(editorfixture::addReviewRows(d, id, m_today), qPrintable(d.lastError().text));
    }

    // Reads one field of kReview's row straight from the database. The field and table names are
    // pasted into the SQL, so bracketed names such as "[DATE]" pass through exactly as written.
    QVariant stored(const QString& table, const QString& field) {
        return ReviewsDb().scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE ReviewID = ?").arg(field, table), {kReview});
    }

    // The editor takes the review and home it shows from the shared state, so these must be set
    // before ShowPMP. Waiting for activation makes sure later key clicks reach the editor.
    void open(const QString& nhid) {
        state().CurrentReviewID = kReview;
        state().CurrentNHID = nhid;
        state().NewReview = false;
        m_pmp->ShowPMP();
        QVERIFY(QTest::qWaitForWindowActive(m_pmp.get()));
        // The floating toolbar appears on the focus timer's first tick; under the offscreen
        // platform it takes the activation, so the editor is made active again after it.
        QTRY_VERIFY(m_pmp->menuBar2()->isVisible());
        m_pmp->activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == m_pmp.get());
    }

    // The old editor is destroyed before the new one is built, so the second frmPMP carries
    // nothing over. Every check after reopen therefore tests what was saved.
    void reopen(const QString& nhid) {
        m_pmp.reset();
        m_pmp = std::make_unique<frmPMP>();
        open(nhid);
    }

    // Each habit is a HabitHistoryGroup, so the checks below use the same members (choices,
    // amount, years, Stopped) on smoking, caffeine and alcohol.
    HabitHistoryGroup* smoking() { return m_pmp->history->smoking; }
    HabitHistoryGroup* caffeine() { return m_pmp->history->caffeine; }
    HabitHistoryGroup* alcohol() { return m_pmp->history->alcohol; }

    // Typing into a grid cell: the first key opens the cell editor, which takes the rest.
    static void typeInGrid(QAbstractItemView* grid, const QString& text) {
        // Only the first character goes through keyClick, after toLatin1, so text passed here must
        // start with a plain character. The wait lets the cell editor open and take focus before
        // keyClicks sends it the rest.
        QTest::keyClick(grid, text.at(0).toLatin1());
        QTRY_VERIFY(QApplication::focusWidget() != grid);
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }

    // selectAll makes the typed text replace whatever the box held. Typing twice into one box
    // therefore leaves only the second value, which bodyMassIndexFollowsTyping relies on.
    static void type(QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }

private slots:
    // Each test starts from a reset AppState, a new database file in a new temporary folder and a
    // clock frozen at m_now. System parameters and report sections load only after the reviews
    // database is open, and the editor is built last, once database, state and main-window link
    // are all in place.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        state() = AppState();
        state().ProgramDir = m_dir->path();
        state().AppTitle = QStringLiteral("Lumira Vers 1.0.0 - ");
        sys::setClock([this] { return m_now; });
        const QString path = m_dir->filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(path, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        QVERIFY(ReviewsDb().open(path));
        QVERIFY(OpenSystemParameters());
        QVERIFY(LoadReportSections());
        // Both homes exist from the start. kRosewood is the home the review is created under, and
        // kHome, named DMMR, is the home that homeReviewSection moves the review to.
        for (const auto& f : {qMakePair(kRosewood, QStringLiteral("Rosewood")),
                              qMakePair(kHome, QStringLiteral("DMMR"))})
            QVERIFY(ReviewsDb().execute(
                QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                {f.first, f.second}));
        createReview(kReview, kRosewood);
        SetMainWindowLink(&m_main);
        m_pmp = std::make_unique<frmPMP>();
    }

    // The editor is destroyed first, while the databases and the main-window link it uses still
    // exist. The clock is then released and the shared state reset, so the next init starts clean.
    void cleanup() {
        m_pmp.reset();
        SetMainWindowLink(nullptr);
        SystemParameters().close();
        ReviewsDb().close();
        sys::setClock({});
        state() = AppState();
    }

    // ---- The whole history and measurements, saved and opened again -------------------------

    void fillSaveReopen() {
        // The boxes object records the message boxes shown while it lives. The check after the
        // save expects none, and on failure it prints the last box's text.
        ui::ScriptedMessageBoxes boxes;
        open(kRosewood);
        // A review with no history starts with every habit unknown and its fields off.
        for (HabitHistoryGroup* g : {smoking(), caffeine(), alcohol()}) {
            QVERIFY(g->optUnknown->isChecked());
            QVERIFY(!g->txtAmount->isEnabled());
            QVERIFY(!g->chkStop->isEnabled());
            QVERIFY(!g->txtStop->isEnabled());
        }
        QVERIFY(!alcohol()->optDay->isEnabled());

        // Choosing Yes enables the amount and years boxes. Typing 5 as the years stopped ticks
        // Stopped by itself, so chkStop is never clicked here.
        clickButton(smoking()->optYes);
        QVERIFY(smoking()->txtAmount->isEnabled());
        QVERIFY(smoking()->txtYears->isEnabled());
        type(smoking()->txtAmount, QStringLiteral("1"));
        type(smoking()->txtYears, QStringLiteral("20"));
        type(smoking()->txtStop, QStringLiteral("5"));
        QVERIFY(smoking()->chkStop->isChecked()); // typing years ago ticks "Stopped"

        clickButton(caffeine()->optYes);
        type(caffeine()->txtAmount, QStringLiteral("3"));

        clickButton(alcohol()->optYes);
        QVERIFY(alcohol()->optWeek->isEnabled());
        type(alcohol()->txtAmount, QStringLiteral("2"));
        clickButton(alcohol()->optWeek);

        type(m_pmp->history->txtNumMeal, QStringLiteral("3"));
        m_pmp->history->txtFoodRest->setFocus();
        QTest::keyClicks(m_pmp->history->txtFoodRest, QStringLiteral("Low salt"));

        // 70 kg at 175 cm gives 70 / (1.75 × 1.75) = 70 / 3.0625 = 22.86, which shows to one
        // decimal as 22.9.
        type(m_pmp->txtHeight, QStringLiteral("175"));
        type(m_pmp->txtWeight, QStringLiteral("70"));
        QCOMPARE(m_pmp->lblBMIVal->text(), QStringLiteral("22.9"));

        // List rows are stored one field higher: rows 0, 21 and 33 become Prob1, Prob22 and
        // Prob34. Row 34 is a blank filler that a click leaves unselected.
        editor::MedProblemsChecklist* list = m_pmp->lstMedProb;
        list->setFocus();
        for (int row : {0, 21, 33, 34})
            clickItem(list, row);
        QCOMPARE(selectedRows(list), (QList<int>{0, 21, 33})); // the blank filler stays off

        // One test row typed into the grid's new-row line; Enter moves on to the next cell.
        editor::LabTestsGrid* grid = m_pmp->dbgTestRes;
        grid->setFocus();
        // Column 0 holds the hidden ReviewID, so typing starts in column 1. The stored values
        // below show that columns 1, 2 and 3 are DATE, TEST and RESULT.
        grid->setCurrentIndex(grid->model()->index(0, 1));
        typeInGrid(grid, QStringLiteral("01/03/2024"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->currentIndex().column(), 2);
        typeInGrid(grid, QStringLiteral("INR"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->currentIndex().column(), 3);
        typeInGrid(grid, QStringLiteral("2.5"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->currentIndex().column(), 3); // the last cell of the new row

        // Screenshots of the two sheets, written only when LUMIRA_SHOTS is set.
        shoot(m_pmp->findChild<QWidget*>(QStringLiteral("fraPMPSheet(1)")),
              QStringLiteral("history-sheet.png"));
        shoot(m_pmp->findChild<QWidget*>(QStringLiteral("fraPMPSheet(2)")),
              QStringLiteral("conditions-tests-sheet.png"));

        // The save builds the summary sentences checked below from the typed values. For example,
        // amount 1, years 20 and stopped 5 give "Smoked 1 packs a day for 20 years and stopped 5
        // year(s) ago."
        QVERIFY(m_pmp->WriteDatabase());
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last().text));

        QCOMPARE(stored("Patient_History", "Smoked").toBool(), true);
        QCOMPARE(stored("Patient_History", "NeverSmoke").toBool(), false);
        QCOMPARE(stored("Patient_History", "SmokeHist").toString(),
                 QStringLiteral("Smoked 1 packs a day for 20 years and stopped 5 year(s) ago."));
        QCOMPARE(stored("Patient_History", "SmokeStop").toBool(), true);
        QCOMPARE(stored("Patient_History", "SmokeYearStop").toString(), QStringLiteral("5"));
        QCOMPARE(stored("Patient_History", "Caf").toBool(), true);
        QCOMPARE(stored("Patient_History", "CafHist").toString(),
                 QStringLiteral("Consumed 3 drinks per day."));
        QCOMPARE(stored("Patient_History", "Alco").toBool(), true);
        QCOMPARE(stored("Patient_History", "AlcoHist").toString(),
                 QStringLiteral("Consumed 2 drinks per week."));
        QCOMPARE(stored("Patient_History", "AlcoPer").toString(), QStringLiteral("week"));
        QCOMPARE(stored("Patient_History", "NumMeals").toString(), QStringLiteral("3"));
        QCOMPARE(stored("Patient_History", "FoodRest").toString(), QStringLiteral("Low salt"));
        QCOMPARE(stored("Patient_Details", "Height").toString(), QStringLiteral("175"));
        // All 34 problem fields are checked, so a stray tick on an unclicked item fails the test
        // as surely as a missing one.
        for (int i = 1; i <= 34; ++i)
            QCOMPARE(stored("Medical_Problems", QStringLiteral("Prob%1").arg(i)).toBool(),
                     i == 1 || i == 22 || i == 34);
        QCOMPARE(stored("Test_Results", "TEST").toString(), QStringLiteral("INR"));
        QCOMPARE(stored("Test_Results", "[DATE]").toString(), QStringLiteral("01/03/2024"));
        QCOMPARE(stored("Test_Results", "RESULT").toString(), QStringLiteral("2.5"));
        // The review was created with WorkflowComplete 0, so bit 16 must have been set by this
        // save. LstModDate must equal the frozen clock.
        QVERIFY(stored("Patient_Details", "WorkflowComplete").toInt() & 16);
        QCOMPARE(stored("Patient_Details", "LstModDate").toDateTime(), m_now);

        // After reopening, every widget must show what was saved. txtStop is enabled again because
        // the stop tick was stored, and the BMI label shows 22.9 once more.
        reopen(kRosewood);
        QVERIFY(smoking()->optYes->isChecked());
        QCOMPARE(smoking()->txtAmount->text(), QStringLiteral("1"));
        QCOMPARE(smoking()->txtYears->text(), QStringLiteral("20"));
        QVERIFY(smoking()->chkStop->isChecked());
        QCOMPARE(smoking()->txtStop->text(), QStringLiteral("5"));
        QVERIFY(smoking()->txtStop->isEnabled());
        QVERIFY(caffeine()->optYes->isChecked());
        QCOMPARE(caffeine()->txtAmount->text(), QStringLiteral("3"));
        QVERIFY(!caffeine()->chkStop->isChecked());
        QVERIFY(!caffeine()->txtStop->isEnabled());
        QVERIFY(alcohol()->optYes->isChecked());
        QVERIFY(alcohol()->optWeek->isChecked());
        QCOMPARE(alcohol()->txtAmount->text(), QStringLiteral("2"));
        QCOMPARE(m_pmp->history->txtNumMeal->text(), QStringLiteral("3"));
        QCOMPARE(m_pmp->history->txtFoodRest->toPlainText(), QStringLiteral("Low salt"));
        QCOMPARE(m_pmp->lblBMIVal->text(), QStringLiteral("22.9"));
        QCOMPARE(selectedRows(m_pmp->lstMedProb), (QList<int>{0, 21, 33}));
        // On opening, the checklist's current row is the first item, whatever rows are selected.
        QCOMPARE(m_pmp->lstMedProb->currentRow(), 0);
        bound::RecordsetModel* model = m_pmp->dbgTestRes->recordsetModel();
        QCOMPARE(model->rowCount(), 2); // the row and the new-row line
        QCOMPARE(model->valueAt(0, QStringLiteral("TEST")).toString(), QStringLiteral("INR"));
        QCOMPARE(model->valueAt(0, QStringLiteral("RESULT")).toString(), QStringLiteral("2.5"));
    }

    // Stored history has smoking on Yes with no stop, and alcohol per 'Week' (capitalised as
    // stored) with a 3-year stop; Never then clears the detail fields. After the save, smoking
    // keeps its earlier SmokeHist sentence while alcohol gets "Never consumed.". Caffeine, left
    // unknown, is written as "Unknown".
    void neverChoicesKeepTheOldSummary() {
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("UPDATE Patient_History SET Smoked = True, PackPerDay = '2', "
                           "SmokeYears = '10', SmokeHist = 'Smoked 2 packs a day for 10 years.', "
                           "Alco = True, AlcoPerDay = '1', AlcoPer = 'Week', AlcoStop = True, "
                           "AlcoYearStop = '3'")));
        open(kRosewood);
        QVERIFY(smoking()->optYes->isChecked());
        QVERIFY(!smoking()->chkStop->isChecked());
        QVERIFY(!smoking()->txtStop->isEnabled()); // enabled only when stopped
        QVERIFY(alcohol()->optWeek->isChecked());
        QVERIFY(alcohol()->txtStop->isEnabled());

        // Never clears the amount and years and disables the details. For alcohol it also unticks
        // Stopped, empties the stop years and disables the day/week choice.
        clickButton(smoking()->optNever);
        QVERIFY(smoking()->txtAmount->text().isEmpty());
        QVERIFY(smoking()->txtYears->text().isEmpty());
        QVERIFY(!smoking()->txtAmount->isEnabled());
        QVERIFY(!smoking()->chkStop->isEnabled());
        clickButton(alcohol()->optNever);
        QVERIFY(!alcohol()->chkStop->isChecked());
        QVERIFY(!alcohol()->optWeek->isEnabled());
        QVERIFY(alcohol()->txtStop->text().isEmpty());

        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored("Patient_History", "NeverSmoke").toBool(), true);
        QCOMPARE(stored("Patient_History", "Smoked").toBool(), false);
        QCOMPARE(stored("Patient_History", "SmokeHist").toString(),
                 QStringLiteral("Smoked 2 packs a day for 10 years."));
        QVERIFY(stored("Patient_History", "PackPerDay").toString().isEmpty());
        QCOMPARE(stored("Patient_History", "AlcoNever").toBool(), true);
        QCOMPARE(stored("Patient_History", "AlcoHist").toString(),
                 QStringLiteral("Never consumed."));
        QCOMPARE(stored("Patient_History", "AlcoStop").toBool(), false);
        QCOMPARE(stored("Patient_History", "CafHist").toString(), QStringLiteral("Unknown"));

        reopen(kRosewood);
        QVERIFY(smoking()->optNever->isChecked());
        QVERIFY(alcohol()->optNever->isChecked());
        QVERIFY(caffeine()->optUnknown->isChecked());
    }

    // Caffeine is stored as consumed, so Yes is already on, and txtStop stays disabled until
    // Stopped is ticked. The key filters keep only what each box accepts: "1x.5" gives "15" and
    // "a2.5-3" gives "2.5-3". The saved sentence joins both values.
    void typingImpliesTheChoice() {
        QVERIFY(ReviewsDb().execute(QStringLiteral("UPDATE Patient_History SET Caf = True")));
        open(kRosewood);
        // Consumed, not stopped: typing how long ago ticks "Stopped".
        type(caffeine()->txtAmount, QStringLiteral("1-2"));
        QVERIFY(caffeine()->optYes->isChecked());
        QVERIFY(caffeine()->txtStop->isEnabled() == false);
        clickButton(caffeine()->chkStop);
        QVERIFY(caffeine()->chkStop->isChecked());
        QVERIFY(caffeine()->txtStop->isEnabled());
        // Only digits go into a years box.
        type(caffeine()->txtStop, QStringLiteral("1x.5"));
        QCOMPARE(caffeine()->txtStop->text(), QStringLiteral("15"));
        // The amount takes digits, "." and "-".
        type(caffeine()->txtAmount, QStringLiteral("a2.5-3"));
        QCOMPARE(caffeine()->txtAmount->text(), QStringLiteral("2.5-3"));
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored("Patient_History", "CafHist").toString(),
                 QStringLiteral("Consumed 2.5-3 drinks per day and stopped 15 year(s) ago."));
    }

    // A stored NADietHist tick disables the meal and food-restriction fields and paints the meal
    // box in the Button colour. Unticking restores the Base colour and enables them, and the save
    // writes the tick back as false.
    void dietNotApplicable() {
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("UPDATE Patient_History SET NADietHist = True, NumMeals = '2'")));
        open(kRosewood);
        // The stored tick disables the fields as a click would.
        QVERIFY(m_pmp->history->chkNADiet->isChecked());
        QVERIFY(!m_pmp->history->txtNumMeal->isEnabled());
        QVERIFY(!m_pmp->history->txtFoodRest->isEnabled());
        QCOMPARE(m_pmp->history->txtNumMeal->palette().color(QPalette::Base),
                 QPalette().color(QPalette::Button));
        clickButton(m_pmp->history->chkNADiet);
        QVERIFY(m_pmp->history->txtNumMeal->isEnabled());
        QVERIFY(m_pmp->history->txtFoodRest->isEnabled());
        QCOMPARE(m_pmp->history->txtNumMeal->palette().color(QPalette::Base),
                 QPalette().color(QPalette::Base));
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored("Patient_History", "NADietHist").toBool(), false);
    }

    // The label follows every typed value. Weight 70 with height 30 and weight 9 with height 175
    // (about 2.9) both leave it blank, while 70 at 175 gives 22.9.
    void bodyMassIndexFollowsTyping() {
        open(kRosewood);
        type(m_pmp->txtWeight, QStringLiteral("70"));
        type(m_pmp->txtHeight, QStringLiteral("30"));
        QCOMPARE(m_pmp->lblBMIVal->text(), QString());
        type(m_pmp->txtHeight, QStringLiteral("175"));
        QCOMPARE(m_pmp->lblBMIVal->text(), QStringLiteral("22.9"));
        type(m_pmp->txtWeight, QStringLiteral("9"));
        QCOMPARE(m_pmp->lblBMIVal->text(), QString());
    }

    // ---- Checklist keys and focus box ---------------------------------------------------------

    void checklistKeysAndFocusBox() {
        // The right arrow from row 24 lands on row 1 and the left arrow brings it back, so row 24
        // heads the last column. Space then selects the current row without moving it.
        open(kRosewood);
        editor::MedProblemsChecklist* list = m_pmp->lstMedProb;
        list->scrollToItem(list->item(0));
        list->setFocus();
        QTRY_VERIFY(list->hasFocus());
        list->setCurrentRow(24, QItemSelectionModel::NoUpdate);
        QTest::keyClick(list, Qt::Key_Right);
        QCOMPARE(list->currentRow(), 1); // from the last column to the next row of the first
        QTest::keyClick(list, Qt::Key_Left);
        QCOMPARE(list->currentRow(), 24);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(selectedRows(list), QList<int>{24});
        QCOMPARE(list->currentRow(), 24);

        // picHighlight is a label that shows the current item's text in the Highlight colour over
        // the list. For row 24 it sits at the top of the third column, two cell widths in, and it
        // hides once focus leaves the list.
        auto* box = m_pmp->findChild<QLabel*>(QStringLiteral("picHighlight"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->text(), QStringLiteral("     arthritis or joint problems?"));
        QCOMPARE(box->palette().color(QPalette::Window), QPalette().color(QPalette::Highlight));
        // Third column, first row.
        const int cellWidth = (list->width() - 4) / 3;
        QCOMPARE(box->geometry().topLeft(), list->pos() + QPoint(cellWidth * 2, 0));
        shoot(list->parentWidget(), QStringLiteral("checklist-focus-box.png"));
        m_pmp->txtExistProb->setFocus();
        QTRY_VERIFY(!box->isVisible());

        // A click starts editing the record, so that the save writes it.
        QVERIFY(m_pmp->WriteDatabase());
        // Row 24 is stored as Prob25.
        QCOMPARE(stored("Medical_Problems", "Prob25").toBool(), true);
    }

    // ---- Tests grid ---------------------------------------------------------------------------

    void testsGridWritesRowOnLeaving() {
        // On focus the grid starts in column 1 and shows a bold header. When focus leaves, the
        // header goes back to normal and the half-typed row, holding only the date "today", is
        // written to Test_Results before any save.
        open(kRosewood);
        editor::LabTestsGrid* grid = m_pmp->dbgTestRes;
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        QCOMPARE(grid->currentIndex().column(), 1); // never the hidden ReviewID column
        QVERIFY(grid->horizontalHeader()->font().bold());
        typeInGrid(grid, QStringLiteral("today"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->currentIndex().column(), 2);
        // Leaving the grid with the row half typed writes it.
        m_pmp->txtExistProb->setFocus();
        QTRY_VERIFY(!grid->horizontalHeader()->font().bold());
        QCOMPARE(ReviewsDb()
                     .scalar(QStringLiteral("SELECT Count(*) FROM Test_Results WHERE ReviewID = ? "
                                            "AND [DATE] = 'today'"),
                             {kReview})
                     .toInt(),
                 1);
        QVERIFY(m_pmp->WriteDatabase());
        QVERIFY(stored("Patient_Details", "WorkflowComplete").toInt() & 16);
        QCOMPARE(stored("Patient_Details", "LstModDate").toDateTime(), m_now);
    }

    // Enter moves on to the next cell, but the row is still open in the grid. WriteDatabase has to
    // write that pending row so that TEST holds Potassium.
    void savedWhileTypingInGrid() {
        open(kRosewood);
        editor::LabTestsGrid* grid = m_pmp->dbgTestRes;
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        grid->setCurrentIndex(grid->model()->index(0, 2));
        typeInGrid(grid, QStringLiteral("Potassium"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The save comes while the row is still open in the grid: it is written, not dropped.
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored("Test_Results", "TEST").toString(), QStringLiteral("Potassium"));
    }

    // A test row that cannot be written fails the save with a message; the row stays in the grid
    // as typed and the user is put on it.
    void savedTestRowThatCannotBeWritten() {
        // An existing row is edited rather than a new one, so that deleting it from outside makes
        // the write fail.
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("INSERT INTO Test_Results (ReviewID, [DATE], TEST, RESULT) VALUES "
                           "(?, '01/02/2024', 'INR', '2.1')"),
            {kReview}));
        open(kRosewood);
        editor::LabTestsGrid* grid = m_pmp->dbgTestRes;
        grid->setFocus();
        QTRY_VERIFY(grid->hasFocus());
        grid->setCurrentIndex(grid->model()->index(0, 2));
        typeInGrid(grid, QStringLiteral("Potassium"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(grid->currentIndex().column(), 3); // still on the row, not yet written
        // Another program removes the row meanwhile.
        QProcess other;
        // The row is deleted through the database file by a sqlite3 program found on the path, so
        // the test needs that program. Its exit code must be 0 before the save is tried.
        other.start(
            QStringLiteral("sqlite3"),
            {m_dir->filePath(QStringLiteral("Lumira.mdb")),
             QStringLiteral("DELETE FROM Test_Results WHERE ReviewID = '%1'").arg(kReview)});
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0);
        // Boxes are recorded only from here on, after the deletion, so the single box counted is
        // the save's error.
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(!m_pmp->WriteDatabase());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The review could not be saved.\n3167, Record is deleted.\n\nThe "
                                "review stays open with everything you typed; correct it or put "
                                "the problem right, then save again."));
        // After the failed save, focus is on the grid, the model still holds the typed value and
        // the editor stays open.
        QCOMPARE(m_pmp->focusWidget(), static_cast<QWidget*>(grid));
        bound::RecordsetModel* model = grid->recordsetModel();
        QCOMPARE(model->valueAt(0, QStringLiteral("TEST")).toString(), QStringLiteral("Potassium"));
        QVERIFY(m_pmp->isVisible());
    }

    // ---- Home review --------------------------------------------------------------------------

    void homeReviewSection() {
        // Both the stored row and the state move to kHome, so the editor opens on the home-review
        // section for this review.
        QVERIFY(
            ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET NHID = ?"), {kHome}));
        open(kHome);
        editor::HomeReviewSection* home = m_pmp->homeReview;
        // A new DMMR record: no dose choice stored yet shows "Partner / Carer" (not self).
        QVERIFY(home->optDMMRMedicateCarer->isChecked());
        // The entries are self-medicated, issue rows 0 and 4, vaccination rows 2 and 5, and the
        // equipment text. The field checks below show that those rows are IssueVision,
        // IssueCognition, VaccFlu and VaccPneumococcal.
        clickButton(home->optDMMRMedicateSelf);
        home->lstDMMRIssues->setFocus();
        clickItem(home->lstDMMRIssues, 0);
        clickItem(home->lstDMMRIssues, 4);
        home->lstDMMRVacc->setFocus();
        clickItem(home->lstDMMRVacc, 2);
        clickItem(home->lstDMMRVacc, 5);
        home->txtDMMREquipment->setFocus();
        QTest::keyClicks(home->txtDMMREquipment, QStringLiteral("Webster pack"));
        shoot(m_pmp->findChild<QWidget*>(QStringLiteral("fraDMMR")),
              QStringLiteral("home-review-sheet.png"));
        QVERIFY(m_pmp->WriteDatabase());

        QCOMPARE(stored("DMMR", "SelfMedicated").toBool(), true);
        QCOMPARE(stored("DMMR", "AidsEquip").toString(), QStringLiteral("Webster pack"));
        const QStringList on = {"IssueVision", "IssueCognition", "VaccFlu", "VaccPneumococcal"};
        // All twelve issue and vaccination fields are compared, and each failure names its field,
        // so an unwanted tick is caught as well as a missing one.
        for (const char* f : {"IssueVision", "IssueHearing", "IssueLiteracy", "IssueSwallowing",
                              "IssueCognition", "IssueDexterity", "VaccTetanus", "VaccRubella",
                              "VaccFlu", "VaccHepA", "VaccHepB", "VaccPneumococcal"})
            QVERIFY2(stored("DMMR", QLatin1String(f)).toBool() == on.contains(QLatin1String(f)), f);

        reopen(kHome);
        // home must be fetched again, because the old pointer belonged to the destroyed editor.
        home = m_pmp->homeReview;
        QVERIFY(home->optDMMRMedicateSelf->isChecked());
        QCOMPARE(selectedRows(home->lstDMMRIssues), (QList<int>{0, 4}));
        QCOMPARE(selectedRows(home->lstDMMRVacc), (QList<int>{2, 5}));
        QCOMPARE(home->txtDMMREquipment->toPlainText(), QStringLiteral("Webster pack"));
    }

    // ---- Creatinine clearance -----------------------------------------------------------------

    void creatinineCalculator() {
        // The calculator runs on its own here. Age 80, weight 60 and serum 0.1 in the default
        // units give 44.2 per minute. The other results follow from that value: per second 44.2 /
        // 60 ≈ 0.737; female about 0.85 × 44.2 ≈ 37.6; with optSerumPerMicL, 0.1 gives 1000 ×
        // 44.226 = 44226, and 100 gives 44.2 again.
        editor::frmCreatinine calc;
        calc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&calc));
        QCOMPARE(calc.windowTitle(), QStringLiteral("Lumira - Creatinine Clearance Calculator"));
        QVERIFY(calc.optSerumPerMilL->isChecked());
        QVERIFY(calc.optMale->isChecked());
        QVERIFY(calc.optClearancePerMin->isChecked());
        QVERIFY(!calc.cmdCopy->isEnabled());
        QTest::keyClicks(calc.txtAge, QStringLiteral("80"));
        // Keys other than digits are dropped, so "60kg" leaves "60".
        QTest::keyClicks(calc.txtWeight, QStringLiteral("60kg"));
        QCOMPARE(calc.txtWeight->text(), QStringLiteral("60"));
        QTest::keyClicks(calc.txtSerum, QStringLiteral("0.1"));
        QCOMPARE(calc.txtResult->text(), QStringLiteral("44.2"));
        QVERIFY(calc.cmdCopy->isEnabled());
        QVERIFY(calc.GotValue());
        // The result follows the unit and gender shown beside it.
        clickButton(calc.optClearancePerSec);
        QCOMPARE(calc.txtResult->text(), QStringLiteral("0.737"));
        clickButton(calc.optClearancePerMin);
        clickButton(calc.optFemale);
        QCOMPARE(calc.txtResult->text(), QStringLiteral("37.6"));
        clickButton(calc.optMale);
        clickButton(calc.optSerumPerMicL);
        QCOMPARE(calc.txtResult->text(), QStringLiteral("44226")); // 0.1 µmol/L: whole numbers
        calc.txtSerum->setText(QStringLiteral("100"));
        QCOMPARE(calc.txtResult->text(), QStringLiteral("44.2"));
        shoot(&calc, QStringLiteral("creatinine.png"));
        // clippedTexts lists texts that don't fit their widgets. Any entry fails the test and is
        // printed.
        const QStringList cut = clipping::clippedTexts(&calc);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // An age of 9 or a serum of 0 gives no result; with no result the copy button is disabled
        // and GotValue is false. Cancel clears GotValue and hides the dialog even when the result
        // is valid.
        calc.txtAge->setText(QStringLiteral("9"));
        QVERIFY(calc.txtResult->text().isEmpty());
        QVERIFY(!calc.cmdCopy->isEnabled());
        QVERIFY(!calc.GotValue());
        calc.txtAge->setText(QStringLiteral("80"));
        calc.txtSerum->setText(QStringLiteral("0"));
        QVERIFY(calc.txtResult->text().isEmpty());
        QVERIFY(!calc.cmdCopy->isEnabled());
        calc.txtSerum->setText(QStringLiteral("100"));
        QVERIFY(calc.GotValue());
        QTest::mouseClick(calc.cmdCancel, Qt::LeftButton);
        QVERIFY(!calc.GotValue());
        QVERIFY(!calc.isVisible());
    }

    // Both rows run the same calculation. copy chooses the button the scripted user presses, and
    // field is what the line edit must hold afterwards: the result and unit added at the cursor,
    // or the text untouched on cancel.
    void creatinineTextSource_data() {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("field");
        QTest::newRow("copied after a full stop") << true << "CrCl est. 44.2mL/min";
        QTest::newRow("cancelled") << false << "CrCl est. ";
    }
    void creatinineTextSource() {
        QFETCH(bool, copy);
        QFETCH(QString, field);
        open(kRosewood);
        m_pmp->txtWeight->setText(QStringLiteral("60"));
        // The line edit is a child of the editor. Its cursor is placed at the end so the inserted
        // value lands after "CrCl est. ".
        QLineEdit box(m_pmp.get());
        box.setText(QStringLiteral("CrCl est. "));
        box.setCursorPosition(int(box.text().size()));
        // The user's part: read what the calculator was given, type the serum value, answer.
        QString age, weight, result;
        bool male = false;
        // Queued before InsertFromTextSource is called, this runs from the event loop while that
        // call has the calculator open. It records what the calculator was prefilled with, types
        // the serum and presses the chosen button.
        QTimer::singleShot(0, this, [&] {
            auto* calc = m_pmp->findChild<editor::frmCreatinine*>();
            QVERIFY(calc);
            QTRY_VERIFY(calc->isVisible());
            age = calc->txtAge->text();
            weight = calc->txtWeight->text();
            male = calc->optMale->isChecked();
            QTest::keyClicks(calc->txtSerum, QStringLiteral("0.1"));
            result = calc->txtResult->text();
            QTest::mouseClick(copy ? calc->cmdCopy : calc->cmdCancel, Qt::LeftButton);
        });
        // The source is built from the editor's patient: age 80 from the DOB and m_today, weight
        // 60 from txtWeight, and male from gender 'M'. The call returns true only when the value
        // was copied.
        clsTextSourceCreatinine source(m_pmp->creatininePatient());
        QCOMPARE(InsertFromTextSource(&box, source, m_pmp.get()), copy);
        QCOMPARE(age, QStringLiteral("80"));
        QCOMPARE(weight, QStringLiteral("60"));
        QVERIFY(male);
        QCOMPARE(result, QStringLiteral("44.2"));
        QCOMPARE(box.text(), field);
    }
};

QTEST_MAIN(TestHistorySheet)
#include "tst_history_sheet.moc"
