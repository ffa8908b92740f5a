/*
 * Edits one review's required, completed and manually-set masks through a check-box tree whose
 * items are built from kTasks, each item carrying its bits in kBitsRole. Populate stores the masks
 * and Refresh turns the current tab's mask into ticks. A user tick goes through onItemChanged to
 * collect, which rebuilds that tab's mask from the leaf ticks and emits Change. Each tick emits a
 * non-final Change; Commit (also run when focus leaves the control) emits a final one only if
 * something differs. m_updating marks ticks and styles set by the control itself, so onItemChanged
 * ignores them. collect does nothing until Populate has run.
 */
#include "usrWorkflow.h"

#include "WorkflowImages.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTabBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <functional>

using namespace lumira;

namespace {

// parent is the key of an earlier row in kTasks; nullptr puts the item at the top level.
struct TaskNode {
    const char* key;
    const char* text;
    const char* image; // without the "1"/"0" prefix
    WorkflowMask bits;
    const char* parent;
};

// Parents must precede their children: buildTasks finds a parent in a hash filled in this order,
// and a key not yet inserted gives nullptr, which makes an item outside the tree.
const TaskNode kTasks[] = {
    {"PMPAll", "PMP", "PMP", wf::kPmpTasks, nullptr},
    {"PMPrd", "Patient's details", "subitem", wf::kPatientDetails, "PMPAll"},
    {"PMPsh", "Social history", "subitem", wf::kSocialHistory, "PMPAll"},
    {"PMPmh", "Medical history", "subitem", wf::kMedicalHistory, "PMPAll"},
    {"PMPec", "Existing conditions", "subitem", wf::kExistingConditions, "PMPAll"},
    {"PMPlt", "Lab tests", "subitem", wf::kLabTests, "PMPAll"},
    {"PMPdr", "Medications", "subitem", wf::kMedications, "PMPAll"},
    {"IRFAll", "IRF (comments)", "IRF", wf::kIrfComments, nullptr},
    {"CMRAll", "CMR", "CMR", wf::kCmrTasks, nullptr},
    {"CMRrf", "Review findings", "subitem", wf::kReviewFindings, "CMRAll"},
    {"CMRar", "Actions/recs, Comments", "subitem", wf::kActionsComments, "CMRAll"},
    {"Sent", "Posted / sent", "Send", wf::kSent, nullptr},
    {"Bill", "Bill", "Bill", wf::kBill, nullptr},
    {"FUp", "Follow up outcomes", "FollowUp", wf::kFollowUp, nullptr},
};

// Together with kBitsRole (+1) and kImageKeyRole (+2), the roles are four distinct user roles.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 3; // image name without its prefix

const QColor kRed(255, 0, 0);

// The bits are stored as uint item data and turned back into a mask here.
WorkflowMask bitsOf(const QTreeWidgetItem* item) {
    return WorkflowMask(item->data(0, usrWorkflow::kBitsRole).toUInt());
}

bool ticked(const QTreeWidgetItem* item) {
    return item->checkState(0) == Qt::Checked;
}

} // namespace

usrWorkflow::usrWorkflow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("usrWorkflow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_title = new QLabel(QStringLiteral("&Workflow Tasks"), this);
    m_title->setObjectName(QStringLiteral("lblTitle"));
    layout->addWidget(m_title);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("tsRequiredOrCompleted"));
    layout->addWidget(m_tabs);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvwWorkflow"));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->installEventFilter(this);
    m_title->setBuddy(m_tree);
    layout->addWidget(m_tree, 1);
    m_either = new QCheckBox(QStringLiteral("(Only require one of IRF or CMR)"), this);
    m_either->setObjectName(QStringLiteral("chkEitherCMRorIRF"));
    layout->addWidget(m_either);
    m_legend = new QTreeWidget(this);
    m_legend->setObjectName(QStringLiteral("tvwLegend"));
    m_legend->setHeaderHidden(true);
    m_legend->setRootIsDecorated(false);
    m_legend->setFocusPolicy(Qt::NoFocus);
    m_legend->setSelectionMode(QAbstractItemView::NoSelection);
    m_legend->setFixedHeight(62);
    // The legend comes and goes with the tab; its room stays, so the tasks never lose theirs.
    QSizePolicy keep = m_legend->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_legend->setSizePolicy(keep);
    layout->addWidget(m_legend);

    // fitTasks measures the items, so buildTasks must run first. The bold fonts and active icons
    // that fitTasks sets are replaced by restyle inside Refresh.
    buildTasks();
    fitTasks();
    buildLegend();
    rebuildTabs();

    connect(m_tree, &QTreeWidget::itemChanged, this, &usrWorkflow::onItemChanged);
    // A click on the check box changes only the only-one bit of the required mask and emits a
    // non-final Change.
    connect(m_either, &QCheckBox::clicked, this, [this]() { collect(false); });
    // While rebuildTabs or Populate switch tabs, m_updating is set, and Refresh is left to their
    // own call.
    connect(m_tabs, &QTabBar::currentChanged, this, [this]() {
        if (!m_updating)
            Refresh();
    });
    // Application-wide focus changes are watched so that leaving the control can be detected.
    connect(qApp, &QApplication::focusChanged, this, &usrWorkflow::onFocusChanged);
    // Before Populate all masks are zero, so every task shows unticked.
    Refresh();
}

