// The printing server ticks "Posted / sent" through its own connection while the review is open
// in the editor or selected in the main window: the editor's next save, the main window's task
// list and its tree must keep the tick. The real main window and the real editor, wired as the
// program wires them; the tick is the printing server's own routine on a second connection to
// the same file.
#include "../../lumira/editor/EditorFixture.h"
#include "../../lumira/mainwindow/MainWindowFixture.h"
#include "SentTask.h"

#include "editor/frmPMP.h"
#include "helpers/ReportSections.h"
#include "mainwindow/frmMain.h"
#include "review/WorkflowStage.h"
#include "ui/MsgBox.h"
#include "workflow/usrWorkflow.h"

#include <QAction>
#include <QTest>
#include <QTreeWidget>

using namespace lumira;
using fixture::id;

namespace {

const QString kElm = id(901);
constexpr qint64 kPmpAndIrf = review::wf::kPmpTasks | review::wf::kIrfComments;

} // namespace

class TestSentTick : public QObject {
    Q_OBJECT

private:
    qint64 complete(const QString& review) {
        return ReviewsDb()
            .scalar(QStringLiteral("SELECT WorkflowComplete FROM Patient_Details WHERE ReviewID "
                                   "= ?"),
                    {review})
            .toLongLong();
    }

    // A review at Elm whose forms are finished (the intervention record stands for the
    // medication review), not yet posted.
    void addPrintedReview(fixture::Db& db) {
        QVERIFY(db.setUp());
        QVERIFY(db.addFacility(kElm, QStringLiteral("Elm")));
        fixture::ReviewRow printed{id(1),
                                   kElm,
                                   QStringLiteral("Smith"),
                                   QStringLiteral("Ann"),
                                   QDate(1930, 2, 1),
                                   QDate(2024, 3, 1)};
        printed.complete = kPmpAndIrf;
        QVERIFY(db.addReview(printed));
    }

private slots:
    // The forms are finished (the intervention record stands for the medication review), the
    // review is printed while the editor is open, then the pharmacist writes the medication
    // review's findings and returns to the main window. A second review opened first shows
    // the editor reused as the program reuses it.
    void editorSaveKeepsThePrintersTick_data() {
        QTest::addColumn<bool>("typedBeforePrint");
        QTest::newRow("typed after the print") << false;
        // An edit of the patient's row begun before the tick.
        QTest::newRow("typed before the print") << true;
    }
    void editorSaveKeepsThePrintersTick() {
        QFETCH(bool, typedBeforePrint);
        fixture::Db db;
        addPrintedReview(db);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(LoadReportSections());
        QVERIFY(db.addReview({id(2), kElm, QStringLiteral("Ng"), QStringLiteral("Bo"),
                              QDate(1940, 1, 1), QDate(2024, 2, 1)}));
        // Dated as the editor leaves its reviews.
        for (const auto& [review, day] :
             {std::pair{id(1), QDate(2024, 3, 1)}, std::pair{id(2), QDate(2024, 2, 1)}}) {
            QVERIFY(db.exec(QStringLiteral("UPDATE Intervention_Record_Form SET REVIEWDATE = ? "
                                           "WHERE ReviewID = ?"),
                            {day, review}));
            QVERIFY(db.exec(QStringLiteral("UPDATE Comprehensive_Med_Review SET CMR_date = ? "
                                           "WHERE ReviewID = ?"),
                            {day, review}));
        }
        QVERIFY(db.exec(QStringLiteral("UPDATE Intervention_Record_Form SET REC = 'Reviewed' "
                                       "WHERE ReviewID = ?"),
                        {id(1)}));
        ui::ScriptedMessageBoxes boxes;
        {
            frmMain main;
            frmPMP editor;
            QWidget* mainWidget = &main;
            main.show();
            QVERIFY(QTest::qWaitForWindowActive(mainWidget));

            // The editor is used for another review first, as between two reviews.
            main.tree()->setCurrentItem(main.node(id(2)));
            main.EditReview();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            editor.findChild<QAction*>(QStringLiteral("mnuMain"))->trigger();
            QVERIFY(QTest::qWaitForWindowActive(mainWidget));

            main.tree()->setCurrentItem(main.node(id(1)));
            const QString before = main.node(id(1))->data(0, frmMain::kImageRole).toString();
            main.EditReview();
            QVERIFY(QTest::qWaitForWindowActive(&editor));
            if (typedBeforePrint)
                editor.txtPhone->setText(QStringLiteral("555 1234"));

            // The printing server prints the review and ticks its task on its own connection.
            db::Database printer;
            QVERIFY(printer.open(db.dir.filePath(QStringLiteral("Lumira.mdb"))));
            const QDate day(2024, 3, 5);
            QCOMPARE(lmprint::TickSentTask(printer, {id(1)}, day), QStringList{id(1)});
            printer.close();
            QCOMPARE(complete(id(1)), kPmpAndIrf | review::wf::kSent);

            editor.txtReviewFindings->setPlainText(QStringLiteral("Stable on current therapy"));
            editor.findChild<QAction*>(QStringLiteral("mnuMain"))->trigger();
            QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last().text));
            QVERIFY(!editor.isVisible());
            QVERIFY(QTest::qWaitForWindowActive(mainWidget));

