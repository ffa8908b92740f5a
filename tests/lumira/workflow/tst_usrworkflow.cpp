/*
 * Drives the workflow tree control through its public calls and through child widgets found by
 * object name, then checks what it shows and which Change signals it raises. Each test gets a
 * fresh window holding the control and a line edit, so that focus has somewhere to go when it
 * leaves the control. The test records every Change emission in m_changes. Tests call Populate
 * with the required, complete and manual masks, a mode and a key. They then tick items, click the
 * option box or switch tabs. Finally they compare tick state, colour, boldness, image keys and the
 * masks carried by the interim and final signals.
 */
#include "workflow/WorkflowImages.h"
#include "workflow/usrWorkflow.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

using namespace lumira;

namespace {
// Includes wf::kOnlyOneOfIrfOrCmr, which is why the option box starts checked in populateReview
// and why clicking it in optionBoxOnRequiredTab brings the required mask back to exactly this
// value.
constexpr WorkflowMask kDefault = 0x0F00133F;
// Passed to Populate as the review key; tickingThenCommitting checks that Change carries it back
// unchanged.
const QString kKey = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000000A");

// One Change emission as recorded by the lambda in init; final is false for the signal raised at
// once by a tick and true for the one raised by Commit or by focus leaving the control.
struct ChangeArgs {
    QString key;
    WorkflowMask required, value, manual;
    bool final;
};
} // namespace

class TestUsrWorkflow : public QObject {
    Q_OBJECT

private:
    // Owns the whole widget tree: the control and the line edit are its children, so resetting it
    // in cleanup deletes them too.
    std::unique_ptr<QWidget> m_window;
    usrWorkflow* m_ctl = nullptr;
    // A second focus target so leavingTheControlCommits can move focus out of the control.
    QLineEdit* m_other = nullptr;
    QList<ChangeArgs> m_changes;

    // Each lookup returns nullptr if no child has that object name, and the tests dereference the
    // result without checking.
    QTreeWidget* tree() { return m_ctl->findChild<QTreeWidget*>(QStringLiteral("tvwWorkflow")); }
    QTabBar* tabs() { return m_ctl->findChild<QTabBar*>(QStringLiteral("tsRequiredOrCompleted")); }
    QCheckBox* either() {
        return m_ctl->findChild<QCheckBox*>(QStringLiteral("chkEitherCMRorIRF"));
    }
    QTreeWidget* legend() { return m_ctl->findChild<QTreeWidget*>(QStringLiteral("tvwLegend")); }