void usrWorkflow::buildTasks() {
    QHash<QString, QTreeWidgetItem*> byKey;
    m_updating = true;
    for (const TaskNode& t : kTasks) {
        // byKey.value returns nullptr for a parent key not yet inserted.
        QTreeWidgetItem* item = t.parent ? new QTreeWidgetItem(byKey.value(QLatin1String(t.parent)))
                                         : new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromLatin1(t.text));
        item->setData(0, kKeyRole, QString::fromLatin1(t.key));
        item->setData(0, kBitsRole, uint(t.bits));
        item->setData(0, kImageRole, QString::fromLatin1(t.image));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        byKey.insert(QString::fromLatin1(t.key), item);
    }
    m_tree->expandAll();
    m_updating = false;
}

void usrWorkflow::fitTasks() {
    // Every task shows whole and at once: the list is as wide as its widest task, with its
    // indent and tick box, and as high as all its rows.
    // Measured as the widest a task is drawn, bold and with its image; Refresh sets them after.
    m_updating = true;
    QFont bold = m_tree->font();
    bold.setBold(true);
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it) {
        (*it)->setFont(0, bold);
        (*it)->setIcon(0,
                       WorkflowImage(QStringLiteral("1") + (*it)->data(0, kImageRole).toString()));
    }
    m_updating = false;
    const QAbstractItemModel* model = m_tree->model();
    int height = 0;
    // std::function lets the lambda call itself. It adds the size-hint height of every row,
    // children included, since all groups were expanded.
    std::function<void(const QModelIndex&)> rows = [&](const QModelIndex& parent) {
        for (int r = 0; r < model->rowCount(parent); ++r) {
            const QModelIndex i = model->index(r, 0, parent);
            height += m_tree->sizeHintForIndex(i).height();
            rows(i);
        }
    };
    rows(QModelIndex());
    const int frame = 2 * m_tree->frameWidth();
    // The cast reaches the public declaration in QAbstractItemView; virtual dispatch still runs
    // the tree's own implementation.
    const int width = static_cast<const QAbstractItemView*>(m_tree)->sizeHintForColumn(0);
    // The 4 and 2 pixels are slack beyond the measured contents and frame.
    m_tree->setMinimumSize(width + frame + 4, height + frame + 2);
}

void usrWorkflow::buildLegend() {
    struct Entry {
        const char* key;
        const char* text;
        bool bold;
        QColor colour;
    };
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    const Entry entries[] = {
        {"M", "Task set manually by pharmacist", true, kRed},
        {"A", "Task set automatically by Lumira", true, QColor(Qt::black)},
        {"D", "Disabled, or task not monitored", false, grey},
    };
    for (const Entry& e : entries) {
        auto* item = new QTreeWidgetItem(m_legend);
        item->setText(0, QString::fromLatin1(e.text));
        item->setData(0, kKeyRole, QString::fromLatin1(e.key));
        QFont f = m_legend->font();
        f.setBold(e.bold);
        item->setFont(0, f);
        item->setForeground(0, e.colour);
    }
}