            // The findings' task is added to what the printer ticked, nothing taken away.
            QCOMPARE(complete(id(1)), kPmpAndIrf | review::wf::kReviewFindings | review::wf::kSent);
            QCOMPARE(db.scalar(QStringLiteral("SELECT Sent FROM Patient_Details WHERE ReviewID = "
                                              "?"),
                               {id(1)})
                         .toDate(),
                     day);
            if (typedBeforePrint)
                QCOMPARE(db.scalar(QStringLiteral("SELECT Phone FROM Patient_Details WHERE "
                                                  "ReviewID = ?"),
                                   {id(1)})
                             .toString(),
                         QStringLiteral("555 1234"));
            // The tree shows the review's stage after the tick: the next task is no longer
            // sending it.
            QCOMPARE(before, QStringLiteral("Send"));
            QCOMPARE(main.node(id(1))->data(0, frmMain::kImageRole).toString(),
                     QStringLiteral("Bill"));
            QCOMPARE(main.tree()->currentItem(), main.node(id(1)));
        }
        db.tearDown();
    }

    // Printed from the main window: the review stays selected there. Coming back to the
    // window shows the tick; a task ticked in the window's list afterwards keeps it, even
    // when the list was not read again.
    void mainWindowKeepsThePrintersTick_data() {
        QTest::addColumn<bool>("windowActivated");
        QTest::newRow("back to the window") << true;
        QTest::newRow("list not read again") << false;
    }
    void mainWindowKeepsThePrintersTick() {
        QFETCH(bool, windowActivated);
        fixture::Db db;
        addPrintedReview(db);
        if (QTest::currentTestFailed())
            return;
        ui::ScriptedMessageBoxes boxes;
        {
            frmMain main;
            QWidget* mainWidget = &main;
            main.show();
            QVERIFY(QTest::qWaitForWindowActive(mainWidget));
            main.tree()->setCurrentItem(main.node(id(1)));
            QVERIFY(main.reviewSelected());
            QCOMPARE(main.node(id(1))->data(0, frmMain::kImageRole).toString(),
                     QStringLiteral("Send"));
            auto* tasks = main.workflow()->findChild<QTreeWidget*>(QStringLiteral("tvwWorkflow"));
            QTreeWidgetItem* sent = tasks->topLevelItem(3);
            QCOMPARE(sent->data(0, Qt::UserRole).toString(), QStringLiteral("Sent"));
            QCOMPARE(sent->checkState(0), Qt::Unchecked);

            // The printing dialog takes the focus while the server prints and ticks.
            QWidget dialog;
            dialog.show();
            dialog.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&dialog));
            db::Database printer;
            QVERIFY(printer.open(db.dir.filePath(QStringLiteral("Lumira.mdb"))));
            QCOMPARE(lmprint::TickSentTask(printer, {id(1)}, QDate(2024, 3, 5)),
                     QStringList{id(1)});
            printer.close();
            dialog.hide();
            if (windowActivated) {
                main.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(mainWidget));
                QTRY_COMPARE(main.node(id(1))->data(0, frmMain::kImageRole).toString(),
                             QStringLiteral("Bill"));
                QCOMPARE(main.tree()->currentItem(), main.node(id(1)));
                QCOMPARE(sent->checkState(0), Qt::Checked);
            }

            QTreeWidgetItem* bill = tasks->topLevelItem(4);
            QCOMPARE(bill->data(0, Qt::UserRole).toString(), QStringLiteral("Bill"));
            bill->setCheckState(0, Qt::Checked);
            main.workflow()->Commit();
            QCOMPARE(complete(id(1)), kPmpAndIrf | review::wf::kSent | review::wf::kBill);
            QCOMPARE(db.scalar(QStringLiteral("SELECT WorkflowManual FROM Patient_Details WHERE "
                                              "ReviewID = ?"),
                               {id(1)})
                         .toLongLong(),
                     qint64(review::wf::kNewReviewManual));
            // Sent today: the follow-up is not due yet.
            QCOMPARE(main.node(id(1))->data(0, frmMain::kImageRole).toString(),
                     QStringLiteral("Complete"));
            QVERIFY2(boxes.shown().isEmpty(), qPrintable(boxes.last().text));
        }
        db.tearDown();
    }
};

QTEST_MAIN(TestSentTick)
#include "tst_sent_tick.moc"