    // Walks every item at every depth and matches the key stored under Qt::UserRole in column 0.
    // It returns nullptr when no item has the key, which the helpers below do not check, so every
    // key a test uses must exist in the tree.
    QTreeWidgetItem* item(const QString& key) {
        QTreeWidgetItemIterator it(tree());
        for (; *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == key)
                return *it;
        return nullptr;
    }
    bool isTicked(const QString& key) { return item(key)->checkState(0) == Qt::Checked; }
    // Changing the check state directly, with no click, is enough for the control to react and
    // emit Change, as the tests below rely on.
    void tick(const QString& key, bool on) {
        item(key)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // Red, QColor(255, 0, 0), is what the tests expect for a task set by hand or changed since
    // Populate.
    QColor colour(const QString& key) { return item(key)->foreground(0).color(); }
    bool bold(const QString& key) { return item(key)->font(0).bold(); }
    QString image(const QString& key) {
        // The key combines the icon name with a leading 0 or 1, for example "0subitem" for a task
        // that is not required and "1Send" once the control is re-enabled.
        return item(key)->data(0, usrWorkflow::kImageKeyRole).toString();
    }

private slots:
    // Qt Test runs this before every test function, so each test starts with a new control and an
    // empty record. The signal is connected after construction, so only emissions from the test's
    // own calls are counted.
    void init() {
        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        m_ctl = new usrWorkflow(m_window.get());
        m_other = new QLineEdit(m_window.get());
        layout->addWidget(m_ctl);
        layout->addWidget(m_other);
        m_changes.clear();
        connect(m_ctl, &usrWorkflow::Change, this,
                [this](const QString& k, WorkflowMask r, WorkflowMask v, WorkflowMask m, bool f) {
                    m_changes.append({k, r, v, m, f});
                });
    }
    // Runs after each test; deleting the window also deletes the control before the next init
    // builds another.
    void cleanup() { m_window.reset(); }

    // Checks the tree as built by the constructor, before any Populate: the six top-level keys in
    // order, the child counts of the PMP and CMR groups, their expanded state, the option box text
    // and the legend.
    void taskTreeLayout() {
        const QStringList top = {"PMPAll", "IRFAll", "CMRAll", "Sent", "Bill", "FUp"};
        QCOMPARE(tree()->topLevelItemCount(), int(top.size()));
        for (int i = 0; i < top.size(); ++i)
            QCOMPARE(tree()->topLevelItem(i)->data(0, Qt::UserRole).toString(), top[i]);
        QCOMPARE(item("PMPAll")->childCount(), 6);
        QCOMPARE(item("CMRAll")->childCount(), 2);
        QCOMPARE(item("PMPdr")->text(0), QStringLiteral("Medications"));
        QCOMPARE(item("FUp")->text(0), QStringLiteral("Follow up outcomes"));
        QVERIFY(item("PMPAll")->isExpanded() && item("CMRAll")->isExpanded());
        QCOMPARE(either()->text(), QStringLiteral("(Only require one of IRF or CMR)"));
        QCOMPARE(legend()->topLevelItemCount(), 3);
        QCOMPARE(legend()->topLevelItem(0)->text(0),
                 QStringLiteral("Task set manually by pharmacist"));
        QCOMPARE(legend()->topLevelItem(0)->foreground(0).color(), QColor(255, 0, 0));
    }

    void populateReview() {
        // PMP done but medications, review findings only, posted, not billed.
        const WorkflowMask done = 0x1F | 0x100 | 0x2000000;
        // Populate takes the required, complete and manual masks, then the mode and the key. In
        // ReviewMode it opens on the Completed tab, and the checks below show it raises no Change.
        m_ctl->Populate(kDefault, done, 0x0C000000, usrWorkflow::ReviewMode, kKey);
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->tabText(0), QStringLiteral("Required"));
        QCOMPARE(tabs()->tabText(1), QStringLiteral("Completed"));
        QCOMPARE(tabs()->currentIndex(), int(usrWorkflow::CompletedTab));
        QVERIFY(tabs()->isEnabled());
        QVERIFY(!legend()->isHidden());
        QVERIFY(isTicked("PMPrd") && isTicked("PMPlt") && !isTicked("PMPdr"));
        // 0x1F leaves PMPdr undone while medications are required in kDefault, so the group stays
        // unticked.
        QVERIFY(!isTicked("PMPAll")); // not every PMP task is done
        QVERIFY(isTicked("CMRrf") && !isTicked("CMRar") && !isTicked("CMRAll"));
        QVERIFY(isTicked("Sent") && !isTicked("Bill"));
        QVERIFY(either()->isChecked());
        QCOMPARE(m_changes.size(), 0);

        // The Required tab shows the required mask, groups ticked when any task is required.
        tabs()->setCurrentIndex(usrWorkflow::RequiredTab);
        // The legend explains completion colours, so it is hidden while the Required tab is shown.
        QVERIFY(legend()->isHidden());
        QVERIFY(isTicked("PMPdr") && isTicked("PMPAll") && isTicked("CMRAll") && isTicked("FUp"));
        QCOMPARE(m_changes.size(), 0);
    }

