/*
 * Drives the main window frmMain through Qt Test against the fixture database. The tests cover how
 * the tree groups, lazily reads and keeps its nodes, the detail panes and buttons a selection
 * sets, workflow ticks, the new, edit, next and delete commands, marking a patient deceased, the
 * move-patient dialog, quitting, adding a pharmacist, the print handshake, and opening the manual
 * or a support email. init builds a new database and a set of scripted message boxes for each
 * slot, and cleanup takes them down again. Message-box answers are queued with answer() before the
 * action that raises the box and read back through shown() and last(). EditorDouble stands in for
 * the review editor wherever a test needs one.
 */
#include "../../support/Clipping.h"
#include "MainWindowFixture.h"

#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "helpers/LogoAnimation.h"
#include "helpers/ShutDownRequest.h"
#include "mainwindow/DesktopCommands.h"
#include "mainwindow/frmMain.h"
#include "mainwindow/frmMovePatient.h"
#include "ui/MsgBox.h"
#include "workflow/usrWorkflow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

using namespace lumira;
using fixture::id;

namespace {

using EditorDouble = fixture::EditorDouble;

// Facility identifiers are taken well above the review numbers the tests use, so they never clash
// with a review key.
const QString kElm = id(901);
const QString kOak = id(902);

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    // Created in init and destroyed last in cleanup, after every other window and hook is gone.
    std::unique_ptr<fixture::Db> m_db;
    // Holds the queued answers and records every box shown during one test.
    std::unique_ptr<ui::ScriptedMessageBoxes> m_boxes;
    // cleanup resets this first, so the window is gone before the hooks and the database it uses.
    std::unique_ptr<frmMain> m_main;