void usrWorkflow::rebuildTabs() {
    m_updating = true;
    // In defaults mode only the Required tab is added, so index 0 is the only index.
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    m_tabs->addTab(QStringLiteral("Required"));
    if (!m_defaultsMode)
        m_tabs->addTab(QStringLiteral("Completed"));
    m_tabs->setEnabled(!m_defaultsMode);
    m_updating = false;
}

QList<QTreeWidgetItem*> usrWorkflow::leaves() const {
    QList<QTreeWidgetItem*> out;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (top->childCount() == 0)
            out << top;
        for (int c = 0; c < top->childCount(); ++c)
            out << top->child(c);
    }
    return out;
}

bool usrWorkflow::onCompletedTab() const {
    return m_tabs->currentIndex() == CompletedTab;
}

void usrWorkflow::Populate(WorkflowMask eRequired, WorkflowMask eValue, WorkflowMask eManuallySet,
                           int eEditMode, const QString& vKey) {
    // Only 1 and 2 are named modes. Any other value keeps both tabs and opens on Required.
    m_defaultsMode = eEditMode == DefaultsMode;
    rebuildTabs();
    setEnabled(true);
    m_updating = true;
    m_tabs->setCurrentIndex(eEditMode == ReviewMode ? CompletedTab : RequiredTab);
    m_updating = false;
    m_key = vKey;
    // m_lastValue and m_lastRequired are the baseline: collect compares against them for a final
    // Change, and restyle colours a tick red when it differs from m_lastValue.
    m_completed = m_lastValue = eValue;
    m_required = m_lastRequired = eRequired;
    m_manual = eManuallySet;
    Refresh();
    // Set after Refresh, so collect stays off until the masks are in place.
    m_populated = true;
}

void usrWorkflow::Clear() {
    m_populated = false;
    m_key.clear();
    m_required = m_completed = m_manual = m_lastValue = m_lastRequired = 0;
    m_updating = true;
    // Leaves first, then groups, all under m_updating, so no Change is emitted.
    for (QTreeWidgetItem* leaf : leaves())
        leaf->setCheckState(0, Qt::Unchecked);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    m_either->setChecked(false);
    m_updating = false;
    restyle();
}

// On Required, a group is ticked when any of its bits is required. On Completed, it is ticked when
// each bit is either completed or not required. For example, with CMR's two bits, only findings
// required and findings completed: completed | ~required covers both bits, so the group is ticked.
bool usrWorkflow::groupTicked(WorkflowMask bits) const {
    if (!onCompletedTab())
        return (bits & m_required) != 0;
    return (bits & (m_completed | ~m_required)) == bits;
}

void usrWorkflow::Refresh() {
    const bool completed = onCompletedTab();
    m_legend->setVisible(completed);
    const WorkflowMask shown = completed ? m_completed : m_required;
    m_updating = true;
    for (QTreeWidgetItem* leaf : leaves())
        leaf->setCheckState(0,
                            (bitsOf(leaf) & shown) == bitsOf(leaf) ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        if (top->childCount() > 0)
            top->setCheckState(0, groupTicked(bitsOf(top)) ? Qt::Checked : Qt::Unchecked);
    }
    // Mirrors the required mask's only-one bit on both tabs.
    m_either->setChecked((m_required & wf::kOnlyOneOfIrfOrCmr) != 0);
    m_updating = false;
    restyle();
    m_tree->viewport()->update();
}

void usrWorkflow::retickGroup(QTreeWidgetItem* group) {
    if (!group)
        return;
    m_updating = true;
    group->setCheckState(0, groupTicked(bitsOf(group)) ? Qt::Checked : Qt::Unchecked);
    m_updating = false;
}

