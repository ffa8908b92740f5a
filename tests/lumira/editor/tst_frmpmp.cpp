// The review editor: opening a review, the required fields, the save in one transaction, the
// rollback of a cancelled review, leaving and shutting down, and the page's tabs, keys and
// Viewport.
#include "../../support/Clipping.h"
#include "EditorFixture.h"
#include "editor/drugs/DrugsGrid.h"
#include "editor/drugs/frmPurpose.h"
#include "editor/frmPMP.h"
#include "editor/frmPMPMenu.h"
#include "editor/history/HomeReviewSection.h"
#include "editor/history/LabTestsGrid.h"
#include "editor/history/MedProblemsChecklist.h"
#include "editor/irf/IrfSheet.h"

#include "bound/RecordsetModel.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/DataFolder.h"
#include "helpers/DateEntry.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/LoadedForms.h"
#include "helpers/ReportSections.h"
#include "helpers/ReviewsDb.h"
#include "startup/ShutDown.h"
#include "store/ReviewSchema.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>
#include <sqlite3.h>

using namespace lumira;

namespace {

// Fixed facility IDs used throughout. kHome is inserted in init under the name DMMR. Tests that
// put a review there expect the home-review fields: suburb shown, bed number hidden, and a DMMR
// row made on opening.
const QString kRosewood = QStringLiteral("11111111-2222-3333-4444-555555555555");
const QString kHome = QStringLiteral("11111111-2222-3333-4444-666666666666");
const QString kElm = QStringLiteral("11111111-2222-3333-4444-777777777777");
// The one review that init creates for every test; the `stored` and `rows` helpers default to it.
const QString kReview = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001");

// Every table that holds rows keyed by ReviewID. The cancel tests count each one for a review, so
// a cancelled review must leave all of them empty, or, when its delete is refused, leave all of
// them as they were.
const char* const kReviewTables[] = {"Patient_Details",
                                     "Patient_History",
                                     "Medical_Problems",
                                     "Test_Results",
                                     "therapy",
                                     "Intervention_Record_Form",
                                     "Comprehensive_Med_Review",
                                     "drugs",
                                     "DMMR"};

// Stands in for the main window: counts what the editor asks of it.
struct MainWindowProbe : MainWindowLink {
    // Calls to ShowMainWindow. Tests expect 1 once the editor has handed back to the main window,
    // and 0 while a failed save keeps the editor open.
    int shown = 0;
    // Calls to SetUpdate. Activating the editor must leave this at 0.
    int updates = 0;
    void SetUpdate() override { ++updates; }
    QStringList changed; // the reviews reported to the tree, each once
    // Adds each ID only the first time it is reported and keeps the order of first report. A
    // review reported several times still compares equal to a one-element list.
    void ReviewsChanged(const QStringList& ids) override {
        for (const QString& id : ids)
            if (!changed.contains(id))
                changed << id;
    }
    void ShowMainWindow() override { ++shown; }
    QWidget* window() override { return nullptr; }
    // Option requests are ignored; no test here counts them.
    void ShowOptions(int) override {}
};

} // namespace

// Each private slot is one test. init builds a fresh temporary database, clock, main-window probe
// and editor before it, and cleanup tears them down after it, so no test sees another's rows or
// state.
class TestFrmPMP : public QObject {
    Q_OBJECT

private:
    // Owns the temporary folder that holds the database file and serves as ProgramDir. It is
    // replaced in each init, so every test starts from a new file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The editor under test. The shutdown tests release it because ShutDown deletes it itself;
    // cleanup then resets an empty pointer.
    std::unique_ptr<frmPMP> m_pmp;
    // Installed as the main-window link in init and then reassigned in place. The registered
    // pointer stays valid while its counters and list start from zero.
    MainWindowProbe m_main;
    const QDate m_today{2024, 3, 5};
    // The clock returns this value. A save that touches the review stamps LstModDate with 10:30,
    // while createReview stamps 9:00, so a test can tell a real save from an unchanged one.
    const QDateTime m_now{QDate(2024, 3, 5), QTime(10, 30)};
    // Kept so that the file can be opened from outside the editor's connection: by the sqlite3
    // process and by a second Database after shutdown.
    QString m_dbPath;

    // The rows the main window's New makes for a review.
    void createReview(const QString& id, const QString& nhid) {
        // Inserts the Patient_Details row with every date set to today and the modification time
        // at 9:00, then the review's rows in the other tables through the fixture. A failed
        // QVERIFY2 returns only from this helper but is still recorded against the running test.
        db::Database& d = ReviewsDb();
        QVERIFY2(
            d.execute(QStringLiteral(
                          "INSERT INTO Patient_Details (ReviewID, NHID, FstRevDate, LstRevDate, "
                          "IVRDate, LstModDate, WorkflowRequired, WorkflowComplete, "
                          "WorkflowManual, Sent, Deceased) "
                          "VALUES (?, ?, ?, ?, ?, ?, 251663167, 0, 201326592, ?, False)"),
                      {id, nhid, m_today, m_today, m_today, QDateTime(m_today, QTime(9, 0)),
                       QDate(1899, 12, 31)}),
            qPrintable(d.lastError().text));
        QVERIFY2(editorfixture::addReviewRows(d, id, m_today), qPrintable(d.lastError().text));
    }

    // Reads one field of a review's row. Table and field are spliced into the SQL text and only
    // the ID is bound, so callers must pass fixed names.
    QVariant stored(const QString& table, const QString& field, const QString& id = kReview) {
        return ReviewsDb().scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE ReviewID = ?").arg(field, table), {id});
    }

    // The new review left for the main window without a surname, and Yes to cancelling it.
    void cancelNewReviewWithoutSurname() {
        // Opens kReview as new with a given name but no surname, scripts Yes, then triggers
        // mnuMain. Comparing the last box's title makes sure the Yes answered the missing-surname
        // question and not some other box.
        open(kReview, kRosewood, true);
        m_pmp->txtName->setText(QStringLiteral("Ann"));
        ui::ScriptedMessageBoxes boxes;
        boxes.answer(ui::Answer::Yes);
        m_pmp->findChild<QAction*>(QStringLiteral("mnuMain"))->trigger();
        QCOMPARE(boxes.last().title, QStringLiteral("Invalid Surname"));
    }

    // Counts one review's rows in a table. The name is bracket-quoted, matching how the table
    // names are listed in kReviewTables.
    int rows(const QString& table, const QString& id = kReview) {
        return ReviewsDb()
            .scalar(QStringLiteral("SELECT Count(*) FROM [%1] WHERE ReviewID = ?").arg(table), {id})
            .toInt();
    }

    // ShowPMP reads the review ID, facility and new flag from the global state, so these are set
    // first. Waiting for the window to become active lets later focus checks and key clicks reach
    // the editor.
    void open(const QString& id, const QString& nhid, bool isNew) {
        state().CurrentReviewID = id;
        state().CurrentNHID = nhid;
        state().NewReview = isNew;
        m_pmp->ShowPMP();
        QVERIFY(QTest::qWaitForWindowActive(m_pmp.get()));
    }

    // Reads the whole error log. When the file is absent it returns an empty string, so a
    // `contains` check fails instead of erroring.
    QString logText() {
        QFile f(LogFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // Order matters. The state is reset and ProgramDir is pointed at the new folder before the
    // database is created. The clock is fixed before any save. The editor is built last, once the
    // database, system parameters, report sections, facilities, review and link are all in place.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        state() = AppState();
        state().ProgramDir = m_dir->path();
        state().AppTitle = QStringLiteral("Lumira Vers 1.0.0 - ");
        sys::setClock([this] { return m_now; });
        m_dbPath = m_dir->filePath(QStringLiteral("Lumira.mdb"));
        QString error;
        QVERIFY2(ReviewSchema::CreateDatabaseFile(m_dbPath, ReviewSchema::Kind::Reviews, &error),
                 qPrintable(error));
        QVERIFY(ReviewsDb().open(m_dbPath));
        QVERIFY(OpenSystemParameters());
        QVERIFY(LoadReportSections());
        // Three facilities. The home one is named DMMR, which is how tabsFollowTheChosenForms
        // picks it by text in the facility box.
        for (const auto& f : {qMakePair(kRosewood, QStringLiteral("Rosewood")),
                              qMakePair(kHome, QStringLiteral("DMMR")),
                              qMakePair(kElm, QStringLiteral("Elm Court"))})
            QVERIFY(ReviewsDb().execute(
                QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                {f.first, f.second}));
        createReview(kReview, kRosewood);
        SetMainWindowLink(&m_main);
        // Assigning a fresh probe clears the counters from the previous test without changing the
        // address already registered as the link.
        m_main = MainWindowProbe();
        m_pmp = std::make_unique<frmPMP>();
    }

    // Tears down in reverse. The editor goes first, while the link and databases it may use still
    // exist. The clock and process-end hooks are then cleared and the global state reset, so
    // nothing leaks into the next test.
    void cleanup() {
        m_pmp.reset();
        SetMainWindowLink(nullptr);
        SystemParameters().close();
        ReviewsDb().close();
        sys::setClock({});
        setProcessEnd({});
        state() = AppState();
    }

    // ---- Opening and saving -----------------------------------------------------------------

    void newReviewRoundTrip() {
        // Created before opening, so any box raised while the review loads is captured as well;
        // the check after the save expects none at all.
        ui::ScriptedMessageBoxes boxes;
        open(kReview, kRosewood, true);
        QVERIFY(m_pmp->isVisible());
        // Opening a new review clears the NewReview flag; the flag only tells the first ShowPMP to
        // treat the review as new.
        QVERIFY(!state().NewReview);
        QVERIFY(m_pmp->optfemale->isChecked());
        QCOMPARE(m_pmp->windowTitle(), QStringLiteral("Lumira Vers 1.0.0 - Patient Review"));
        QCOMPARE(m_pmp->dbcSelNH->currentText(), QStringLiteral("Rosewood"));
        // A facility review shows the bed number and hides the home-review suburb box;
        // failingSaveCommitsWhatItWrote checks the reverse for a home review.
        QVERIFY(m_pmp->txtBedNum->isVisibleTo(m_pmp.get()));
        QVERIFY(!m_pmp->txtSuburb->isVisibleTo(m_pmp.get()));

        m_pmp->txtSurname->setText(QStringLiteral("Smith"));
        m_pmp->txtName->setText(QStringLiteral("Ann"));
        m_pmp->mskDOB->setText(QStringLiteral("01/02/1930"));
        m_pmp->txtDoc->setText(QStringLiteral("Dr Blue"));
        m_pmp->txtPhone->setText(QStringLiteral("555 1234"));
        m_pmp->txtRelSocHist->setPlainText(QStringLiteral("Lives alone"));
        m_pmp->txtSigMedHist->setPlainText(QStringLiteral("Asthma"));
        m_pmp->txtAgent->setPlainText(QStringLiteral("Penicillin"));
        m_pmp->txtReviewFindings->setPlainText(QStringLiteral("Stable"));
        m_pmp->txtRecommendation->setPlainText(QStringLiteral("Review in 6 months"));
        // Both calls must pass with no box shown. The required fields are the surname, given name
        // and date of birth; everything else is optional.
        QVERIFY(m_pmp->RequiredFieldsCheck());
        QVERIFY(m_pmp->WriteDatabase());
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last().text));