    // The new window is built before any earlier one is destroyed; a test that needs the old
    // window gone first resets m_main itself.
    frmMain* makeMain() {
        m_main = std::make_unique<frmMain>();
        return m_main.get();
    }
    QTreeWidget* tree() { return m_main->tree(); }
    QTreeWidgetItem* node(const QString& key) { return m_main->node(key); }
    // Returns an empty string for a key with no node. image, by contrast, dereferences the node
    // without a check and must only be given keys that exist.
    QString text(const QString& key) { return node(key) ? node(key)->text(0) : QString(); }
    QString image(const QString& key) { return node(key)->data(0, frmMain::kImageRole).toString(); }
    // Finds the label by object name; a wrong name yields null and crashes here rather than
    // failing a check.
    QString label(const char* name) {
        return m_main->findChild<QLabel*>(QLatin1String(name))->text();
    }
    QPushButton* button(const char* name) {
        return m_main->findChild<QPushButton*>(QLatin1String(name));
    }
    // A failed QVERIFY returns only from this helper, so the calling test goes on, already marked
    // as failed.
    void select(const QString& key) {
        QVERIFY(node(key));
        tree()->setCurrentItem(node(key));
    }
    QStringList childTexts(QTreeWidgetItem* item) {
        QStringList out;
        for (int i = 0; i < item->childCount(); ++i)
            out << item->child(i)->text(0);
        return out;
    }
    // Marks the window stale and then rebuilds the tree, so a test can check what a fresh build
    // keeps or forgets.
    void rebuild() {
        m_main->SetUpdate();
        m_main->UpdateTree();
    }
    // Gives an empty string when the log file can't be opened, so contains() checks on it simply
    // fail.
    QString readLog() {
        QFile f(LogFilePath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Ann Smith twice and Bo Ng at Elm, a deceased patient at Oak, one review of a facility
    // that was deleted.
    void addPatients() {
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
        QVERIFY(m_db->addFacility(kOak, QStringLiteral("Oak")));
        // Reviews 1 and 2 share surname, name and date of birth, so they are one patient; review 2
        // has the later review date.
        QVERIFY(m_db->addReview({id(1), kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QDate(1930, 2, 1), QDate(2023, 6, 1)}));
        fixture::ReviewRow newer{id(2),
                                 kElm,
                                 QStringLiteral("Smith"),
                                 QStringLiteral("Ann"),
                                 QDate(1930, 2, 1),
                                 QDate(2024, 2, 1)};
        // A nonzero WorkflowComplete moves this review's next task on, which gives it a different
        // image from the others.
        newer.complete = 63;
        QVERIFY(m_db->addReview(newer));
        // Same names as reviews 1 and 2 but another date of birth, so the tree treats it as
        // another patient.
        QVERIFY(m_db->addReview({id(3), kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QDate(1941, 5, 5), QDate(2024, 1, 1)}));
        // Reviews 4 and 5 have an empty name and a null date of birth; they form one patient whose
        // newest review is 4.
        QVERIFY(m_db->addReview(
            {id(4), kElm, QStringLiteral("Ng"), QString(), QVariant(), QDate(2024, 1, 2)}));
        QVERIFY(m_db->addReview(
            {id(5), kElm, QStringLiteral("Ng"), QString(), QVariant(), QDate(2023, 1, 2)}));
        fixture::ReviewRow dead{id(6),
                                kOak,
                                QStringLiteral("Lee"),
                                QStringLiteral("Kim"),
                                QDate(1920, 1, 1),
                                QDate(2022, 1, 1)};
        dead.deceased = true;
        QVERIFY(m_db->addReview(dead));
        // Facility id(999) is never added, so this review has no facility and is shown directly
        // under the root.
        QVERIFY(m_db->addReview({id(7), id(999), QStringLiteral("Orphan"), QStringLiteral("Jo"),
                                 QVariant(), QDate(2024, 3, 1)}));
    }

private slots:
    void init() {
        m_db = std::make_unique<fixture::Db>();
        QVERIFY(m_db->setUp());
        m_boxes = std::make_unique<ui::ScriptedMessageBoxes>();
    }
    // Global hooks are cleared as well as the window, because handlers such as the shutdown lambda
    // capture locals of a test that has already returned.
    void cleanup() {
        m_main.reset();
        SetReviewEditorLink(nullptr);
        setShutDownHandler({});
        setProgramStarter({});
        m_boxes.reset();
        m_db->tearDown();
        m_db.reset();
    }

    // Shows the tree a database with no facilities yields: one root holding only the home
    // facility, already expanded.
    void emptyDatabaseShowsTheHomeReviewFacility() {
        makeMain();
        QCOMPARE(MainWindow(), static_cast<MainWindowLink*>(m_main.get()));
        QCOMPARE(tree()->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Nursing Homes"));
        QCOMPARE(childTexts(root), QStringList{QStringLiteral("DMMR")});
        QVERIFY(root->isExpanded());
        QVERIFY(!m_main->needsUpdate());
        QVERIFY(m_boxes->shown().isEmpty());
        // Only one, however often the window refreshes.
        m_main->RefreshMainWindow(false);
        m_main->RefreshMainWindow(false);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Count(*) FROM Nursing_Home")).toInt(), 1);
        m_main.reset();
        // The registered window is dropped when the frmMain is destroyed.
        QVERIFY(MainWindow() == nullptr);
    }

    // A still of frame 31 at first; a click plays the whole animation once and stops on its
    // last frame. Without the file the logo is hidden.
    void logoStillAndClick() {
        // The logo file is taken from the build's program folder; the first window is built while
        // the temporary program folder still lacks it, so the logo must be hidden.
        const QString logo = QStringLiteral(LUMIRA_PROGRAM_DIR "/BWLogo2.avi");
        if (!QFile::exists(logo))
            QSKIP("no logo in the build's program folder");
        makeMain();
        QVERIFY(m_main->findChild<LogoAnimation*>(QStringLiteral("aniLogo"))->isHidden());
        m_main.reset();

        QVERIFY(QFile::copy(logo, m_db->dir.filePath(QStringLiteral("BWLogo2.avi"))));
        makeMain();
        auto* ani = m_main->findChild<LogoAnimation*>(QStringLiteral("aniLogo"));
        QVERIFY(!ani->isHidden());
        QMovie* movie = ani->movie();
        QVERIFY(movie);
        const int last = movie->frameCount() - 1;
        QVERIFY(last > 0);
        // std::min covers animations shorter than 32 frames, where the still falls on the last
        // frame.
        QCOMPARE(movie->currentFrameNumber(), std::min(31, last));
        QVERIFY(movie->state() != QMovie::Running);
        QVERIFY(movie->scaledSize().width() <= 160 && movie->scaledSize().height() <= 60);

        QTest::mouseClick(ani, Qt::LeftButton);
        QCOMPARE(movie->state(), QMovie::Running);
        // After the click the movie has started again from an earlier frame than the still.
        QVERIFY(movie->currentFrameNumber() < std::min(31, last));
        // A screenshot is saved only when the environment variable names a folder for it.
        if (const QString shots = qEnvironmentVariable("LUMIRA_SHOTS"); !shots.isEmpty())
            m_main->grab().save(QDir(shots).filePath(QStringLiteral("main-logo.png")));
        // Waits up to 20 seconds for the single play to end paused, then checks that it stopped on
        // the last frame.
        QTRY_COMPARE_WITH_TIMEOUT(movie->state(), QMovie::Paused, 20000);
        QCOMPARE(movie->currentFrameNumber(), last);
    }

    // With a review selected the window reads whole: every caption, button and workflow task
    // shows in full, and the task list needs no scrolling.
    void readsWhole() {
        addPatients();
        makeMain();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
        select(id(2));
        // Lets pending layout and paint events run before the captions are checked for clipping.
        QCoreApplication::processEvents();
        auto* tasks = m_main->workflow()->findChild<QTreeWidget*>(QStringLiteral("tvwWorkflow"));
        QVERIFY(clipping::saveShot(m_main.get(), QStringLiteral("main.png")));
        QStringList cut = clipping::clippedTexts(m_main.get());
        cut << clipping::clippedTexts(m_main->workflow(), {true});
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        // A maximum of 0 means every workflow task fits without scrolling.
        QCOMPARE(tasks->verticalScrollBar()->maximum(), 0);
    }

    // Builds the tree from addPatients and checks grouping, ordering, captions, tags and images.
    void treeGroupsReviewsByPatient() {
        addPatients();
        makeMain();
        QTreeWidgetItem* root = tree()->topLevelItem(0);
        // Facilities by name, then the review whose facility is gone.
        QCOMPARE(childTexts(root), (QStringList{"DMMR", "Elm", "Oak", "Orphan, Jo - 01/03/2024"}));
        // Newest review of a patient first, older ones beneath it; another date of birth is
        // another patient; the same name without a date of birth is one patient.
        QCOMPARE(childTexts(node(kElm)),
                 (QStringList{"Ng, <No Name> - 02/01/2024", "Smith, Ann - 01/02/2024",
                              "Smith, Ann - 01/01/2024"}));
        // The older review of the same patient hangs under the newest one, not under the facility.
        QCOMPARE(node(id(1))->parent(), node(id(2)));
        QCOMPARE(node(id(5))->parent(), node(id(4)));
        // Review 3, with its other date of birth, is a patient of its own directly under Elm.
        QCOMPARE(node(id(3))->parent(), node(kElm));
        QVERIFY(!node(id(6))); // deceased: hidden
        QCOMPARE(node(id(2))->data(0, frmMain::kTagRole).toString(), QStringLiteral("Review"));
        QCOMPARE(node(kElm)->data(0, frmMain::kTagRole).toString(), QStringLiteral("NHName"));
        // Images: the next task; the older review of a patient never "OldReview".
        QCOMPARE(image(id(2)), QStringLiteral("CMR"));
        QCOMPARE(image(id(1)), QStringLiteral("PMP"));
        QCOMPARE(image(id(7)), QStringLiteral("PMP"));
        QCOMPARE(image(kElm), QStringLiteral("nh"));

        // After the toggle only deceased patients are shown: Oak gains its deceased patient while
        // Elm's living reviews disappear.
        button("chkShowDeceased")->click();
        QCOMPARE(childTexts(node(kOak)), QStringList{"(dec) Lee, Kim - 01/01/2022"});
        QVERIFY(!node(id(2)));
        QCOMPARE(node(kElm)->childCount(), 0);
    }

    // Two reviews with no date of birth form one patient. The newest, 180 days before the fixed
    // clock, gets OldReview, while the older one, 400 days back, keeps PMP.
    void oldReviewImage() {
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
        QVERIFY(m_db->addReview({id(1), kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QVariant(), fixture::kNow.date().addDays(-180)}));
        QVERIFY(m_db->addReview({id(2), kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QVariant(), fixture::kNow.date().addDays(-400)}));
        makeMain();
        QCOMPARE(image(id(1)), QStringLiteral("OldReview"));
        QCOMPARE(image(id(2)), QStringLiteral("PMP"));
    }

    // Selecting a review fills the global state and the detail labels and enables its commands.
    // Names carry a leading space, and dates follow the DateFormat set in setUp.
    void clickingNodes() {
        addPatients();
        makeMain();
        select(id(2));
        QCOMPARE(state().CurrentReviewID, id(2));
        QCOMPARE(state().CurrentNHID, kElm);
        QCOMPARE(label("lblSurname"), QStringLiteral(" Smith"));
        QCOMPARE(label("lblName"), QStringLiteral(" Ann"));
        QCOMPARE(label("lblDOB"), QStringLiteral("01/02/1930"));
        QCOMPARE(label("lblDOR"), QStringLiteral("01/02/2024"));
        QCOMPARE(label("lblDOFR"), QStringLiteral("01/02/2024"));
        QCOMPARE(label("lblLastMod"), QStringLiteral("01/02/2024"));
        QCOMPARE(state().PatientDisplayName, QStringLiteral("Ann Smith"));
        QVERIFY(m_main->reviewSelected());
        QVERIFY(button("cmdEdit")->isEnabled() && button("cmdDel")->isEnabled());
        QVERIFY(m_main->workflow()->isPopulated());
        QCOMPARE(m_main->workflow()->Key(), id(2));

        select(id(4));
        // A null date of birth shows as N/A rather than an empty label.
        QCOMPARE(label("lblDOB"), QStringLiteral(" N/A"));

        // Choosing a facility sets CurrentNHID, clears the review panes and the workflow, and
        // leaves only New enabled; choosing the root clears the facility as well.
        select(kOak);
        QCOMPARE(state().CurrentNHID, kOak);
        QVERIFY(!m_main->reviewSelected());
        QVERIFY(!button("cmdEdit")->isEnabled());
        QVERIFY(button("cmdNew")->isEnabled());
        QCOMPARE(label("lblSurname"), QString());
        QVERIFY(!m_main->workflow()->isPopulated());
        select(QStringLiteral("root"));
        QVERIFY(state().CurrentNHID.isEmpty());
        QVERIFY(m_boxes->shown().isEmpty());
    }

    // The review lacks its Intervention_Record_Form row, so selecting it raises the corruption
    // question; the answer is queued before the selection that raises it.
    void missingInterventionRecordOffersDeletion() {
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
        QVERIFY(m_db->addReview({id(1), kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QVariant(), QDate(2024, 2, 1)},
                                false));
        makeMain();
        m_boxes->answer(ui::Answer::No);
        select(id(1));
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("This patient record is corrupted and data is missing. You can "
                                "delete this record or contact Brightwater to have the problem "
                                "looked at.\n\nWould you like to delete this record now?"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Lumira - Missing Details"));
        QCOMPARE(m_boxes->last().buttons, ui::Buttons::YesNoCancel);
        QCOMPARE(m_boxes->last().icon, ui::Icon::Critical);
        QVERIFY(!button("cmdEdit")->isEnabled());
        // Yes asks the delete question; Yes again deletes.
        m_boxes->clear();
        m_boxes->answer(ui::Answer::Yes);
        m_boxes->answer(ui::Answer::Yes);
        tree()->setCurrentItem(node(kElm));
        select(id(1));
        QCOMPARE(m_boxes->shown().size(), 3);
        QCOMPARE(m_boxes->shown()[1].text,
                 QStringLiteral("Do you wish to delete the Review on Ann Smith - 01/02/2024?"));
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Review on Ann Smith - 01/02/2024 has been successfully deleted."));
        QCOMPARE(m_db->count(QStringLiteral("Patient_Details"), id(1)), 0);
        QVERIFY(!node(id(1)));
    }

    // A tick in the task list changes the tree image at once but reaches Patient_Details only on
    // Commit.
    void workflowChangeReachesTheDatabase() {
        addPatients();
        makeMain();
        select(id(2));
        usrWorkflow* wf = m_main->workflow();
        auto* tasks = wf->findChild<QTreeWidget*>(QStringLiteral("tvwWorkflow"));
        QTreeWidgetItem* irf = tasks->topLevelItem(1);
        QCOMPARE(irf->data(0, Qt::UserRole).toString(), QStringLiteral("IRFAll"));
        QTreeWidgetItem* cmr = tasks->topLevelItem(2);
        // Not final yet: the image follows, the database not.
        cmr->setCheckState(0, Qt::Checked);
        QCOMPARE(image(id(2)), QStringLiteral("Send")); // one of IRF or CMR is enough
        // Still the value addReview wrote, because nothing has been committed yet.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT WorkflowComplete FROM Patient_Details WHERE "
                                             "ReviewID = ?"),
                              {id(2)})
                     .toLongLong(),
                 63);
        // After Commit both WorkflowComplete and WorkflowManual have grown by the same 768 the
        // test expects.
        wf->Commit();
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT WorkflowComplete FROM Patient_Details WHERE "
                                             "ReviewID = ?"),
                              {id(2)})
                     .toLongLong(),
                 63 + 768);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT WorkflowManual FROM Patient_Details WHERE "
                                             "ReviewID = ?"),
                              {id(2)})
                     .toLongLong(),
                 201326592 + 768);
        // Posted, with Sent long ago: the follow-up is due at once.
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Patient_Details SET Sent = ? WHERE ReviewID = ?"),
                           {QDate(1899, 12, 31), id(2)}));
        tasks->topLevelItem(3)->setCheckState(0, Qt::Checked);
        QCOMPARE(image(id(2)), QStringLiteral("FollowUp"));
    }

    // New calls Home and then ShowPMP on the editor with NewReview set, and hides the main window;
    // the new row belongs to the facility that was selected.
    void newReviewHandsOverToTheEditor() {
        addPatients();
        makeMain();
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        m_main->show();
        select(kOak);
        button("cmdNew")->click();
        QCOMPARE(editor.calls, (QStringList{"Home", "ShowPMP"}));
        QVERIFY(editor.newReviewAtShow);
        QVERIFY(!m_main->isVisible());
        const QString fresh = editor.reviewAtShow;
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT NHID FROM Patient_Details WHERE ReviewID = ?"),
                              {fresh})
                     .toString(),
                 kOak);
        // Shown again: the tree is rebuilt with the new review selected.
        m_main->ShowMainWindow();
        QVERIFY(node(fresh));
        QCOMPARE(tree()->currentItem(), node(fresh));
        QVERIFY(m_main->reviewSelected());
    }

    // Enter and a double-click open the review; Enter does nothing on a facility.
    void keysAndDoubleClick() {
        addPatients();
        makeMain();
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        select(kElm);
        // Enter on a facility calls nothing on the editor.
        QTest::keyClick(tree(), Qt::Key_Return);
        QVERIFY(editor.calls.isEmpty());
        select(id(3));
        QTest::keyClick(tree(), Qt::Key_Return);
        QCOMPARE(editor.calls, QStringList{"ShowPMP"});
        QCOMPARE(editor.reviewAtShow, id(3));
        // The signal is emitted directly instead of simulating a mouse double-click.
        emit tree()->itemDoubleClicked(node(id(3)), 0);
        QCOMPARE(editor.calls.size(), 2);
        // Collapsing keeps the selected review's panes filled.
        select(id(2));
        // Expanding and then collapsing the selected review must not clear its panes or its
        // commands.
        node(id(2))->setExpanded(true);
        node(id(2))->setExpanded(false);
        QVERIFY(m_main->reviewSelected());
        QCOMPARE(label("lblDOR"), QStringLiteral("01/02/2024"));
    }

    // With no editor linked, New still creates the review but keeps the main window open and
    // selects the new node.
    void newReviewWithoutAnEditorStaysHere() {
        addPatients();
        makeMain();
        m_main->show();
        select(kElm);
        button("cmdNew")->click();
        QVERIFY(m_main->isVisible());
        const QString fresh = state().CurrentReviewID;
        QCOMPARE(tree()->currentItem(), node(fresh));
        // The new review has an empty surname and no name, and is dated by the fixed clock.
        QCOMPARE(text(fresh), QStringLiteral(", <No Name> - 05/03/2024"));
        QCOMPARE(image(fresh), QStringLiteral("PMP"));
    }

    void editAndNext() {
        addPatients();
        makeMain();
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        m_main->show();
        select(id(2));
        // NewReview is set beforehand to show that Edit clears it before the editor opens.
        state().NewReview = true;
        button("cmdEdit")->click();
        QCOMPARE(editor.calls, QStringList{"ShowPMP"});
        QVERIFY(!editor.newReviewAtShow);
        QCOMPARE(editor.reviewAtShow, id(2));
        QVERIFY(!m_main->isVisible());

        m_main->ShowMainWindow();
        select(id(2));
        editor.calls.clear();
        m_boxes->answer(ui::Answer::No);
        // Next asks first; answering No leaves the editor untouched and the seven reviews as they
        // were.
        button("cmdNxt")->click();
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("This will create the next Review on Ann Smith. Do you wish to "
                                "continue?"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("New Review?"));
        QVERIFY(editor.calls.isEmpty());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Count(*) FROM Patient_Details")).toInt(), 7);

        // Relies on the scripted boxes answering Yes when no answer is queued. The new review
        // copies the patient's surname and date of birth, which brings that patient to three
        // reviews.
        button("cmdNxt")->click(); // answered Yes
        QCOMPARE(editor.calls, (QStringList{"Home", "ShowPMP"}));
        QVERIFY(editor.reviewAtShow != id(2));
        QVERIFY(!state().NewReview);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Count(*) FROM Patient_Details WHERE Surname = "
                                             "'Smith' AND DOB = ?"),
                              {QDate(1930, 2, 1)})
                     .toInt(),
                 3);
    }

    // Delete asks with the second button as default; refusing leaves the row, reports that it was
    // not deleted and disables Delete.
    void deleteAsksAndLogs() {
        addPatients();
        makeMain();
        select(id(3));
        m_boxes->answer(ui::Answer::No);
        button("cmdDel")->click();
        QCOMPARE(m_boxes->shown()[0].text,
                 QStringLiteral("Do you wish to delete the Review on Ann Smith - 01/01/2024?"));
        QCOMPARE(m_boxes->shown()[0].title, QStringLiteral("Delete Review?"));
        QVERIFY(m_boxes->shown()[0].defaultButton == ui::DefaultButton::Second); // Enter keeps it
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Review on Ann Smith - 01/01/2024 has NOT been deleted."));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Review Not Deleted."));
        QCOMPARE(m_db->count(QStringLiteral("Patient_Details"), id(3)), 1);
        QVERIFY(!button("cmdDel")->isEnabled());

        select(id(5));
        m_boxes->clear();
        m_boxes->answer(ui::Answer::Yes);
        // The Delete key takes the same path as the button. Review 5's removal leaves review 4
        // without children and writes a log line that quotes the key.
        QTest::keyClick(tree(), Qt::Key_Delete);
        QCOMPARE(m_boxes->last().title, QStringLiteral("Review Deleted."));
        QCOMPARE(m_db->count(QStringLiteral("Patient_Details"), id(5)), 0);
        QVERIFY(!node(id(5)));
        QCOMPARE(node(id(4))->childCount(), 0);
        QVERIFY(readLog().contains(QStringLiteral("frmMain delete  Ng - 02/01/2023.  PatKey = '") +
                                   id(5) + QLatin1Char('\'')));
    }

    // Review 8 is the same patient at Oak and must stay untouched.
    void patientIsDeceased() {
        addPatients();
        // The same patient at Oak stays as it is.
        QVERIFY(m_db->addReview({id(8), kOak, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                 QDate(1930, 2, 1), QDate(2024, 2, 2)}));
        makeMain();
        select(id(2));
        // Marking the patient deceased applies to every review at Elm with the same surname and
        // name, so review 3 is included. Together with review 6 that makes four deceased rows.
        button("chkPatientDeceased")->click();
        QVERIFY(text(id(2)).startsWith(QStringLiteral("(dec) Smith, Ann")));
        QVERIFY(text(id(1)).startsWith(QStringLiteral("(dec) ")));
        // Same names in the facility, whatever the date of birth: the rule of the command.
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT Count(*) FROM Patient_Details WHERE Deceased = "
                                        "True"))
                .toInt(),
            4);
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT Deceased FROM Patient_Details WHERE ReviewID = ?"),
                         {id(8)})
                .toBool(),
            false);
        // A second click clears the mark from the same reviews and leaves only review 6 deceased.
        button("chkPatientDeceased")->click();
        QCOMPARE(text(id(2)), QStringLiteral("Smith, Ann - 01/02/2024"));
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT Count(*) FROM Patient_Details WHERE Deceased = "
                                        "True"))
                .toInt(),
            1);
    }

    // Another copy of the program deleted the review the tree still shows.
    void reviewDeletedElsewhere() {
        addPatients();
        makeMain();
        select(id(3));
        // A second connection to the same file stands in for another copy of the program.
        db::Database other;
        QVERIFY(other.open(m_db->db().path()));
        QVERIFY(other.execute(QStringLiteral("DELETE FROM Patient_Details WHERE ReviewID = ?"),
                              {id(3)}));
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        // Edit first checks that the review still exists; finding it gone, it opens no editor,
        // explains, and refreshes the tree.
        button("cmdEdit")->click();
        QVERIFY(editor.calls.isEmpty());
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("This review is no longer in the database: it may have been "
                                "deleted by another user of Lumira.\nThe list of reviews will be "
                                "refreshed."));
        // QTRY_VERIFY waits because the refresh may run only after further events.
        QTRY_VERIFY(!node(id(3)));
        QVERIFY(node(id(2)));
    }

    void quitAsksFirst() {
        addPatients();
        makeMain();
        int ended = 0;
        // Counts each shutdown and sets ShuttingDown the way a real shutdown would, which the last
        // close depends on.
        setShutDownHandler([&ended]() {
            ++ended;
            state().ShuttingDown = true;
        });
        select(id(2));
        auto* tasks = m_main->workflow()->findChild<QTreeWidget*>(QStringLiteral("tvwWorkflow"));
        // Task 4 is ticked but not committed; the quit question must still find it already
        // written.
        tasks->topLevelItem(4)->setCheckState(0, Qt::Checked); // Bill
        m_main->show();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        m_boxes->answer(ui::Answer::No);
        tree()->setFocus();
        // Escape on the tree raises the quit question; No leaves the handler uncalled.
        QTest::keyClick(tree(), Qt::Key_Escape);
        QCOMPARE(m_boxes->last().text, QStringLiteral("Are you sure you want to quit?"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Lumira - Quit"));
        QCOMPARE(ended, 0);
        // The tick reached the database before the question.
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT WorkflowComplete FROM Patient_Details WHERE "
                                             "ReviewID = ?"),
                              {id(2)})
                     .toLongLong(),
                 63 + 0x8000000);
        // With no answer queued, Exit proceeds as if Yes were chosen and calls the handler once.
        button("cmdExit")->click(); // Yes
        QCOMPARE(ended, 1);
        // Once the program is ending (a backup chosen in the options), no question.
        m_boxes->clear();
        // With ShuttingDown set, close() succeeds without any question.
        QVERIFY(m_main->close());
        QVERIFY(m_boxes->shown().isEmpty());
    }

    void pharmacistFastAdd() {
        // Seeds one user, whom the combo shows as current as soon as the window opens.
        QVERIFY(m_db->exec(
            QStringLiteral("INSERT INTO User_Details (UserID, Name) VALUES (?, 'Pat')"), {id(50)}));
        makeMain();
        auto* combo = m_main->findChild<QComboBox*>(QStringLiteral("dbcUser"));
        QCOMPARE(combo->currentText(), QStringLiteral("Pat"));
        QCOMPARE(state().CurrentPharmacist, QStringLiteral("Pat"));
        m_main->show();
        m_main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_main.get()));
        combo->setFocus();
        QTRY_VERIFY(combo->hasFocus());
        // The name contains quotes and an apostrophe, to check that it is stored exactly as typed.
        const QString name = QStringLiteral("Jo \"JJ\" O'Neil");
        combo->setEditText(name);
        // Moving focus away from the combo triggers the add question and then the reminder; QTRY
        // waits for the focus events to be handled.
        tree()->setFocus();
        QTRY_COMPARE(m_boxes->shown().size(), 2);
        QCOMPARE(m_boxes->shown()[0].text,
                 QStringLiteral("Add a new pharmacist \"") + name + QStringLiteral("\" ?"));
        QCOMPARE(m_boxes->shown()[0].title, QStringLiteral("Select Pharmacist/User"));
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Don't forget you can edit more pharmacist or user details in "
                                "Options/Maintain Pharmacists/Users"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Fast-Add Pharmacist"));
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT Count(*) FROM User_Details WHERE Name = ?"), {name})
                .toInt(),
            1);
        QCOMPARE(state().CurrentPharmacist, name);
    }

    // Each call saves through the editor and returns the next PrintSynch value: 1, then 2. From
    // 16777215 it returns 16777216, and the call after that gives 1, which is also stored.
    void printHandShake() {
        makeMain();
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        bool cancel = false;
        QCOMPARE(m_main->RequestUpdateBeforePrint(&cancel), 1);
        QCOMPARE(m_main->RequestUpdateBeforePrint(&cancel), 2);
        QVERIFY(!cancel);
        QVERIFY(m_db->exec(QStringLiteral("UPDATE System_Parameters SET PrintSynch = 16777215")));
        QCOMPARE(m_main->RequestUpdateBeforePrint(&cancel), 16777216);
        QCOMPARE(m_main->RequestUpdateBeforePrint(&cancel), 1);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT PrintSynch FROM System_Parameters")).toInt(),
                 1);
        // One save per call, four in all.
        QCOMPARE(editor.calls.size(), 4);
        // A failed save sets cancel and leaves the stored counter unchanged.
        editor.saves = false;
        m_main->RequestUpdateBeforePrint(&cancel);
        QVERIFY(cancel);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT PrintSynch FROM System_Parameters")).toInt(),
                 1);
    }

    void movePatient() {
        addPatients();
        // The apostrophe in the surname checks that the dialog's SQL copes with quotes.
        QVERIFY(m_db->exec(
            QStringLiteral("UPDATE Patient_Details SET Surname = ? WHERE Surname = 'Smith'"),
            {QStringLiteral("O'Smith")}));
        makeMain();
        frmMovePatient move(id(2), kElm);
        QVERIFY(move.isLoaded());
        QCOMPARE(move.findChild<QLabel*>(QStringLiteral("lblSurname"))->text(),
                 QStringLiteral("O'Smith"));
        QCOMPARE(move.combo()->currentText(), QStringLiteral("Elm"));
        // Part of a name finds the facility.
        move.combo()->setEditText(QStringLiteral("oa"));
        move.ResolveTypedFacility();
        QCOMPARE(move.combo()->currentText(), QStringLiteral("Oak"));
        QCOMPARE(move.chosenNhid(), kOak);
        // An unknown name: No picks the next facility by name, never a home one.
        m_boxes->answer(ui::Answer::No);
        move.combo()->setEditText(QStringLiteral("Fir"));
        move.ResolveTypedFacility();
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Do you wish to create a new Facility\n\"Fir\"?"));
        QCOMPARE(m_boxes->last().title, QStringLiteral("New Lumira Facility"));
        QCOMPARE(move.combo()->currentText(), QStringLiteral("Oak"));
        // Yes adds it.
        move.combo()->setEditText(QStringLiteral("Pine \"Lodge\""));
        move.ResolveTypedFacility();
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("A new facility name \"Pine \"Lodge\"\" has been created.\nDon't "
                                "forget you can edit more facility details in Options/Maintain "
                                "Facilities/Homes"));
        const QString pine = move.chosenNhid();
        QCOMPARE(
            m_db->scalar(QStringLiteral("SELECT Name FROM Nursing_Home WHERE NHID = ?"), {pine})
                .toString(),
            QStringLiteral("Pine \"Lodge\""));
        QVERIFY(m_main->needsUpdate());
        // Moves both reviews of the selected patient, 1 and 2, but not review 3 with its other
        // date of birth.
        move.Ok(); // Yes
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Do you wish to move this patient's reviews to:\nPine \"Lodge\"?"));
        QVERIFY(move.moved());
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT Count(*) FROM Patient_Details WHERE NHID = ?"),
                              {pine})
                     .toInt(),
                 2);
        m_main->UpdateTree();
        QCOMPARE(node(id(2))->parent()->text(0), QStringLiteral("Pine \"Lodge\""));
    }

    // Ok with text that matches no facility refuses the move and explains why.
    void moveRefusesAnUnmatchedName() {
        addPatients();
        makeMain();
        frmMovePatient move(id(2), kElm);
        move.combo()->setEditText(QStringLiteral("Nowhere"));
        move.Ok();
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Could not match the entered Facility Name to a facility.\nPlease "
                                "choose from the dropdown list."));
        QVERIFY(!move.moved());
    }

    // ---- The tree follows changes ------------------------------------------------------------

    // Back from the editor only the edited review's patients are read again: the other nodes
    // stay the items they were, open or closed.
    void backFromTheEditorTouchesOnlyThatPatient() {
        addPatients();
        makeMain();
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        m_main->show();
        node(kElm)->setExpanded(true);
        node(id(4))->setExpanded(true);
        const int kMark = Qt::UserRole + 50;
        node(id(4))->setData(0, kMark, true);
        node(kOak)->setData(0, kMark, true);
        select(id(3));
        button("cmdEdit")->click();
        QVERIFY(!m_main->isVisible());
        // What the editor does: it reports its review when it becomes active, the user renames
        // the patient and changes the review date.
        m_main->ReviewsChanged({id(3)});
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Patient_Details SET Surname = 'Adams', IVRDate = "
                                          "#4 Mar 2024# WHERE ReviewID = ?"),
                           {id(3)}));
        m_main->ShowMainWindow();
        QVERIFY(!m_main->needsUpdate());
        // Only the edited patient is re-read and re-sorted, while the marked nodes and review 4's
        // open state survive.
        QCOMPARE(childTexts(node(kElm)),
                 (QStringList{"Adams, Ann - 04/03/2024", "Ng, <No Name> - 02/01/2024",
                              "Smith, Ann - 01/02/2024"}));
        QCOMPARE(tree()->currentItem(), node(id(3)));
        QVERIFY(m_main->reviewSelected());
        QCOMPARE(label("lblSurname"), QStringLiteral(" Adams"));
        QVERIFY(node(id(4))->data(0, kMark).toBool());
        QVERIFY(node(kOak)->data(0, kMark).toBool());
        QVERIFY(node(id(4))->isExpanded());

        // The editor put the review into a facility made meanwhile, and it joins another
        // patient's reviews there.
        select(id(2));
        button("cmdEdit")->click();
        m_main->ReviewsChanged({id(2)});
        const QString birch = id(903);
        QVERIFY(m_db->addFacility(birch, QStringLiteral("birch")));
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Patient_Details SET NHID = ? WHERE ReviewID = ?"),
                           {birch, id(2)}));
        m_main->ShowMainWindow();
        // The new facility is inserted in name order regardless of case, so "birch" comes before
        // "DMMR".
        QCOMPARE(childTexts(tree()->topLevelItem(0)),
                 (QStringList{"birch", "DMMR", "Elm", "Oak", "Orphan, Jo - 01/03/2024"}));
        QCOMPARE(node(id(2))->parent(), node(birch));
        // With review 2 gone, review 1 becomes the patient's newest review at Elm and moves up
        // under the facility.
        QCOMPARE(node(id(1))->parent(), node(kElm)); // now the patient's newest at Elm
        QCOMPARE(tree()->currentItem(), node(id(2)));
        QVERIFY(node(id(4))->data(0, kMark).toBool());
        QVERIFY(m_boxes->shown().isEmpty());
    }

    // The tree starts with the facilities alone: a facility reads its patients when it is
    // first opened, or when one of its reviews is looked for or selected.
    QTreeWidgetItem* facilityItem(const QString& name) {
        QTreeWidgetItem* root = tree()->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == name)
                return root->child(i);
        return nullptr;
    }
    void facilityReadWhenOpened() {
        addPatients();
        makeMain();
        m_main->show();
        QTreeWidgetItem* elm = facilityItem(QStringLiteral("Elm"));
        QVERIFY(elm);
        // An unread facility shows an expand indicator while still having no children.
        QCOMPARE(elm->childCount(), 0);
        QCOMPARE(elm->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        // Oak's only patient is deceased: nothing to open.
        QCOMPARE(facilityItem(QStringLiteral("Oak"))->childIndicatorPolicy(),
                 QTreeWidgetItem::DontShowIndicatorWhenChildless);
        // Opened with the keyboard, as a user opens it.
        tree()->setFocus();
        tree()->setCurrentItem(elm);
        // The Right key expands the facility the way a user would, which reads its patients.
        QTest::keyClick(tree(), Qt::Key_Right);
        QVERIFY(elm->isExpanded());
        QCOMPARE(childTexts(elm),
                 (QStringList{"Ng, <No Name> - 02/01/2024", "Smith, Ann - 01/02/2024",
                              "Smith, Ann - 01/01/2024"}));
        // Once read, the indicator follows the real children.
        QCOMPARE(elm->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
        QTest::keyClick(tree(), Qt::Key_Down);
        QCOMPARE(tree()->currentItem(), elm->child(0));
        QVERIFY(m_main->reviewSelected());
        QCOMPARE(state().CurrentReviewID, id(4));

        // Closed, the tree rebuilt: Elm waits again; an older review of it is found all the same.
        // Selected, it stays selected and unread.
        elm->setExpanded(false);
        tree()->setCurrentItem(elm);
        // Rebuilding while Elm is closed and selected leaves it unread, but it stays selected.
        rebuild();
        elm = facilityItem(QStringLiteral("Elm"));
        QCOMPARE(tree()->currentItem(), elm);
        QCOMPARE(state().CurrentNHID, kElm);
        QCOMPARE(elm->childCount(), 0);
        // Looking up an older review reads its facility, which fills in Elm's three patients.
        QTreeWidgetItem* older = node(id(1));
        QVERIFY(older);
        QCOMPARE(older->parent(), node(id(2)));
        QCOMPARE(node(id(2))->parent(), elm);
        QCOMPARE(elm->childCount(), 3);
        tree()->setCurrentItem(older);
        QCOMPARE(state().CurrentReviewID, id(1));
        QVERIFY(m_main->reviewSelected());
        QVERIFY(!node(id(6))); // deceased: not shown, wherever it is
        // id(999) was only ever a facility key, so no node has it.
        QVERIFY(!node(id(999)));
        QVERIFY(m_boxes->shown().isEmpty());
    }

    // A new review in a facility never opened is selected, its facility opened.
    void newReviewInAFacilityNeverOpened() {
        addPatients();
        makeMain();
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        m_main->show();
        QTreeWidgetItem* elm = facilityItem(QStringLiteral("Elm"));
        tree()->setCurrentItem(elm);
        QCOMPARE(state().CurrentNHID, kElm);
        QCOMPARE(elm->childCount(), 0);
        button("cmdNew")->click();
        const QString fresh = editor.reviewAtShow;
        QVERIFY(!fresh.isEmpty());
        m_main->ShowMainWindow();
        QTreeWidgetItem* item = tree()->currentItem();
        QVERIFY(item);
        QCOMPARE(item->data(0, frmMain::kKeyRole).toString(), fresh);
        QCOMPARE(item->parent(), elm);
        QVERIFY(elm->isExpanded());
        QCOMPARE(elm->childCount(), 4);
        QVERIFY(m_boxes->shown().isEmpty());
    }

    // Changes to reviews of a facility never opened show once it is opened; a facility that
    // is open follows them at once.
    void changesToAFacilityNeverOpened_data() {
        QTest::addColumn<QString>("changed");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("elm");
        QTest::addColumn<QStringList>("oak");
        QTest::addColumn<QStringList>("root");
        const QString update = QStringLiteral("UPDATE Patient_Details SET ");
        const QStringList facilities{"DMMR", "Elm", "Oak"};
        const QStringList elmBefore{"Ng, <No Name> - 02/01/2024", "Smith, Ann - 01/02/2024",
                                    "Smith, Ann - 01/01/2024"};
        QTest::newRow("renamed") << id(3) << update + "Surname = 'Adams' WHERE ReviewID = ?"
                                 << QStringList{"Adams, Ann - 01/01/2024",
                                                "Ng, <No Name> - 02/01/2024",
                                                "Smith, Ann - 01/02/2024"}
                                 << QStringList{"Day, Al - 05/01/2024"}
                                 << facilities + QStringList{"Orphan, Jo - 01/03/2024"};
        QTest::newRow("moved to an open facility")
            << id(3) << update + "NHID = '" + kOak + "' WHERE ReviewID = ?"
            << QStringList{"Ng, <No Name> - 02/01/2024", "Smith, Ann - 01/02/2024"}
            << QStringList{"Day, Al - 05/01/2024", "Smith, Ann - 01/01/2024"}
            << facilities + QStringList{"Orphan, Jo - 01/03/2024"};
        QTest::newRow("moved in from no facility")
            << id(7) << update + "NHID = '" + kElm + "' WHERE ReviewID = ?"
            << QStringList{"Ng, <No Name> - 02/01/2024", "Orphan, Jo - 01/03/2024",
                           "Smith, Ann - 01/02/2024", "Smith, Ann - 01/01/2024"}
            << QStringList{"Day, Al - 05/01/2024"} << facilities;
        // Deleting review 4 brings review 5, dated a year earlier, forward as the patient's newest
        // review.
        QTest::newRow("deleted") << id(4)
                                 << QStringLiteral("DELETE FROM Patient_Details WHERE ReviewID = ?")
                                 << QStringList{"Ng, <No Name> - 02/01/2023",
                                                "Smith, Ann - 01/02/2024",
                                                "Smith, Ann - 01/01/2024"}
                                 << QStringList{"Day, Al - 05/01/2024"}
                                 << facilities + QStringList{"Orphan, Jo - 01/03/2024"};
        // Marking review 3 deceased hides it and leaves Elm's first two captions.
        QTest::newRow("deceased") << id(3) << update + "Deceased = True WHERE ReviewID = ?"
                                  << elmBefore.mid(0, 2) << QStringList{"Day, Al - 05/01/2024"}
                                  << facilities + QStringList{"Orphan, Jo - 01/03/2024"};
    }
    // Oak is open with review 8 selected, while the change is made to reviews elsewhere; Oak and
    // the root follow at once, and Elm shows the change only when it is first expanded.
    void changesToAFacilityNeverOpened() {
        QFETCH(QString, changed);
        QFETCH(QString, sql);
        QFETCH(QStringList, elm);
        QFETCH(QStringList, oak);
        QFETCH(QStringList, root);
        addPatients();
        QVERIFY(m_db->addReview({id(8), kOak, QStringLiteral("Day"), QStringLiteral("Al"),
                                 QVariant(), QDate(2024, 1, 5)}));
        makeMain();
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        m_main->show();
        node(kOak)->setExpanded(true);
        select(id(8));
        button("cmdEdit")->click();
        m_main->ReviewsChanged({changed});
        QVERIFY(m_db->exec(sql, {changed}));
        m_main->ShowMainWindow();
        QCOMPARE(tree()->currentItem(), node(id(8)));
        QCOMPARE(childTexts(node(kOak)), oak);
        QCOMPARE(childTexts(tree()->topLevelItem(0)), root);
        QTreeWidgetItem* elmItem = facilityItem(QStringLiteral("Elm"));
        QCOMPARE(elmItem->childCount(), 0);
        elmItem->setExpanded(true);
        QCOMPARE(childTexts(elmItem), elm);
        QVERIFY(m_boxes->shown().isEmpty());
    }

    // Of two reviews of one patient on the same day, the one created later is the patient's.
    void sameDayReviewsNewestCreatedFirst() {
        QVERIFY(m_db->addFacility(kElm, QStringLiteral("Elm")));
        for (const QString& review : {id(12), id(11)})
            QVERIFY(m_db->addReview({review, kElm, QStringLiteral("Smith"), QStringLiteral("Ann"),
                                     QDate(1930, 2, 1), QDate(2024, 2, 1)}));
        makeMain();
        QCOMPARE(node(id(12))->parent(), node(id(11)));
        // A review made afterwards by the tree's own commands goes on top too.
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        m_main->show();
        select(id(11));
        m_boxes->answer(ui::Answer::Yes);
        // Next creates a third review; its date is then set to the same day, and it must head the
        // patient with the two earlier reviews beneath it.
        button("cmdNxt")->click();
        const QString next = editor.reviewAtShow;
        QVERIFY(m_db->exec(QStringLiteral("UPDATE Patient_Details SET IVRDate = #1 Feb 2024# WHERE "
                                          "ReviewID = ?"),
                           {next}));
        m_main->ShowMainWindow();
        QCOMPARE(node(next)->parent(), node(kElm));
        QCOMPARE(node(id(11))->parent(), node(next));
        QCOMPARE(node(id(12))->parent(), node(next));
        QCOMPARE(tree()->currentItem(), node(next));
        QVERIFY(node(next)->isExpanded());
    }

    // After a review leaves the tree the tree keeps its open nodes and selects the nearest
    // node: the patient's next review, else the patient, else the facility.
    void treeKeepsItsPlace_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected");
        QTest::newRow("delete the newest") << "delete" << id(2) << id(1);
        QTest::newRow("delete the older") << "delete" << id(1) << id(2);
        QTest::newRow("delete the only") << "delete" << id(3) << kElm;
        QTest::newRow("delete without facility") << "delete" << id(7) << QStringLiteral("root");
        QTest::newRow("cancel a new review") << "cancel" << id(3) << id(3);
        QTest::newRow("move") << "move" << id(1) << id(1);
        QTest::newRow("deceased") << "deceased" << id(1) << kElm;
    }
    // Review 8 gives Oak a living patient, and four nodes are opened so the test can check that
    // they stay open after the action.
    void treeKeepsItsPlace() {
        QFETCH(QString, action);
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        addPatients();
        QVERIFY(m_db->addReview({id(8), kOak, QStringLiteral("Day"), QStringLiteral("Al"),
                                 QVariant(), QDate(2024, 1, 5)}));
        makeMain();
        EditorDouble editor;
        SetReviewEditorLink(&editor);
        m_main->show();
        for (const QString& open : {kElm, kOak, id(2), id(4)})
            node(open)->setExpanded(true);
        select(selected);
        // One Yes covers the confirmation each action asks for.
        m_boxes->answer(ui::Answer::Yes);
        if (action == QLatin1String("delete")) {
            button("cmdDel")->click();
            QCOMPARE(m_boxes->last().title, QStringLiteral("Review Deleted."));
        } else if (action == QLatin1String("cancel")) {
            button("cmdNew")->click();
            const QString fresh = editor.reviewAtShow;
            // The editor removes a new review left without a surname, and this delete stands in
            // for it.
            QVERIFY(m_db->exec(QStringLiteral("DELETE FROM Patient_Details WHERE ReviewID = ?"),
                               {fresh})); // left without a surname, the editor removes it
            m_main->ReviewsChanged({fresh});
            m_main->ShowMainWindow();
            QVERIFY(!node(fresh));
        } else if (action == QLatin1String("move")) {
            // Moves the patient of review 1, which takes review 2 along, to Oak; the selection
            // stays on review 1.
            frmMovePatient move(selected, kElm);
            move.combo()->setEditText(QStringLiteral("Oak"));
            move.ResolveTypedFacility();
            move.Ok();
            QVERIFY(move.moved());
            m_main->RefreshMainWindow(false);
            QCOMPARE(node(id(2))->parent(), node(kOak));
            QCOMPARE(node(id(1))->parent(), node(id(2)));
        } else {
            // The deceased rule covers review 3 as well, so all three Smith reviews disappear
            // after the refresh and the selection falls back to Elm.
            button("chkPatientDeceased")->click();
            QVERIFY(text(selected).startsWith(QStringLiteral("(dec) ")));
            m_main->RefreshMainWindow(false); // back from another window
            QVERIFY(!node(id(1)) && !node(id(2)) && !node(id(3)));
        }
        QVERIFY(tree()->currentItem());
        QCOMPARE(tree()->currentItem()->data(0, frmMain::kKeyRole).toString(), expected);
        // A selected review is clicked: its details and commands are there.
        QCOMPARE(m_main->reviewSelected(),
                 tree()->currentItem()->data(0, frmMain::kTagRole).toString() ==
                     QLatin1String("Review"));
        QCOMPARE(button("cmdEdit")->isEnabled(), m_main->reviewSelected());
        for (const QString& open : {kElm, kOak, id(4)})
            QVERIFY2(node(open)->isExpanded(), qPrintable(open));
        if (node(id(2)) && node(id(2))->childCount() > 0)
            QVERIFY(node(id(2))->isExpanded());
    }

    void manualAndSupportEmail() {
        makeMain();
        QStringList started;
        bool startWorks = true;
        // Records each program start as the program followed by its arguments joined by '|'; when
        // startWorks is false it fills the error and reports failure.
        setProgramStarter([&](const QString& program, const QStringList& args, QString* error) {
            started << program + QLatin1Char(' ') + args.join(QLatin1Char('|'));
            if (!startWorks)
                *error = QStringLiteral("no mail program");
            return startWorks;
        });
        // No manual in the folder.
        m_main->OpenManual();
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Could not open the manual automatically.\n\nPlease open the "
                                "manual from the program folder, via\n") +
                     QDir::toNativeSeparators(ManualPath()));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Lumira Help"));
        QVERIFY(started.isEmpty());
        // An empty file is enough for the manual to be opened through the starter.
        QFile manual(ManualPath());
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.close();
        m_boxes->clear();
        m_main->OpenManual();
        QVERIFY(m_boxes->shown().isEmpty());
        QCOMPARE(started, QStringList{QStringLiteral("xdg-open ") + ManualPath()});

        // Writes a line first, so the log file exists to be attached.
        LogLine(QStringLiteral("something worth sending"));
        started.clear();
        m_main->SendSupportEmail();
        QCOMPARE(started,
                 QStringList{QStringLiteral("xdg-email --utf8|--subject|Lumira Support|--attach|") +
                             LogFilePath() + QStringLiteral("|support@lumira.example")});
        // A failed start shows the starter's error text in the message.
        startWorks = false;
        m_main->SendSupportEmail();
        QCOMPARE(m_boxes->last().text,
                 QStringLiteral("Error 1, no mail program\nCould not send mail."));
        QCOMPARE(m_boxes->last().title, QStringLiteral("Send EMail To Lumira"));
    }
};

// Creates the application object and runs every private slot, with init and cleanup around each
// one.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