void usrWorkflow::restyle() {
    // Per-task styling (required bold, red marks) applies only on the Completed tab of an enabled
    // control. Otherwise every item is bold when enabled and grey when not.
    const bool perTask = onCompletedTab() && isEnabled();
    const QColor text = palette().color(QPalette::Active, QPalette::WindowText);
    const QColor grey = palette().color(QPalette::Disabled, QPalette::WindowText);
    QList<QTreeWidgetItem*> all;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = m_tree->topLevelItem(i);
        all << top;
        for (int c = 0; c < top->childCount(); ++c)
            all << top->child(c);
    }
    for (QTreeWidgetItem* item : all) {
        const WorkflowMask bits = bitsOf(item);
        const bool bold = perTask ? (bits & m_required) != 0 : isEnabled();
        QColor colour = bold ? text : grey;
        // A leaf that is required or ticked turns red when all of its bits were set by hand, or
        // when its tick differs from the last final value.
        if (perTask && item->childCount() == 0 && (bold || ticked(item))) {
            const bool wasTicked = (m_lastValue & bits) == bits;
            if ((m_manual & bits) == bits || ticked(item) != wasTicked)
                colour = kRed;
        }
        QFont f = m_tree->font();
        f.setBold(bold);
        const QString image = (bold ? QStringLiteral("1") : QStringLiteral("0")) +
                              item->data(0, kImageRole).toString();
        // setFont, setForeground and setData each raise itemChanged, so they run under m_updating.
        m_updating = true;
        item->setFont(0, f);
        item->setForeground(0, colour);
        item->setData(0, kImageKeyRole, image);
        item->setIcon(0, WorkflowImage(image));
        m_updating = false;
    }
}

void usrWorkflow::collect(bool final, QTreeWidgetItem* justTicked) {
    if (!m_populated)
        return;
    WorkflowMask mask = 0;
    for (QTreeWidgetItem* leaf : leaves())
        if (ticked(leaf))
            mask |= bitsOf(leaf);
    if (onCompletedTab())
        m_completed = mask;
    else
        m_required = mask;
    // Applied on either tab, since the check box always edits the required mask.
    if (m_either->isChecked())
        m_required |= wf::kOnlyOneOfIrfOrCmr;
    else
        m_required &= ~wf::kOnlyOneOfIrfOrCmr;
    // A changed child re-derives its group's tick from the masks. A top-level item has no parent,
    // and retickGroup ignores null.
    if (justTicked)
        retickGroup(justTicked->parent());
    if (final) {
        if (m_completed != m_lastValue || m_required != m_lastRequired) {
            // Exactly the completed bits that changed since the last final Change become manual.
            // For example, last 0101 and now 0110 add 0011. Changes to required are never marked
            // manual.
            m_manual |= m_lastValue ^ m_completed;
            m_lastValue = m_completed;
            m_lastRequired = m_required;
            emit Change(m_key, m_required, m_completed, m_manual, true);
        }
    } else {
        // A non-final Change is emitted on every call, even when nothing differs.
        emit Change(m_key, m_required, m_completed, m_manual, false);
    }
    restyle();
}

void usrWorkflow::onItemChanged(QTreeWidgetItem* item) {
    if (m_updating)
        return;
    // The children's own itemChanged signals are ignored under m_updating; a single collect
    // follows for the group.
    if (item->childCount() > 0) {
        // A group ticks or clears all its tasks.
        m_updating = true;
        for (int c = 0; c < item->childCount(); ++c)
            item->child(c)->setCheckState(0, item->checkState(0));
        m_updating = false;
    } else {
        // Scrolls to the parent first, then to the item, so the group heading stays in view when
        // there is room.
        if (item->parent())
            m_tree->scrollToItem(item->parent());
        m_tree->scrollToItem(item);
    }
    collect(false, item);
}

void usrWorkflow::Commit() {
    collect(true);
}

// Collecting here also emits a non-final Change once the control is populated.
WorkflowMask usrWorkflow::Required() {
    collect(false);
    return m_required;
}

WorkflowMask usrWorkflow::Completed() {
    collect(false);
    return m_completed;
}

void usrWorkflow::onFocusChanged(QWidget* old, QWidget* now) {
    // Leaving the control makes the ticks final.
    if (old && isAncestorOf(old) && !(now && isAncestorOf(now)))
        Commit();
}

bool usrWorkflow::eventFilter(QObject* watched, QEvent* event) {
    // When the tree gains focus, it starts with no current or selected row.
    if (watched == m_tree && event->type() == QEvent::FocusIn) {
        m_tree->setCurrentItem(nullptr);
        m_tree->clearSelection();
    }
    return QWidget::eventFilter(watched, event);
}

void usrWorkflow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // The tab strip stays off while the defaults are edited.
        m_tabs->setEnabled(isEnabled() && !m_defaultsMode);
        restyle();
    }
}