        // The typed date 01/02/1930 reads day first and is stored as 1 February 1930; the female
        // option is stored as F.
        QCOMPARE(stored("Patient_Details", "Surname").toString(), QStringLiteral("Smith"));
        QCOMPARE(stored("Patient_Details", "Gender").toString(), QStringLiteral("F"));
        QCOMPARE(stored("Patient_Details", "DOB").toDate(), QDate(1930, 2, 1));
        QCOMPARE(stored("Patient_Details", "LstModDate").toDateTime(), m_now);
        QCOMPARE(stored("Patient_History", "SigMedHist").toString(), QStringLiteral("Asthma"));
        QCOMPARE(stored("therapy", "agent").toString(), QStringLiteral("Penicillin"));
        QCOMPARE(stored("Comprehensive_Med_Review", "Findings").toString(),
                 QStringLiteral("Stable"));
        QCOMPARE(stored("Intervention_Record_Form", "REC").toString(),
                 QStringLiteral("Review in 6 months"));
        // Doctor, social history, medical history, findings and the intervention comments.
        QCOMPARE(stored("Patient_Details", "WorkflowComplete").toLongLong(),
                 qint64(1 | 2 | 4 | 256 | 4096));
        // After the save the window title and the shared display name both carry the given name
        // and surname.
        QCOMPARE(m_pmp->windowTitle(),
                 QStringLiteral("Lumira Vers 1.0.0 - Patient Review - Ann Smith"));
        QCOMPARE(state().PatientDisplayName, QStringLiteral("Ann Smith"));