    // A group on the Completed tab counts tasks that are not required as done.
    void groupCountsUnrequiredAsDone() {
        // Medications are removed from the required mask and 0x1F completes every other PMP task,
        // so the group counts as done even though PMPdr is unticked.
        m_ctl->Populate(kDefault & ~wf::kMedications, 0x1F, 0, usrWorkflow::ReviewMode, kKey);
        QVERIFY(isTicked("PMPAll"));
        QVERIFY(!isTicked("PMPdr"));
        // Not required: grey, not bold, greyed image.
        QVERIFY(!bold("PMPdr"));
        QCOMPARE(image("PMPdr"), QStringLiteral("0subitem"));
        QVERIFY(bold("PMPrd"));
        QCOMPARE(image("PMPrd"), QStringLiteral("1subitem"));
        QCOMPARE(image("IRFAll"), QStringLiteral("1IRF"));
        // The image key must resolve to a real picture, not just to a string.
        QVERIFY(!WorkflowImage(image("PMPdr")).isNull());
    }

    void defaultsMode() {
        // Editing defaults takes an empty key and shows only the required mask, so there is a
        // single tab and the tab bar is disabled.
        m_ctl->Populate(kDefault, 0, 0, usrWorkflow::DefaultsMode, QString());
        QCOMPARE(tabs()->count(), 1);
        QVERIFY(!tabs()->isEnabled());
        QVERIFY(legend()->isHidden());
        m_ctl->setEnabled(false);
        m_ctl->setEnabled(true);
        // Re-enabling the control must not re-enable the tab bar while in DefaultsMode.
        QVERIFY(!tabs()->isEnabled());
        tick("Bill", false);
        m_ctl->Commit();
        QCOMPARE(m_changes.last().required, kDefault & ~wf::kBill);
        QVERIFY(m_changes.last().final);
        // Back to a review: both tabs again.
        m_ctl->Populate(kDefault, 0, 0, usrWorkflow::ReviewMode, kKey);
        QCOMPARE(tabs()->count(), 2);
        QVERIFY(tabs()->isEnabled());
    }

    void tickingThenCommitting() {
        // 0x3F completes all six PMP tasks; 0x0C000000 is the manual mask the control starts from.
        m_ctl->Populate(kDefault, 0x3F, 0x0C000000, usrWorkflow::ReviewMode, kKey);
        tick("Sent", true);
        // A tick raises an interim Change at once, before any Commit.
        QCOMPARE(m_changes.size(), 1);
        QCOMPARE(m_changes[0].key, kKey);
        QCOMPARE(m_changes[0].value, 0x3Fu | wf::kSent);
        QVERIFY(!m_changes[0].final);
        QCOMPARE(colour("Sent"), QColor(255, 0, 0)); // differs from what was shown
        m_ctl->Commit();
        QCOMPARE(m_changes.size(), 2);
        QVERIFY(m_changes[1].final);
        QCOMPARE(m_changes[1].value, 0x3Fu | wf::kSent);
        // The final signal adds Sent to the manual mask because it was ticked by hand.
        QCOMPARE(m_changes[1].manual, 0x0C000000u | wf::kSent);
        QCOMPARE(m_changes[1].required, kDefault);
        // Nothing changed since: no event.
        m_ctl->Commit();
        QCOMPARE(m_changes.size(), 2);
    }

    // Unticking an automatically completed task marks it as set by hand.
    void untickAutomaticTask() {
        m_ctl->Populate(kDefault, 0x3F, 0x0C000000, usrWorkflow::ReviewMode, kKey);
        // A task completed automatically is drawn in the palette's WindowText colour, not in red.
        QCOMPARE(colour("PMPsh"), m_ctl->palette().color(QPalette::Active, QPalette::WindowText));
        tick("PMPsh", false);
        QVERIFY(!isTicked("PMPAll")); // the group follows
        QCOMPARE(colour("PMPsh"), QColor(255, 0, 0));
        m_ctl->Commit();
        QCOMPARE(m_changes.last().value, 0x3Fu & ~wf::kSocialHistory);
        QCOMPARE(m_changes.last().manual, 0x0C000000u | wf::kSocialHistory);
        // Ticked again by hand: still recorded as manual, still red.
        tick("PMPsh", true);
        QCOMPARE(colour("PMPsh"), QColor(255, 0, 0));
    }

    // Ticking a group ticks all its tasks, and the value becomes exactly wf::kCmrTasks. Ticking
    // and then unticking PMPAll leaves the value as it was, so unticking a group clears its tasks
    // again.
    void groupTicksItsTasks() {
        m_ctl->Populate(kDefault, 0, 0, usrWorkflow::ReviewMode, kKey);
        tick("CMRAll", true);
        QVERIFY(isTicked("CMRrf") && isTicked("CMRar"));
        QCOMPARE(m_changes.last().value, wf::kCmrTasks);
        tick("PMPAll", true);
        tick("PMPAll", false);
        QCOMPARE(m_changes.last().value, wf::kCmrTasks);
    }

    // On the Required tab, the option box and the ticks edit the required mask and raise interim
    // signals. Commit then reports a manual mask of 0 because no completion was touched.
    void optionBoxOnRequiredTab() {
        m_ctl->Populate(kDefault & ~wf::kOnlyOneOfIrfOrCmr, 0, 0, usrWorkflow::ReviewMode, kKey);
        tabs()->setCurrentIndex(usrWorkflow::RequiredTab);
        QVERIFY(!either()->isChecked());
        either()->click();
        QCOMPARE(m_changes.last().required, kDefault);
        QVERIFY(!m_changes.last().final);
        tick("Bill", false);
        QCOMPARE(m_changes.last().required, kDefault & ~wf::kBill);
        m_ctl->Commit();
        QCOMPARE(m_changes.last().required, kDefault & ~wf::kBill);
        QCOMPARE(m_changes.last().manual, 0u); // no completion changed
        // Required tab: every node bold, none red.
        QVERIFY(bold("Bill"));
        QVERIFY(colour("Bill") != QColor(255, 0, 0));
    }

    void disabledIsGrey() {
        // Every task is marked manual, so all of them are red while the control is enabled.
        m_ctl->Populate(kDefault, 0, wf::kAllTasks, usrWorkflow::ReviewMode, kKey);
        // A disabled control greys every node: no bold text, image keys with a leading 0 and no
        // red, whatever the masks say.
        m_ctl->setEnabled(false);
        QVERIFY(!bold("PMPrd"));
        QCOMPARE(image("Sent"), QStringLiteral("0Send"));
        QVERIFY(colour("PMPrd") != QColor(255, 0, 0));
        m_ctl->setEnabled(true);
        QCOMPARE(image("Sent"), QStringLiteral("1Send"));
        QCOMPARE(colour("PMPrd"), QColor(255, 0, 0)); // all set by hand
    }

    void clearForgetsTheReview() {
        m_ctl->Populate(kDefault, wf::kAllTasks, 0, usrWorkflow::ReviewMode, kKey);
        // Clear forgets the key and the populated state and unticks every item.
        m_ctl->Clear();
        QVERIFY(!m_ctl->isPopulated());
        QVERIFY(m_ctl->Key().isEmpty());
        QTreeWidgetItemIterator it(tree());
        for (; *it; ++it)
            QCOMPARE((*it)->checkState(0), Qt::Unchecked);
        // Not populated: ticks raise nothing and Commit writes nothing.
        tick("Sent", true);
        m_ctl->Commit();
        QCOMPARE(m_changes.size(), 0);
    }

    // Focus changes only happen in an active window, so the window is shown and activated first;
    // QTRY_VERIFY waits for the asynchronous focus events.
    void leavingTheControlCommits() {
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_ctl->Populate(kDefault, 0, 0, usrWorkflow::ReviewMode, kKey);
        tree()->setFocus();
        QTRY_VERIFY(tree()->hasFocus());
        // The tick below works with no current item in the tree.
        QVERIFY(tree()->currentItem() == nullptr);
        tick("Bill", true);
        QVERIFY(!m_changes.last().final);
        m_other->setFocus();
        QTRY_VERIFY(m_other->hasFocus());
        // Moving focus to the line edit raises the final Change without any call to Commit.
        QVERIFY(m_changes.last().final);
        QCOMPARE(m_changes.last().value, wf::kBill);
    }
};

// QTEST_MAIN creates a QApplication because the tests build widgets; the moc include provides the
// code for the Q_OBJECT class defined in this file.
QTEST_MAIN(TestUsrWorkflow)
#include "tst_usrworkflow.moc"