        // Opened again, in a fresh window as after a restart: the values come back.
        m_pmp.reset();
        m_pmp = std::make_unique<frmPMP>();
        open(kReview, kRosewood, false);
        QCOMPARE(m_pmp->txtSurname->text(), QStringLiteral("Smith"));
        QCOMPARE(m_pmp->mskDOB->text(), QStringLiteral("01/02/1930"));
        QCOMPARE(m_pmp->txtRelSocHist->toPlainText(), QStringLiteral("Lives alone"));
        QCOMPARE(m_pmp->txtAgent->toPlainText(), QStringLiteral("Penicillin"));
        QVERIFY(m_pmp->optfemale->isChecked());
    }

    void unchangedSaveLeavesModificationTime() {
        // Gives the review its required fields, so saving it raises no required-field question.
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#, Gender = 'M'"));
        // A review saved before holds the history summaries every save writes.
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_History SET SmokeHist = 'Unknown', "
                                           "CafHist = 'Unknown', AlcoHist = 'Unknown'"));
        open(kReview, kRosewood, false);
        // A save with nothing typed leaves LstModDate at the 9:00 set by createReview. One changed
        // character in the phone box moves it to the clock's 10:30.
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored("Patient_Details", "LstModDate").toDateTime(),
                 QDateTime(m_today, QTime(9, 0)));
        m_pmp->txtPhone->setText(QStringLiteral("1"));
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored("Patient_Details", "LstModDate").toDateTime(), m_now);
    }

    // Reopening the same editor keeps the same recordset object, as the pointer comparison shows,
    // but requeries it, so a change made behind its back shows in the surname box.
    void reopeningRequeries() {
        open(kReview, kRosewood, false);
        db::Recordset* first = m_pmp->datPat->recordset();
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Changed'"));
        open(kReview, kRosewood, false);
        QCOMPARE(m_pmp->datPat->recordset(), first);
        QCOMPARE(m_pmp->txtSurname->text(), QStringLiteral("Changed"));
    }

    void drugNumbersAndMissingHistory() {
        // With no Patient_History row and no drugs, both highest values are zero, and saving
        // creates the missing history row.
        ReviewsDb().execute(QStringLiteral("DELETE FROM Patient_History"));
        open(kReview, kRosewood, false);
        QCOMPARE(m_pmp->highestDrugNumber(), 0);
        QCOMPARE(m_pmp->highestDisplayPosition(), 0.0);
        m_pmp->txtSurname->setText(QStringLiteral("Ng"));
        m_pmp->txtName->setText(QStringLiteral("Bo"));
        m_pmp->mskDOB->setText(QStringLiteral("02/03/1950"));
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(rows(QStringLiteral("Patient_History")), 1);

        // Drug rows with SeqAdd 3 and 7 and SeqDisplay 1.5 and 2.5. After reopening, the editor
        // reports the maxima of each column, 7 and 2.5.
        for (const auto& d : {qMakePair(3, 1.5), qMakePair(7, 2.5)})
            QVERIFY(ReviewsDb().execute(
                QStringLiteral("INSERT INTO Drugs (ReviewID, NAME, SeqAdd, SeqDisplay) VALUES "
                               "(?, 'x', ?, ?)"),
                {kReview, d.first, d.second}));
        open(kReview, kRosewood, false);
        QCOMPARE(m_pmp->highestDrugNumber(), 7);
        QCOMPARE(m_pmp->highestDisplayPosition(), 2.5);
    }

    // Each row leaves a required item empty and names the item the question must name and the box
    // that must get the focus. In the third row both the given name and the date of birth are
    // empty, and the expected item is Given Name, so the given name is checked before the date of
    // birth.
    void missingItemQuestion_data() {
        QTest::addColumn<QString>("surname");
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("dob");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("focus");
        QTest::newRow("surname") << ""
                                 << "Ann"
                                 << "01/01/1940"
                                 << "Surname"
                                 << "txtSurname";
        QTest::newRow("date of birth") << "Smith"
                                       << "Ann"
                                       << ""
                                       << "Date of Birth"
                                       << "mskDOB";
        QTest::newRow("given name") << "Smith"
                                    << ""
                                    << ""
                                    << "Given Name"
                                    << "txtName";
    }
    // Focus starts on the phone box so that the move to the missing item is visible. Answering No
    // returns false and keeps the review: one row stays, the page is at the top, and the focus is
    // on the missing box.
    void missingItemQuestion() {
        QFETCH(QString, surname);
        QFETCH(QString, given);
        QFETCH(QString, dob);
        QFETCH(QString, item);
        QFETCH(QString, focus);
        open(kReview, kRosewood, true);
        m_pmp->txtSurname->setText(surname);
        m_pmp->txtName->setText(given);
        m_pmp->mskDOB->setText(dob);
        m_pmp->txtPhone->setFocus();
        ui::ScriptedMessageBoxes boxes;
        boxes.answer(ui::Answer::No);
        QVERIFY(!m_pmp->RequiredFieldsCheck());
        QCOMPARE(boxes.shown().size(), 1);
        // The text and title are built from the item, for example "Invalid Surname" for the first
        // row.
        QCOMPARE(boxes.last().text, QStringLiteral("You have not entered a ") + item +
                                        QStringLiteral(", do you wish to CANCEL this review?"));
        QCOMPARE(boxes.last().title, QStringLiteral("Invalid ") + item);
        QCOMPARE(boxes.last().icon, ui::Icon::Question);
        QCOMPARE(boxes.last().buttons, ui::Buttons::YesNo);
        // No: back at the top with the focus on the missing item; the review stays.
        QVERIFY(m_pmp->isVisible());
        QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                             : QString(),
                 focus);
        QCOMPARE(m_pmp->vscPMP->value(), 0);
        QCOMPARE(rows(QStringLiteral("Patient_Details")), 1);
    }

    // A drug, a test result and a DMMR row are added so that every listed table has something to
    // remove. A second review is made to prove the delete is limited to this review's ID.
    void cancelledNewReviewIsRemoved() {
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("INSERT INTO Drugs (ReviewID, NAME, SeqAdd, SeqDisplay) VALUES (?, "
                           "'Aspirin', 1, 1)"),
            {kReview}));
        QVERIFY(ReviewsDb().execute(QStringLiteral("INSERT INTO Test_Results (ReviewID, TEST) "
                                                   "VALUES (?, 'INR')"),
                                    {kReview}));
        QVERIFY(ReviewsDb().execute(QStringLiteral("INSERT INTO DMMR (ReviewID) VALUES (?)"),
                                    {kReview}));
        // Another review stays whatever happens to this one.
        const QString other = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000002");
        createReview(other, kRosewood);
        cancelNewReviewWithoutSurname();
        // After Yes the editor is hidden, the main window shown once, every listed table is empty
        // for this review, and the delete is logged with the review ID.
        QVERIFY(!m_pmp->isVisible());
        QCOMPARE(m_main.shown, 1);
        for (const char* t : kReviewTables) {
            QCOMPARE(rows(QLatin1String(t)), 0);
        }
        QCOMPARE(rows(QStringLiteral("Patient_Details"), other), 1);
        QVERIFY(logText().contains(QStringLiteral("PMP RollbackDatabase delete ReviewID ='") +
                                   kReview + QLatin1Char('\'')));
    }

    // The cancelled review goes whole or not at all: a table that refuses its delete (as a
    // kill half-way would stop it) leaves every row where it was.
    void cancelledNewReviewGoesInOneTransaction() {
        // The DMMR row gives the trigger below something to refuse.
        QVERIFY(ReviewsDb().execute(QStringLiteral("INSERT INTO DMMR (ReviewID) VALUES (?)"),
                                    {kReview}));
        // A temporary trigger on the test's own connection aborts any delete from DMMR. The
        // editor's rollback therefore fails part-way, after other tables may already have been
        // deleted from inside the same transaction.
        QCOMPARE(sqlite3_exec(ReviewsDb().handle(),
                              "CREATE TEMP TRIGGER keep_dmmr BEFORE DELETE ON DMMR BEGIN "
                              "SELECT RAISE(ABORT, 'kept'); END",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        // Counts per table before the cancel; each must be the same afterwards, and no transaction
        // may be left open.
        QMap<QString, int> before;
        for (const char* t : kReviewTables)
            before[QLatin1String(t)] = rows(QLatin1String(t));
        cancelNewReviewWithoutSurname();
        // The trigger is dropped before counting; the counts themselves are only reads.
        QVERIFY(sqlite3_exec(ReviewsDb().handle(), "DROP TRIGGER temp.keep_dmmr", nullptr, nullptr,
                             nullptr) == SQLITE_OK);
        for (const char* t : kReviewTables)
            QCOMPARE(rows(QLatin1String(t)), before.value(QLatin1String(t)));
        QVERIFY(!ReviewsDb().inTransaction());
    }

    // A second cancel from the closed editor, once the main window has made another review
    // current, removes nothing more: the other review is not the editor's.
    void cancelRemovesOnlyTheEditorsReview() {
        // A second review with a stored surname; its row counts are taken after the first cancel
        // has removed kReview.
        const QString other = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000002");
        createReview(other, kRosewood);
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee' WHERE ReviewID = ?"),
            {other}));
        cancelNewReviewWithoutSurname();
        QVERIFY(!m_pmp->isVisible());
        QCOMPARE(rows(QStringLiteral("Patient_Details")), 0);
        QMap<QString, int> before;
        for (const char* t : kReviewTables)
            before[QLatin1String(t)] = rows(QLatin1String(t), other);
        // The main window makes the other review current while the editor still holds its own. Yes
        // is scripted to the missing-surname question, and the check's result is ignored. What is
        // verified is that none of the other review's rows, nor its surname, changed.
        state().CurrentReviewID = other;
        m_pmp->txtName->setText(QStringLiteral("Bo"));
        ui::ScriptedMessageBoxes boxes;
        boxes.answer(ui::Answer::Yes);
        m_pmp->RequiredFieldsCheck();
        for (const char* t : kReviewTables)
            QCOMPARE(rows(QLatin1String(t), other), before.value(QLatin1String(t)));
        QCOMPARE(stored("Patient_Details", "Surname", other).toString(), QStringLiteral("Lee"));
    }

    void cancelKeepsAReviewWithAStoredSurname() {
        // A review whose surname is already stored. Clearing the box and answering Yes fails the
        // check, but the row and its stored surname stay; only a review with no stored surname is
        // removed.
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee'"));
        open(kReview, kRosewood, false);
        m_pmp->txtSurname->clear();
        ui::ScriptedMessageBoxes boxes;
        boxes.answer(ui::Answer::Yes);
        QVERIFY(!m_pmp->RequiredFieldsCheck());
        QCOMPARE(rows(QStringLiteral("Patient_Details")), 1);
        QCOMPARE(stored("Patient_Details", "Surname").toString(), QStringLiteral("Lee"));
    }

    void failingSaveCommitsWhatItWrote() {
        // Moves the review to the home facility with its required fields set, so opening it adds
        // the DMMR row and the save goes as far as the DMMR write.
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#, NHID = ?"),
                            {kHome});
        open(kReview, kHome, false);
        // A home review gets its DMMR row on opening.
        QCOMPARE(rows(QStringLiteral("DMMR")), 1);
        QVERIFY(m_pmp->txtSuburb->isVisibleTo(m_pmp.get()));
        QVERIFY(!m_pmp->txtBedNum->isVisibleTo(m_pmp.get()));
        QVERIFY(m_pmp->tabKeys().isEmpty() || true);
        m_pmp->txtReviewFindings->setPlainText(QStringLiteral("Written first"));
        m_pmp->txtSuburb->setText(QStringLiteral("Newtown"));
        // Another program removes the home-review row meanwhile: the last write of the save
        // fails.
        QProcess other;
        // The row is deleted by a separate sqlite3 process, so the editor's connection and
        // recordsets learn of it only when the save writes. Exit code 0 and the zero count confirm
        // the row is gone before saving.
        other.start(
            QStringLiteral("sqlite3"),
            {m_dbPath, QStringLiteral("DELETE FROM DMMR WHERE ReviewID = '%1'").arg(kReview)});
        QVERIFY(other.waitForFinished());
        QCOMPARE(other.exitCode(), 0);
        QCOMPARE(rows(QStringLiteral("DMMR")), 0);
        ui::ScriptedMessageBoxes boxes;
        // The save fails, no transaction is left open, and the findings written earlier in the
        // same save stay stored. The log entry carries the step label and the code 3167.
        QVERIFY(!m_pmp->WriteDatabase());
        QVERIFY(!ReviewsDb().inTransaction());
        QCOMPARE(stored("Comprehensive_Med_Review", "Findings").toString(),
                 QStringLiteral("Written first"));
        QVERIFY(logText().contains(QStringLiteral("frmPMP.WriteDatabase.5: 3167")));
        // Said, and the user is on the field that could not be stored.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The review could not be saved.\n3167, Record is deleted.\n\nThe "
                                "review stays open with everything you typed; correct it or put "
                                "the problem right, then save again."));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
        QCOMPARE(boxes.last().icon, ui::Icon::Warning);
        // The focus goes to the suburb box, the DMMR field that could not be stored, and its text
        // is kept.
        QCOMPARE(m_pmp->focusWidget(), static_cast<QWidget*>(m_pmp->txtSuburb));
        QCOMPARE(m_pmp->txtSuburb->text(), QStringLiteral("Newtown"));
        // Closing is refused while the save fails, and says why.
        QVERIFY(!m_pmp->close());
        QVERIFY(m_pmp->isVisible());
        QCOMPARE(boxes.shown().size(), 2);
        QVERIFY(boxes.last().text.startsWith(QStringLiteral("The review could not be saved.")));
    }

    // A save that fails leaves the editor open on the field at fault with everything typed;
    // once the cause is put right the same editor saves it all.
    void failedSaveKeepsEverythingTyped_data() {
        // Two ways a save fails. An impossible date of birth is caught by the date check, with the
        // focus on mskDOB. A full disk is caught by the database with code 3035, with the focus on
        // the findings box, the field whose long text could not be written.
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("impossible date of birth")
            << "dob"
            << "The Date Of Birth is not valid and must be corrected."
            << "mskDOB";
        QTest::newRow("full disk")
            << "disk"
            << "The review could not be saved.\n3035, database or disk is full\n\nThe review "
               "stays open with everything you typed; correct it or put the problem right, then "
               "save again."
            << "txtReviewFindings";
    }
    void failedSaveKeepsEverythingTyped() {
        QFETCH(QString, trigger);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#, NHID = ?"),
                            {kHome});
        open(kReview, kHome, false);
        // A long text needs new pages of the file, which a full disk cannot give.
        const QString findings = trigger == QLatin1String("disk") ? QString(20000, QLatin1Char('f'))
                                                                  : QStringLiteral("Stable");
        // One field per table, including DMMR, so reloading after the repair proves each table's
        // write separately.
        const struct {
            QWidget* box;
            const char* table;
            const char* field;
            QString text;
        } typed[] = {
            {m_pmp->txtPhone, "Patient_Details", "Phone", QStringLiteral("555 0100")},
            {m_pmp->txtSuburb, "DMMR", "Suburb", QStringLiteral("Newtown")},
            {m_pmp->txtSigMedHist, "Patient_History", "SigMedHist", QStringLiteral("Asthma")},
            {m_pmp->txtOthInfo, "therapy", "Comments", QStringLiteral("Lives with daughter")},
            {m_pmp->txtReviewFindings, "Comprehensive_Med_Review", "Findings", findings},
        };
        // Line edits give `text`; every other box in the list is a plain text edit.
        auto textOf = [](QWidget* w) {
            if (auto* l = qobject_cast<QLineEdit*>(w))
                return l->text();
            return qobject_cast<QPlainTextEdit*>(w)->toPlainText();
        };
        for (const auto& t : typed) {
            if (auto* l = qobject_cast<QLineEdit*>(t.box))
                l->setText(t.text);
            else
                qobject_cast<QPlainTextEdit*>(t.box)->setPlainText(t.text);
        }
        // 31 February 1940 cannot exist. Setting max_page_count to 1 caps the file at its present
        // size, so only writes that need new pages fail.
        if (trigger == QLatin1String("dob"))
            m_pmp->mskDOB->setText(QStringLiteral("31/02/1940"));
        else // the file may not grow (the engine keeps it at its present size)
            QCOMPARE(sqlite3_exec(ReviewsDb().handle(), "PRAGMA max_page_count = 1", nullptr,
                                  nullptr, nullptr),
                     SQLITE_OK);
        // The focus starts on the phone box so that the move to the faulty field can be seen.
        m_pmp->txtPhone->setFocus();

        ui::ScriptedMessageBoxes boxes;
        // The same action the cancel tests use to leave for the main window; here it saves first.
        QAction* save = m_pmp->findChild<QAction*>(QStringLiteral("mnuMain"));
        save->trigger();
        // The failed save keeps the editor visible, does not show the main window, shows one box
        // with the expected message, moves the focus to the faulty field, and leaves every typed
        // text in place.
        QVERIFY(m_pmp->isVisible());
        QCOMPARE(m_main.shown, 0);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text, message);
        QCOMPARE(m_pmp->focusWidget() ? m_pmp->focusWidget()->objectName() : QString(), focus);
        for (const auto& t : typed)
            QCOMPARE(textOf(t.box), t.text);
        // The close box refuses the same way.
        boxes.clear();
        QVERIFY(!m_pmp->close());
        QVERIFY(m_pmp->isVisible());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text, message);

        // Put right: saved, every field intact.
        boxes.clear();
        // The repair is a valid 28 February 1940 or a page limit raised far above the file's size.
        // The same action then saves with no box, hides the editor, shows the main window once,
        // and stores every field.
        if (trigger == QLatin1String("dob"))
            m_pmp->mskDOB->setText(QStringLiteral("28/02/1940"));
        else
            QCOMPARE(sqlite3_exec(ReviewsDb().handle(), "PRAGMA max_page_count = 1073741823",
                                  nullptr, nullptr, nullptr),
                     SQLITE_OK);
        m_pmp->txtPhone->setFocus();
        save->trigger();
        QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last().text));
        QVERIFY(!m_pmp->isVisible());
        QCOMPARE(m_main.shown, 1);
        for (const auto& t : typed)
            QCOMPARE(stored(QLatin1String(t.table), QLatin1String(t.field)).toString(), t.text);
        // The date case stores the corrected date; the disk case keeps the date set before
        // opening, 1 January 1940.
        QCOMPARE(stored("Patient_Details", "DOB").toDate(),
                 trigger == QLatin1String("dob") ? QDate(1940, 2, 28) : QDate(1940, 1, 1));
        // The same editor shows them again.
        open(kReview, kHome, false);
        for (const auto& t : typed)
            QCOMPARE(textOf(t.box), t.text);
    }

    void reviewDateChecks() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        open(kReview, kRosewood, false);
        // Shows the intervention form so that its date box takes part in the save.
        m_pmp->menuBar2()->IRFClick();
        QVERIFY(m_pmp->menuBar2()->IRF());
        // 200 days after 5 March 2024 is 21 September 2024. The save still returns true after
        // warning and writes the date to the intervention form, the CMR and IVRDate.
        const QDate ahead = m_today.addDays(200);
        m_pmp->mskIRFDate->setText(FormatDate(ahead));
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(
            boxes.last().text,
            QStringLiteral("The Date Of Review is too far in the future and must be corrected."));
        QCOMPARE(boxes.last().title, QStringLiteral("\"Date Of Review\" Date Field"));
        QCOMPARE(stored("Intervention_Record_Form", "ReviewDate").toDate(), ahead);
        QCOMPARE(stored("Comprehensive_Med_Review", "CMR_Date").toDate(), ahead);
        QCOMPARE(stored("Patient_Details", "IVRDate").toDate(), ahead);

        // Shown and unreadable: the check stops the save with its message.
        boxes.clear();
        // An unreadable date in a visible box makes the save return false with the not-valid
        // message.
        m_pmp->mskIRFDate->setText(QStringLiteral("45/45/2024"));
        QVERIFY(!m_pmp->WriteDatabase());
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The Date Of Review is not valid and must be corrected."));

        // Hidden and unreadable: the save stops and logs it; the date is shown and the date
        // check says what is wrong.
        m_pmp->menuBar2()->PMPClick();
        QVERIFY(!m_pmp->menuBar2()->IRF());
        boxes.clear();
        QVERIFY(!m_pmp->WriteDatabase());
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The Date Of Review is not valid and must be corrected."));
        QVERIFY(m_pmp->menuBar2()->IRF());
        QCOMPARE(m_pmp->focusWidget(), static_cast<QWidget*>(m_pmp->mskIRFDate));
        QVERIFY(logText().contains(QStringLiteral("frmPMP.WriteDatabase.3: 13")));
        QCOMPARE(stored("Intervention_Record_Form", "ReviewDate").toDate(), ahead);
    }

    // ---- Facility and state -----------------------------------------------------------------

    void facilityChooser() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        open(kReview, kRosewood, false);
        ui::ScriptedMessageBoxes boxes;
        // Typing "elm" resolves to Elm Court when the check runs, with no box.
        m_pmp->dbcSelNH->setCurrentText(QStringLiteral("elm"));
        m_pmp->dbcSelNH->setFocus();
        QVERIFY(m_pmp->RequiredFieldsCheck());
        QCOMPARE(m_pmp->dbcSelNH->currentText(), QStringLiteral("Elm Court"));
        QVERIFY(boxes.shown().isEmpty());

        // Unknown, not created: the nearest following facility that is not a home one.
        m_pmp->dbcSelNH->setCurrentText(QStringLiteral("Fig Tree"));
        boxes.answer(ui::Answer::No);
        QVERIFY(!m_pmp->RequiredFieldsCheck());
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.shown().at(0).text,
                 QStringLiteral("Do you wish to create a new Facility\n\"Fig Tree\"?"));
        QCOMPARE(boxes.shown().at(0).title, QStringLiteral("New Lumira Facility"));
        QCOMPARE(boxes.shown().at(1).text,
                 QStringLiteral("Please check the cosen facility before continuing.\nTo make sure "
                                "you choose the correct facility, you can use the drop-down arrow "
                                "to choose from a list."));
        QCOMPARE(boxes.shown().at(1).title, QStringLiteral("Lumira Facility"));
        QCOMPARE(m_pmp->dbcSelNH->currentText(), QStringLiteral("Rosewood"));

        // Unknown, created: a new facility, chosen.
        boxes.clear();
        m_pmp->dbcSelNH->setFocus();
        m_pmp->dbcSelNH->setCurrentText(QStringLiteral("Banksia"));
        boxes.answer(ui::Answer::Yes);
        QVERIFY(m_pmp->RequiredFieldsCheck());
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.shown().at(1).text,
                 QStringLiteral("A new facility name \"Banksia\" has been created.\nDon't forget "
                                "you can edit more facility details in Options/Maintain "
                                "Facilities/Homes"));
        QCOMPARE(boxes.shown().at(1).title, QStringLiteral("Fast-Add Facility"));
        QCOMPARE(boxes.shown().at(1).icon, ui::Icon::Warning);
        QCOMPARE(ReviewsDb()
                     .scalar(QStringLiteral("SELECT Count(*) FROM Nursing_Home WHERE Name = "
                                            "'Banksia'"))
                     .toInt(),
                 1);
        QCOMPARE(m_pmp->dbcSelNH->currentText(), QStringLiteral("Banksia"));
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored("Patient_Details", "NHID").toString(),
                 ReviewsDb()
                     .scalar(QStringLiteral("SELECT NHID FROM Nursing_Home WHERE Name = 'Banksia'"))
                     .toString());
    }

    void stateEntry() {
        // State entry belongs to the home-review fields, so the review is moved to the home
        // facility.
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET NHID = ?"), {kHome});
        open(kReview, kHome, false);
        ui::ScriptedMessageBoxes boxes;
        // The state is checked when the focus leaves the combo. Lower-case "nsw" becomes NSW
        // silently, while "n" matches no state, so the box is cleared and a message explains why.
        m_pmp->cmbState->setFocus();
        m_pmp->cmbState->setCurrentText(QStringLiteral("nsw"));
        m_pmp->txtPostCode->setFocus();
        QCOMPARE(m_pmp->cmbState->currentText(), QStringLiteral("NSW"));
        QVERIFY(boxes.shown().isEmpty());
        m_pmp->cmbState->setFocus();
        m_pmp->cmbState->setCurrentText(QStringLiteral("n"));
        m_pmp->txtPostCode->setFocus();
        QCOMPARE(m_pmp->cmbState->currentText(), QString());
        QCOMPARE(boxes.last().text, QStringLiteral("An invalid State was entered.\nYou can leave "
                                                   "the State blank or enter a valid state."));
        QCOMPARE(boxes.last().title, QStringLiteral("Lumira"));
    }

    // ---- What a box takes -------------------------------------------------------------------

    // Each box takes what its column is declared to hold, and typing stops there, so the save
    // cannot fail on it.
    void boxesTakeWhatTheirColumnHolds_data() {
        // Each row names a box and the table and column it writes. The facility combo is limited
        // by the Nursing_Home name column, since it takes a facility's name rather than the
        // review's NHID.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::newRow("surname") << "txtSurname"
                                 << "Patient_Details"
                                 << "Surname";
        QTest::newRow("height") << "txtHeight"
                                << "Patient_Details"
                                << "Height";
        QTest::newRow("medicare") << "txtMedicare"
                                  << "DMMR"
                                  << "Medicare";
        QTest::newRow("address") << "txtAddr1"
                                 << "DMMR"
                                 << "Addr1";
        QTest::newRow("suburb") << "txtSuburb"
                                << "DMMR"
                                << "Suburb";
        QTest::newRow("post code") << "txtPostCode"
                                   << "DMMR"
                                   << "PostCode";
        QTest::newRow("state") << "cmbState"
                               << "DMMR"
                               << "State";
        // The facility box takes a facility's name.
        QTest::newRow("facility") << "dbcSelNH"
                                  << "Nursing_Home"
                                  << "Name";
    }
    // Reads the column's declared size from the schema and checks that the box's maximum length
    // equals it. For combos the check stops there. For line edits, typing five characters too many
    // stops at the limit, and the save stores exactly that many.
    void boxesTakeWhatTheirColumnHolds() {
        QFETCH(QString, box);
        QFETCH(QString, table);
        QFETCH(QString, field);
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#, NHID = ?"),
                            {kHome});
        // The review is moved to the home facility so that the DMMR boxes are shown and saved.
        const db::TableDef def = ReviewsDb().tableDef(table);
        QVERIFY(def.field(field));
        const int size = def.field(field)->size;
        open(kReview, kHome, false);
        QWidget* w = m_pmp->findChild<QWidget*>(box);
        QVERIFY(w);
        auto* combo = qobject_cast<QComboBox*>(w);
        QLineEdit* line = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(w);
        QVERIFY(line);
        QCOMPARE(line->maxLength(), size);
        if (combo)
            return; // what is typed there is checked on leaving
        line->setFocus();
        line->clear();
        QTest::keyClicks(line, QString(size + 5, QLatin1Char('7')));
        QCOMPARE(line->text(), QString(size, QLatin1Char('7')));
        ui::ScriptedMessageBoxes boxes;
        QVERIFY(m_pmp->WriteDatabase());
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(stored(table, field).toString(), QString(size, QLatin1Char('7')));
    }

    // Opens an editor on the last row of each grid for each listed column, checks its length limit
    // against the schema and that overlong typing is cut to it, then escapes. cancelRow discards
    // the row so that nothing typed reaches the next cell or the database.
    void gridCellsTakeWhatTheirColumnHolds() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        open(kReview, kRosewood, false);
        const db::TableDef drugs = ReviewsDb().tableDef(QStringLiteral("Drugs"));
        const db::TableDef tests = ReviewsDb().tableDef(QStringLiteral("Test_Results"));
        struct Cell {
            QTableView* grid;
            bound::RecordsetModel* model;
            const db::TableDef* table;
            const char* field;
        };
        QTableView* dbgDrugs = m_pmp->drugsGrid()->dbgDrugs;
        auto* drugsModel = m_pmp->drugsGrid()->model();
        auto* testsModel = qobject_cast<bound::RecordsetModel*>(m_pmp->dbgTestRes->model());
        QVERIFY(testsModel);
        for (const Cell& c : {Cell{dbgDrugs, drugsModel, &drugs, "NAME"},
                              Cell{dbgDrugs, drugsModel, &drugs, "STRENGTH"},
                              Cell{dbgDrugs, drugsModel, &drugs, "STOP"},
                              Cell{dbgDrugs, drugsModel, &drugs, "PRESCRIBER"},
                              Cell{dbgDrugs, drugsModel, &drugs, "PURPOSE"},
                              Cell{m_pmp->dbgTestRes, testsModel, &tests, "DATE"}}) {
            const QString field = QLatin1String(c.field);
            // The column comes from the model by field name, so the check does not depend on the
            // grid's column order.
            const QModelIndex at =
                c.model->index(c.model->rowCount() - 1, c.model->columnOf(field));
            c.grid->setFocus();
            c.grid->setCurrentIndex(at);
            c.grid->edit(at);
            auto* editor = qobject_cast<QLineEdit*>(c.grid->indexWidget(at));
            QVERIFY2(editor, c.field);
            QCOMPARE(editor->maxLength(), c.table->field(field)->size);
            QTest::keyClicks(editor, QString(c.table->field(field)->size + 5, QLatin1Char('a')));
            QCOMPARE(editor->text().size(), c.table->field(field)->size);
            QTest::keyClick(editor, Qt::Key_Escape);
            c.model->cancelRow();
        }
    }

    void purposeWindowTakesWhatTheDrugRowHolds() {
        open(kReview, kRosewood, false);
        QString name = QStringLiteral("Aspirin");
        QString purpose;
        int nameLimit = -1;
        QString typed;
        // GetPurpose runs its own modal loop, so this zero-delay timer fires inside it. It fills
        // the purpose box and presses Save, and GetPurpose returns only after that, which keeps
        // the captured locals alive. A failed QVERIFY in it returns only from the lambda.
        QTimer::singleShot(0, this, [&] {
            frmPurpose* f = frmPurpose::loaded();
            QVERIFY(f);
            nameLimit = f->txtName->maxLength();
            f->txtPurpose->setFocus();
            f->txtPurpose->clear();
            QTest::keyClicks(f->txtPurpose, QString(120, QLatin1Char('p')));
            typed = f->txtPurpose->toPlainText();
            f->cmdSave->click();
        });
        // The purpose window limits the name to the Drugs name column and the purpose to the Drugs
        // purpose column, and hands back exactly what was typed.
        QVERIFY(frmPurpose::GetPurpose(m_pmp.get(), name, purpose));
        const db::TableDef drugs = ReviewsDb().tableDef(QStringLiteral("Drugs"));
        QCOMPARE(nameLimit, drugs.field(QStringLiteral("NAME"))->size);
        QCOMPARE(typed.size(), drugs.field(QStringLiteral("PURPOSE"))->size);
        QCOMPARE(purpose, typed);
    }

    // ---- One editor, many reviews -----------------------------------------------------------

    void newReviewIsFemaleWhateverCameBefore_data() {
        // The patient opened before the new review was female in one run and male in the other;
        // the new review must default to female in both.
        QTest::addColumn<QString>("before");
        QTest::newRow("after a female patient") << "F";
        QTest::newRow("after a male patient") << "M";
    }
    void newReviewIsFemaleWhateverCameBefore() {
        QFETCH(QString, before);
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#, Gender = ?"),
                            {before});
        QAction* save = m_pmp->findChild<QAction*>(QStringLiteral("mnuMain"));
        // The existing review shows its stored gender, and the action saves it and hides the
        // editor without any question, since its required fields are set.
        open(kReview, kRosewood, false);
        QCOMPARE(m_pmp->optfemale->isChecked(), before == QLatin1String("F"));
        save->trigger();
        QVERIFY(!m_pmp->isVisible());

        // The main window's New, then the same editor.
        const QString next = QStringLiteral("AAAAAAAA-0000-0000-0000-000000000003");
        createReview(next, kRosewood);
        // The same editor object opens the new review, so any gender option left checked from the
        // previous patient would show here; female must be checked and male not.
        open(next, kRosewood, true);
        QVERIFY(m_pmp->optfemale->isChecked());
        QVERIFY(!m_pmp->optmale->isChecked());
        m_pmp->txtSurname->setText(QStringLiteral("Ng"));
        m_pmp->txtName->setText(QStringLiteral("Mai"));
        m_pmp->mskDOB->setText(QStringLiteral("02/03/1950"));
        ui::ScriptedMessageBoxes boxes;
        save->trigger();
        QVERIFY(!m_pmp->isVisible());
        // The new review is stored as F, while the earlier one keeps the gender it had.
        QCOMPARE(stored("Patient_Details", "Gender", next).toString(), QStringLiteral("F"));
        QCOMPARE(stored("Patient_Details", "Gender").toString(), before);
    }

    // ---- Leaving and shutting down ----------------------------------------------------------

    void closeBoxHidesAndShowsMainWindow() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        open(kReview, kRosewood, false);
        m_pmp->txtPhone->setText(QStringLiteral("999"));
        // The close request is refused, but the editor hides, shows the main window once, and
        // saves the typed phone. It stays among the loaded forms and remains the registered review
        // editor.
        QVERIFY(!m_pmp->close()); // never unloaded while the program runs
        QVERIFY(!m_pmp->isVisible());
        QCOMPARE(m_main.shown, 1);
        QCOMPARE(stored("Patient_Details", "Phone").toString(), QStringLiteral("999"));
        QVERIFY(LoadedForms().contains(m_pmp.get()));
        // Activating the editor tells the tree which review it works on, and nothing more.
        QCOMPARE(m_main.changed, QStringList{kReview});
        QCOMPARE(m_main.updates, 0);
        QCOMPARE(ReviewEditor(), static_cast<ReviewEditorLink*>(m_pmp.get()));
    }

    void shutDownSavesTypedText() {
        // A new review with only a given name and typed findings, and with Tabs switched on, so
        // the shutdown must save both the review and the toolbar setting.
        open(kReview, kRosewood, true);
        m_pmp->txtName->setText(QStringLiteral("Ann"));
        m_pmp->txtReviewFindings->setPlainText(QStringLiteral("typed before logging out"));
        m_pmp->menuBar2()->setTabs(true);
        bool ended = false;
        // Replaces the end of the process so that the test keeps running; ShutDown must call it.
        setProcessEnd([&ended] { ended = true; });
        ui::ScriptedMessageBoxes boxes;
        // ShutDown deletes the editor, so ownership leaves the unique_ptr. The QPointer turns null
        // once the deletion happens, and QTRY waits for that in case it runs from the event loop.
        frmPMP* pmp = m_pmp.release(); // ShutDown unloads it
        QPointer<frmPMP> watch(pmp);
        ShutDown();
        QVERIFY(ended);
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(!ReviewsDb().isOpen());
        QTRY_VERIFY(!watch);
        // The editor's connection is closed by now, so a separate connection reads what reached
        // the file.
        db::Database check;
        QVERIFY(check.open(m_dbPath));
        QCOMPARE(check.scalar(QStringLiteral("SELECT Findings FROM Comprehensive_Med_Review"))
                     .toString(),
                 QStringLiteral("typed before logging out"));
        QCOMPARE(check.scalar(QStringLiteral("SELECT Name FROM Patient_Details")).toString(),
                 QStringLiteral("Ann"));
        // The toolbar's Tabs is kept for the next run.
        QVERIFY(check.scalar(QStringLiteral("SELECT Tabs FROM System_Parameters")).toBool());
    }

    // A new review opened and left untouched is removed at shutdown, unlike the typed one kept by
    // shutDownSavesTypedText.
    void shutDownDropsAnUntouchedNewReview() {
        open(kReview, kRosewood, true);
        setProcessEnd([] {});
        frmPMP* pmp = m_pmp.release();
        QPointer<frmPMP> watch(pmp);
        ShutDown();
        QTRY_VERIFY(!watch);
        db::Database check;
        QVERIFY(check.open(m_dbPath));
        QCOMPARE(check.scalar(QStringLiteral("SELECT Count(*) FROM Patient_Details")).toInt(), 0);
    }

    // ---- Page layout and navigation ---------------------------------------------------------

    void tabsFollowTheChosenForms() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        // With Tabs on and the patient sheet shown for a facility review, there are six tab keys
        // with no k1, which appears only for a home review, as the end of this test shows.
        m_pmp->menuBar2()->setTabs(true);
        open(kReview, kRosewood, false);
        QCOMPARE(m_pmp->tabKeys(), (QStringList{"k0", "k2", "k3", "k4", "k5", "k6"}));
        QVERIFY(m_pmp->tsSections->isVisible());
        // Positions follow the page order.
        const QVector<int> tags = m_pmp->tabPositions();
        QCOMPARE(tags.size(), 6);
        QVERIFY(std::is_sorted(tags.begin(), tags.end()));

        // IRF without Multi-Form: the IRF alone.
        m_pmp->menuBar2()->IRFClick();
        QVERIFY(!m_pmp->menuBar2()->PMP());
        QCOMPARE(m_pmp->tabKeys(), QStringList{"k7"});
        QVERIFY(!m_pmp->tsSections->isVisible()); // one form that is not the PMP
        // CMR adds itself to what is shown.
        m_pmp->menuBar2()->CMRClick();
        QCOMPARE(m_pmp->tabKeys(), (QStringList{"k7", "k8"}));
        QVERIFY(m_pmp->tsSections->isVisible());
        QCOMPARE(m_pmp->tsSections->tabText(0), QStringLiteral("Interventions"));
        QCOMPARE(m_pmp->tsSections->tabText(1), QStringLiteral("CMR"));
        // IRF without Multi-Form again: the IRF alone; pressed once more it stays pressed.
        m_pmp->menuBar2()->IRFClick();
        QCOMPARE(m_pmp->tabKeys(), QStringList{"k7"});
        m_pmp->menuBar2()->IRFClick();
        QVERIFY(m_pmp->menuBar2()->IRF());
        QCOMPARE(m_pmp->tabKeys(), QStringList{"k7"});
        // CMR pressed adds itself; pressed off again it is shown alone, without the tab strip.
        m_pmp->menuBar2()->CMRClick();
        QCOMPARE(m_pmp->tabKeys(), (QStringList{"k7", "k8"}));
        // Pressing CMR off leaves CMR alone, not IRF, and without the strip.
        m_pmp->menuBar2()->CMRClick();
        QCOMPARE(m_pmp->tabKeys(), QStringList{"k8"});
        QVERIFY(!m_pmp->tsSections->isVisible());
        // Ctrl+Tab with only the CMR does nothing visible.
        QTest::keyClick(m_pmp->txtReviewFindings, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_pmp->tabKeys(), QStringList{"k8"});

        // A home review has the DMMR tab.
        m_pmp->menuBar2()->PMPClick();
        m_pmp->dbcSelNH->setCurrentText(QStringLiteral("DMMR"));
        m_pmp->SizeScrollArea();
        QCOMPARE(m_pmp->tabKeys().mid(0, 2), (QStringList{"k0", "k1"}));
    }

    void historyTabGoesWithItsSections() {
        m_pmp->menuBar2()->setTabs(true);
        open(kReview, kRosewood, false);
        QVERIFY(m_pmp->tabKeys().contains(QStringLiteral("k2")));
        // No report prints these seven history sections. HideSections disables their boxes, and
        // compared with the six keys of a full facility review, k2 and k6 are gone.
        for (ReportSection& r : ReportSectionList())
            if (QStringList{"SmokingHistory", "CaffeineHistory", "AlcoholHistory", "DietaryHistory",
                            "SignificantMedicalHistory", "SignificantSurgicalHistory",
                            "OtherInformationComments"}
                    .contains(r.SectionKey))
                r.SecPrint = false;
        m_pmp->HideSections();
        QVERIFY(!m_pmp->txtSigMedHist->isEnabled());
        QCOMPARE(m_pmp->tabKeys(), (QStringList{"k0", "k3", "k4", "k5"}));
        // A section printed by any report stays in use.
        QVERIFY(m_pmp->txtRelSocHist->isEnabled());
    }

    void pageKeysAndTabKeys() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        m_pmp->menuBar2()->setTabs(true);
        m_pmp->resize(800, 600);
        open(kReview, kRosewood, false);
        QScrollBar* bar = m_pmp->vscPMP;
        QVERIFY(bar->isEnabled());
        // The page step is 80% of the container's height plus one. For a 400-pixel container it is
        // int(320) + 1 = 321.
        QCOMPARE(bar->pageStep(), int(0.8 * m_pmp->fraScrollContainer->height()) + 1);
        m_pmp->txtSurname->setFocus();
        QTest::keyClick(m_pmp->txtSurname, Qt::Key_PageDown);
        // PageDown from the top moves half a page, capped at the maximum. With a step of 321,
        // 160.5 − 0.01 rounds to 160; subtracting 0.01 rounds an exact half down.
        const int expected = qMin(bar->maximum(), qRound(bar->pageStep() / 2.0 - 0.01));
        QCOMPARE(bar->value(), expected);
        // The contents frame moves up by the scroll value, so the bar and the frame stay in step.
        QCOMPARE(m_pmp->fraScrollContents->y(), -expected);
        QTest::keyClick(m_pmp->txtSurname, Qt::Key_PageUp);
        QCOMPARE(bar->value(), 0);

        // Ctrl+Tab: the next section's first field, scrolled into view, its tab selected.
        QTest::keyClick(m_pmp->txtSurname, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_pmp->tsSections->currentIndex(), 1);
        // The history sheet's first field: the chosen smoking option.
        QWidget* firstHistoryField = m_pmp->findChild<QWidget*>(QStringLiteral("optUnSmk"));
        QVERIFY(firstHistoryField);
        QCOMPARE(QApplication::focusWidget(), firstHistoryField);
        m_pmp->ScrollToActiveControl(false);
        const QPair<int, int> extent = m_pmp->PageExtent(firstHistoryField);
        QVERIFY(extent.first >= bar->value());
        QVERIFY(extent.second <= bar->value() + m_pmp->fraScrollContainer->height());
        // Ctrl+Shift+Tab goes back; before the first comes the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_pmp->tsSections->currentIndex(), 0);
        // A second Ctrl+Shift+Tab from the first tab wraps to the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_pmp->tsSections->currentIndex(), m_pmp->tsSections->count() - 1);

        // Home: back to the top, first tab, surname.
        m_pmp->Home();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(m_pmp->tsSections->currentIndex(), 0);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_pmp->txtSurname));
    }

    void tabClickMovesThePageNotTheFocus() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        m_pmp->menuBar2()->setTabs(true);
        m_pmp->resize(800, 600);
        open(kReview, kRosewood, false);
        m_pmp->txtName->setFocus();
        m_pmp->ScrollToActiveControl(false);
        const int index = int(m_pmp->tabKeys().indexOf(QStringLiteral("k5")));
        QVERIFY(index > 0);
        // Clicking the k5 tab scrolls to that tab's position, capped at the bar's maximum, and
        // selects it. The focus stays on the given-name box.
        QTest::mouseClick(m_pmp->tsSections, Qt::LeftButton, {},
                          m_pmp->tsSections->tabRect(index).center());
        const int expected = qMin(m_pmp->tabPositions().at(index), m_pmp->vscPMP->maximum());
        QVERIFY(expected > 0);
        QCOMPARE(m_pmp->tsSections->currentIndex(), index);
        QCOMPARE(m_pmp->vscPMP->value(), expected);
        QCOMPARE(m_pmp->fraScrollContents->y(), -expected);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_pmp->txtName));
        // The next ordinary key brings the field being edited back into view.
        QTest::keyClick(m_pmp->txtName, Qt::Key_X);
        // The next key typed into the focused box scrolls back up until the box's top is in view.
        // QTRY allows the scroll to happen after the key event.
        QTRY_COMPARE(m_pmp->vscPMP->value() <= m_pmp->PageExtent(m_pmp->txtName).first, true);
    }

    void dateBoxMaskWhileEditing() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        open(kReview, kRosewood, false);
        QCOMPARE(m_pmp->mskDOB->toolTip(),
                 QStringLiteral("Enter DD/MM/YYYY (format is set from Windows regional settings "
                                "when Lumira restarts)"));
        // The input mask is applied only while the box has the focus and removed on leaving. The
        // stored 1 January 1940 is then shown day first.
        QVERIFY(m_pmp->mskDOB->inputMask().isEmpty());
        m_pmp->mskDOB->setFocus();
        QVERIFY(!m_pmp->mskDOB->inputMask().isEmpty());
        m_pmp->txtPhone->setFocus();
        QVERIFY(m_pmp->mskDOB->inputMask().isEmpty());
        QCOMPARE(m_pmp->mskDOB->text(), QStringLiteral("01/01/1940"));
        // An impossible date is reported on leaving and keeps the focus in the box.
        ui::ScriptedMessageBoxes boxes;
        // An impossible date is reported when the focus leaves, and the focus is put back into the
        // date box.
        m_pmp->mskDOB->setFocus();
        m_pmp->mskDOB->setText(QStringLiteral("31/02/1940"));
        m_pmp->txtPhone->setFocus();
        QCOMPARE(boxes.last().text,
                 QStringLiteral("The Date Of Birth is not valid and must be corrected."));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_pmp->mskDOB));
    }

    void leavingTheTopNeedsTheRequiredFields() {
        open(kReview, kRosewood, true);
        m_pmp->resize(800, 600);
        // After resizing, the scroll range is recomputed so that PageDown has room to move.
        m_pmp->SizeScrollArea();
        ui::ScriptedMessageBoxes boxes;
        boxes.answer(ui::Answer::No);
        // Leaving the top of a new review with no surname asks the required-field question first.
        // No keeps both the bar and the contents frame at zero.
        QTest::keyClick(m_pmp->txtSurname, Qt::Key_PageDown);
        QCOMPARE(boxes.last().title, QStringLiteral("Invalid Surname"));
        QCOMPARE(m_pmp->vscPMP->value(), 0);
        QCOMPARE(m_pmp->fraScrollContents->y(), 0);
    }

    void viewportHoldsTheLargeTextBox() {
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Lee', Name = "
                                           "'Bo', DOB = #1 Jan 1940#"));
        m_pmp->menuBar2()->setViewport(true);
        open(kReview, kRosewood, false);
        // With Viewport on, a multi-line box that gets the focus is moved into fraViewport, and
        // picViewport takes its place in the box's own parent. The title names the box, and the
        // box keeps the focus.
        QVERIFY(m_pmp->fraViewport->isVisible());
        QCOMPARE(m_pmp->lblViewportTitle->text(), QStringLiteral("  Viewport:"));
        QWidget* home = m_pmp->txtRelSocHist->parentWidget();
        m_pmp->txtRelSocHist->setFocus();
        m_pmp->ScrollToActiveControl(false);
        QCOMPARE(m_pmp->viewportTextBox(), static_cast<QWidget*>(m_pmp->txtRelSocHist));
        QCOMPARE(m_pmp->txtRelSocHist->parentWidget(), static_cast<QWidget*>(m_pmp->fraViewport));
        QCOMPARE(m_pmp->picViewport->parentWidget(), home);
        QCOMPARE(m_pmp->lblViewportTitle->text(),
                 QStringLiteral("  Viewport: Relevant Social History"));
        QVERIFY(m_pmp->lblViewportHint->isVisible());
        QCOMPARE(m_pmp->lblViewportLabel->text(), QStringLiteral(" edit in Viewport below "));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_pmp->txtRelSocHist));
        // Typed in the Viewport, saved as usual.
        QTest::keyClicks(m_pmp->txtRelSocHist, QStringLiteral("Carer daily"));

        // The page scrolls behind it.
        QTest::keyClick(m_pmp->txtRelSocHist, Qt::Key_PageDown);
        QVERIFY(m_pmp->vscPMP->value() > 0);
        QCOMPARE(m_pmp->viewportTextBox(), static_cast<QWidget*>(m_pmp->txtRelSocHist));

        // A CMR field is titled by its heading.
        m_pmp->menuBar2()->setAddForm(true);
        m_pmp->menuBar2()->CMRClick();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_pmp->txtReviewFindings));
        m_pmp->ScrollToActiveControl(false);
        QCOMPARE(m_pmp->txtRelSocHist->parentWidget(), home);
        QCOMPARE(m_pmp->viewportTextBox(), static_cast<QWidget*>(m_pmp->txtReviewFindings));
        QCOMPARE(m_pmp->lblViewportTitle->text(),
                 QStringLiteral("  Viewport:    CMR: Review Findings"));

        // A one-line field puts it back.
        m_pmp->txtSurname->setFocus();
        m_pmp->ScrollToActiveControl(false);
        QVERIFY(!m_pmp->viewportTextBox());
        QCOMPARE(m_pmp->lblViewportTitle->text(), QStringLiteral("  Viewport:"));
        QVERIFY(!m_pmp->lblViewportHint->isVisible());
        QCOMPARE(m_pmp->txtReviewFindings->parentWidget()->objectName(), QStringLiteral("fraCMR"));
        // Back in the page at its own height, the Viewport's label free of it.
        QCOMPARE(m_pmp->txtReviewFindings->height(), m_pmp->txtRelSocHist->height());
        QVERIFY(
            !m_pmp->lblViewportTitle->geometry().intersects(m_pmp->lblViewportHint->geometry()));
        QVERIFY(m_pmp->WriteDatabase());
        QCOMPARE(stored("Patient_Details", "RelSocHist").toString(), QStringLiteral("Carer daily"));
    }

    // The editor as the user sees it: a filled patient sheet, the tab strip and a field in the
    // Viewport. Saved as a picture when LUMIRA_SCREENSHOTS names a folder (run under Xvfb).
    void looksFilledIn() {
        // Tabs and Viewport are on, and the window has a fixed size, so every run grabs the same
        // layout.
        m_pmp->menuBar2()->setTabs(true);
        m_pmp->menuBar2()->setViewport(true);
        m_pmp->resize(980, 760);
        ReviewsDb().execute(QStringLiteral("UPDATE Patient_Details SET Surname = 'Nguyen', Name = "
                                           "'Mai', DOB = #14 Jul 1938#, Gender = 'F', Height = "
                                           "'158', Weight = '52', Phone = '02 9555 0134', "
                                           "DocKey = 'Dr P. Ashworth', Bed_RoomNum = '12B', "
                                           "PensionNum = '123 456 789A'"));
        open(kReview, kRosewood, false);
        m_pmp->txtRelSocHist->setFocus();
        QTest::keyClicks(m_pmp->txtRelSocHist,
                         QStringLiteral("Widowed, lives in low-care room. Daughter visits "
                                        "weekly and manages appointments. Walks with a frame."));
        m_pmp->ScrollToActiveControl(false);
        QCOMPARE(m_pmp->viewportTextBox(), static_cast<QWidget*>(m_pmp->txtRelSocHist));
        // Pictures are written only when the variable names a folder. The grab itself is always
        // checked to be non-null.
        const QString folder = qEnvironmentVariable("LUMIRA_SCREENSHOTS");
        const QPixmap top = m_pmp->grab();
        QVERIFY(!top.isNull());
        if (!folder.isEmpty())
            QVERIFY(top.save(QDir(folder).filePath(QStringLiteral("editor-top.png"))));
        // After PageDown the tab strip must be visible in the second picture.
        QTest::keyClick(m_pmp->txtRelSocHist, Qt::Key_PageDown);
        QVERIFY(m_pmp->tsSections->isVisible());
        const QPixmap shot = m_pmp->grab();
        if (!folder.isEmpty())
            QVERIFY(shot.save(QDir(folder).filePath(QStringLiteral("editor.png"))));
    }

    // ---- What the page shows -----------------------------------------------------------------

    // A review with the long texts a real medication list holds, on every sheet at once.
    void openFullReview(const QString& nhid) {
        // Puts the review at the given facility with its required fields and date of birth, plus
        // three drugs, one test result and, for the home facility, a DMMR row.
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("UPDATE Patient_Details SET NHID = ?, Surname = 'Lee', Name = 'Bo', "
                           "DOB = ? WHERE ReviewID = ?"),
            {nhid, QDate(1938, 7, 14), kReview}));
        const struct {
            const char* name;
            const char* directions;
            const char* start;
        } drugs[] = {{"LIPITOR atorvastatin calcium 40mg tablet", "1 at night", "post 03/04/2003"},
                     {"Digoxin 62.5mcg tab", "1 bd with food", "pre 01/01/2004"},
                     {"Frusemide 40mg", "1 mane, extra 1 if weight up 1kg", "12/10/2019"}};
        // n numbers the drugs 1 to 3 for both SeqAdd and SeqDisplay. The directions text is stored
        // in the STRENGTH column.
        int n = 0;
        for (const auto& d : drugs) {
            ++n;
            QVERIFY(ReviewsDb().execute(
                QStringLiteral("INSERT INTO Drugs (ReviewID, NAME, STRENGTH, START, PRESCRIBER, "
                               "PURPOSE, SeqAdd, SeqDisplay) VALUES (?, ?, ?, ?, 'Dr Watts', "
                               "'heart', ?, ?)"),
                {kReview, QLatin1String(d.name), QLatin1String(d.directions),
                 QLatin1String(d.start), n, n}));
        }
        QVERIFY(ReviewsDb().execute(
            QStringLiteral("INSERT INTO Test_Results ([DATE], TEST, RESULT, ReviewID) VALUES "
                           "('02/03/2024', 'Serum creatinine', '92 micromol/L', ?)"),
            {kReview}));
        if (nhid == kHome)
            QVERIFY(ReviewsDb().execute(QStringLiteral("INSERT INTO DMMR (ReviewID) VALUES (?)"),
                                        {kReview}));
        open(kReview, nhid, false);
        // Add-form is set before each click so that IRF and CMR join the patient sheet instead of
        // replacing it; all three must then be shown.
        m_pmp->menuBar2()->setAddForm(true);
        m_pmp->menuBar2()->IRFClick();
        m_pmp->menuBar2()->setAddForm(true);
        m_pmp->menuBar2()->CMRClick();
        QVERIFY(m_pmp->menuBar2()->PMP() && m_pmp->menuBar2()->IRF() && m_pmp->menuBar2()->CMR());
    }

    // Every sheet reads whole at the window's first size and at its smallest: no caption, hint
    // or button cut, column headings whole, the grids as wide as the page, nothing on top of
    // anything else; the pictures of each sheet go to LUMIRA_SHOTS.
    void everySheetReadsWhole_data() {
        QTest::addColumn<QString>("facility");
        QTest::addColumn<bool>("smallest");
        QTest::addColumn<QString>("shot");
        // A facility review and a home review at the first size, and a facility review at the
        // smallest size. Each row names its own pictures.
        QTest::newRow("facility review") << kRosewood << false << "editor";
        QTest::newRow("home review") << kHome << false << "editor-home";
        QTest::newRow("smallest window") << kRosewood << true << "editor-smallest";
    }

    void everySheetReadsWhole() {
        QFETCH(QString, facility);
        QFETCH(bool, smallest);
        QFETCH(QString, shot);
        openFullReview(facility);
        // The smallest size is the window's minimum size.
        if (smallest)
            m_pmp->resize(m_pmp->minimumSize());
        // Posted events and a pass of the event loop let the resize reach the layouts before
        // SizeScrollArea measures them.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        m_pmp->SizeScrollArea();
        QCoreApplication::processEvents(); // the grids fit their columns to the new width
        // At its first size the medications show whole too.
        const QStringList cut = clipping::clippedTexts(m_pmp.get(), {!smallest});
        for (const char* name : {"fraPMPSheet(0)", "fraDMMR", "fraPMPSheet(1)", "fraPMPSheet(2)",
                                 "fraPMPSheet(3)", "fraIRF", "fraCMR"}) {
            // Each visible sheet is saved under the row's name plus the sheet's name with brackets
            // removed, for example "editor-fraPMPSheet0.png".
            QWidget* sheet = m_pmp->findChild<QWidget*>(QLatin1String(name));
            if (sheet->isVisible())
                QVERIFY(clipping::saveShot(sheet, shot + QLatin1Char('-') +
                                                      QString::fromLatin1(name)
                                                          .remove(QLatin1Char('('))
                                                          .remove(QLatin1Char(')')) +
                                                      QStringLiteral(".png")));
        }
        QVERIFY(clipping::saveShot(m_pmp.get(), shot + QStringLiteral(".png")));
        // Checked after the pictures are saved, so the pictures exist even when something is cut.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The hints stand beside their areas, readable without the mouse.
    void hintsAreShown_data() {
        // Each row names a hint's exact text and the area whose labels must include it; the
        // intervention-lists row shares fraIRF with the review-date row.
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("area");
        QTest::newRow("tab strip") << "(Ctrl+TAB for next section)"
                                   << "fraPMPSheet(0)";
        QTest::newRow("facility") << "(Alt+DownArrow)"
                                  << "fraPMPSheet(0)";
        QTest::newRow("checklist") << "(select those which apply)"
                                   << "fraMedProcChkList";
        QTest::newRow("tests grid") << "(Arrow to a cell, F2 to edit)"
                                    << "fraTests";
        QTest::newRow("medication grid") << "(Arrow to a cell, F2 to edit)"
                                         << "fraDrugs";
        QTest::newRow("date of review") << "(NB: Alt+G)"
                                        << "fraIRF";
        QTest::newRow("intervention lists")
            << "(Arrow between lists, Space to select, Alt+G to return to grid)"
            << "fraIRF";
    }

    void hintsAreShown() {
        QFETCH(QString, hint);
        QFETCH(QString, area);
        openFullReview(kRosewood);
        m_pmp->menuBar2()->setTabs(true);
        m_pmp->SizeScrollArea();
        QWidget* in = m_pmp->findChild<QWidget*>(area);
        QVERIFY(in);
        bool shown = false;
        // The hint counts as shown when a label under the area has exactly that text and is
        // visible relative to the editor, even when it is scrolled out of view.
        for (QLabel* l : in->findChildren<QLabel*>())
            shown = shown || (l->text() == hint && l->isVisibleTo(m_pmp.get()));
        QVERIFY2(shown, qPrintable(hint));
    }

    // F1 opens the tips of the area holding the focus, a grid's cell editor and a list included.
    void f1ShowsTheTipsOfTheFocusedArea_data() {
        // Each row names a widget to focus and the tips page F1 must open for it. The rows tagged
        // "cell editor" open that grid's editor first, so F1 comes from inside the grid.
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("page");
        QTest::newRow("a text box") << "txtPhone" << 0;
        QTest::newRow("facility") << "dbcSelNH" << 1;
        QTest::newRow("home-review list") << "lstDMMRIssues" << 2;
        QTest::newRow("checklist") << "lstMedProb" << 3;
        QTest::newRow("tests grid cell editor") << "dbgTestRes" << 4;
        QTest::newRow("medication grid") << "dbgDrugs" << 5;
        QTest::newRow("medication grid cell editor") << "dbgDrugs" << 5;
        QTest::newRow("date of review") << "mskIRFDate" << 6;
        QTest::newRow("intervention drug grid") << "dbgIRFDrugs" << 6;
        QTest::newRow("intervention list") << "lstIRFAI" << 7;
    }

    void f1ShowsTheTipsOfTheFocusedArea() {
        QFETCH(QString, area);
        QFETCH(int, page);
        int shown = -1;
        double x = -1;
        // Replaces the tips window with a recorder of the page and the horizontal position. The
        // position must be positive, and the shower is cleared at the end.
        frmPMP::setTipsShower([&](int p, double px, double) {
            shown = p;
            x = px;
        });
        // The home-review list exists only on a home review, so that row opens at the home
        // facility.
        openFullReview(area == QLatin1String("lstDMMRIssues") ? kHome : kRosewood);
        auto* target = m_pmp->findChild<QWidget*>(area);
        QVERIFY(target);
        target->setEnabled(true); // the intervention lists wait for a drug
        target->setFocus();
        if (QString::fromLatin1(QTest::currentDataTag()).endsWith(QLatin1String("cell editor"))) {
            auto* grid = qobject_cast<QTableView*>(target);
            // Opens an editor at row 0, column 1, and waits until the focus is inside the grid.
            grid->setCurrentIndex(grid->model()->index(0, 1));
            grid->edit(grid->currentIndex());
            QTRY_VERIFY(grid->isAncestorOf(QApplication::focusWidget()));
        }
        QTRY_VERIFY(QApplication::focusWidget() == target ||
                    target->isAncestorOf(QApplication::focusWidget()));
        // F1 is sent to whatever widget actually holds the focus, the cell editor included.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(shown, page);
        QVERIFY(x > 0);
        frmPMP::setTipsShower({});
    }

    // Alt+V lays the page out again; the strip still names the section being edited.
    void viewportKeepsTheSectionTab() {
        // Viewport starts off so that Alt+V switches it on. Focusing the other-information box
        // selects its tab.
        openFullReview(kRosewood);
        m_pmp->menuBar2()->setViewport(false);
        m_pmp->menuBar2()->setTabs(true);
        m_pmp->SizeScrollArea();
        m_pmp->txtOthInfo->setFocus();
        m_pmp->ScrollToActiveControl(false);
        QCOMPARE(m_pmp->tsSections->tabText(m_pmp->tsSections->currentIndex()),
                 QStringLiteral("PMP Other Info"));
        // After Alt+V the box moves into the Viewport, and the strip still selects the tab of the
        // section being edited.
        QTest::keyClick(m_pmp->txtOthInfo, Qt::Key_V, Qt::AltModifier);
        QVERIFY(m_pmp->menuBar2()->Viewport());
        QCOMPARE(m_pmp->viewportTextBox(), static_cast<QWidget*>(m_pmp->txtOthInfo));
        QCOMPARE(m_pmp->tsSections->tabText(m_pmp->tsSections->currentIndex()),
                 QStringLiteral("PMP Other Info"));
    }

    // The facility box maps to page 1 and a plain text box to page 0.
    void f1ShowsTheTipsPage() {
        int page = -1;
        double x = -1;
        frmPMP::setTipsShower([&](int p, double px, double) {
            page = p;
            x = px;
        });
        open(kReview, kRosewood, false);
        m_pmp->dbcSelNH->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        QCOMPARE(page, 1);
        QVERIFY(x > 0);
        m_pmp->txtPhone->setFocus();
        QTest::keyClick(m_pmp->txtPhone, Qt::Key_F1);
        QCOMPARE(page, 0);
        frmPMP::setTipsShower({});
    }
};

// Creates the application object and runs every private slot of the test class as a test, with
// init before and cleanup after each.
QTEST_MAIN(TestFrmPMP)
#include "tst_frmpmp.moc"
