/*
 * A modal options window whose nine tabs are the page objects kept in m_tabs by tab index, with an
 * empty placeholder page at the dispensary-link index that is disabled and hidden. Add, Edit,
 * Save, Delete and Cancel forward to whichever page is current, while Close closes the window.
 * Each tab change enables only the current page, retitles the window and asks the page to arrive.
 * setMode then shows or hides the buttons and, in Edit, locks the other tabs. Leaving an edit by
 * closing or by Escape is refused, and done rebuilds the review editor's doctors list once if
 * doctors changed.
 */
#include "frmSysOpt.h"

#include "BackupPage.h"
#include "ReferencePages.h"
#include "SettingsPages.h"

#include "helpers/ErrorLog.h"
#include "helpers/FormLinks.h"
#include "ui/MsgBox.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Indexed like m_tabs and the Tab enum, nine entries each; the ampersand marks the keyboard
// mnemonic and is stripped for the window title.
const char* const kTabCaptions[] = {"&Report Sections", "Doc&tors",           "&Facilities/Homes",
                                    "System &Options",  "&Pharmacists/Users", "Dispensary &Link",
                                    "&Backup/Compress", "&Workflow/Tasks",    "PMP &Medications"};

} // namespace

frmSysOpt::frmSysOpt(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSysOpt"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    SSTabSysOpt = new QTabWidget(this);
    SSTabSysOpt->setObjectName(QStringLiteral("SSTabSysOpt"));
    // Every tab's caption in view: the window is as wide as the tabs.
    SSTabSysOpt->setUsesScrollButtons(false);
    // The order must match kTabCaptions and the Tab enum; the null entry sits at index 5,
    // DispensaryLinkTab, so selectTab and tabChanged skip it.
    m_tabs = {new ReportSectionsPage(this, SSTabSysOpt), new DoctorsPage(this, SSTabSysOpt),
              new FacilitiesPage(this, SSTabSysOpt),     new SystemOptionsPage(this, SSTabSysOpt),
              new PharmacistsPage(this, SSTabSysOpt),    nullptr,
              new BackupPage(this, SSTabSysOpt),         new WorkflowPage(this, SSTabSysOpt),
              new MedicationsPage(this, SSTabSysOpt)};
    // A null entry still needs a page, so every caption gets a tab and the tab indexes stay equal
    // to the m_tabs indexes.
    for (int i = 0; i < m_tabs.size(); ++i) {
        QWidget* page = m_tabs.at(i);
        if (!page) {
            // The dispensary link is never offered.
            page = new QWidget(SSTabSysOpt);
            page->setObjectName(QStringLiteral("fraDispensaryLink"));
        }
        SSTabSysOpt->addTab(page, QString::fromLatin1(kTabCaptions[i]));
    }
    SSTabSysOpt->setTabEnabled(DispensaryLinkTab, false);
    SSTabSysOpt->setTabVisible(DispensaryLinkTab, false);
    layout->addWidget(SSTabSysOpt, 1);

    // Save takes the place of Edit, Cancel that of Close: never both of a pair are shown.
    auto* buttons = new QHBoxLayout();
    cmdAdd = addButton("cmdAdd", QStringLiteral("&Add New"));
    cmdEdit = addButton("cmdEdit", QStringLiteral("&Edit"));
    cmdSave = addButton("cmdSave", QStringLiteral("&Save"));
    cmdDelete = addButton("cmdDelete", QStringLiteral("&Delete"));
    cmdClose = addButton("cmdClose", QStringLiteral("&Close"));
    cmdCancel = addButton("cmdCancel", QStringLiteral("&Cancel"));
    for (QPushButton* b : {cmdAdd, cmdEdit, cmdSave, cmdDelete})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);

    // Each handler acts on the page at the current index, so one set of buttons serves every tab.
    connect(cmdAdd, &QPushButton::clicked, this, [this] { currentTab()->add(); });
    connect(cmdEdit, &QPushButton::clicked, this, [this] { currentTab()->edit(); });
    connect(cmdSave, &QPushButton::clicked, this, [this] { currentTab()->save(); });
    connect(cmdDelete, &QPushButton::clicked, this, [this] { currentTab()->remove(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { currentTab()->cancel(); });
    connect(cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(SSTabSysOpt, &QTabWidget::currentChanged, this, &frmSysOpt::tabChanged);

    // The signal was connected after the tabs were added, so the first page gets its arrival and
    // the title by this direct call.
    tabChanged(SSTabSysOpt->currentIndex());
    adjustSize();
    // The size is fixed only after adjustSize, so it covers the full row of tab captions.
    setFixedSize(sizeHint());
    // primaryScreen can be null, in which case the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmSysOpt::~frmSysOpt() = default;

QPushButton* frmSysOpt::addButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    // Without auto-default, pressing Enter in a page's field does not press whichever button last
    // had focus.
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

OptionsPage* frmSysOpt::currentTab() const {
    // QList::value gives nullptr for an index out of range, such as -1, and for the placeholder
    // tab.
    return m_tabs.value(SSTabSysOpt->currentIndex());
}

int frmSysOpt::currentTabIndex() const {
    return SSTabSysOpt->currentIndex();
}

// Bad indexes and the placeholder are ignored. When the tab is already current, currentChanged
// would not fire, so tabChanged is called directly to rerun the page's arrival.
void frmSysOpt::selectTab(int index) {
    if (index < 0 || index >= m_tabs.size() || !m_tabs.at(index))
        return;
    if (SSTabSysOpt->currentIndex() == index)
        tabChanged(index);
    else
        SSTabSysOpt->setCurrentIndex(index);
}

void frmSysOpt::tabChanged(int index) {
    for (int i = 0; i < SSTabSysOpt->count(); ++i)
        SSTabSysOpt->widget(i)->setEnabled(i == index);
    setWindowTitle(QStringLiteral("System Options - ") +
                   SSTabSysOpt->tabText(index).remove(QLatin1Char('&')));
    if (OptionsPage* t = m_tabs.value(index))
        t->arrive();
}

// With the current tab at 1, Edit leaves only tab 1 enabled, while List and Browse enable every
// tab except 5. The page enables below keep just the current page usable in every mode.
void frmSysOpt::setMode(Mode mode) {
    m_mode = mode;
    const int current = SSTabSysOpt->currentIndex();
    // Enabling a tab enables its page too: only the current page stays usable.
    for (int i = 0; i < SSTabSysOpt->count(); ++i) {
        SSTabSysOpt->setTabEnabled(i,
                                   i != DispensaryLinkTab && (mode != Mode::Edit || i == current));
        SSTabSysOpt->widget(i)->setEnabled(i == current);
    }
    const OptionsPage* t = currentTab();
    const bool reference = t && t->isReference();
    // Reference tabs keep Add and Delete in view in every mode, and settings tabs show them only
    // in List. On a settings tab in Browse, Edit is shown and enabled while Add and Delete are
    // hidden. In Edit, Save and Cancel replace Edit and Close.
    cmdAdd->setVisible(mode == Mode::List || reference);
    cmdAdd->setEnabled(mode != Mode::Edit);
    cmdDelete->setVisible(mode == Mode::List || reference);
    cmdDelete->setEnabled(mode == Mode::Browse);
    cmdEdit->setVisible(mode != Mode::Edit);
    cmdEdit->setEnabled(mode == Mode::Browse);
    cmdSave->setVisible(mode == Mode::Edit);
    cmdCancel->setVisible(mode == Mode::Edit);
    cmdClose->setVisible(mode != Mode::Edit);
}

void frmSysOpt::closeEvent(QCloseEvent* event) {
    // Closing from the title bar during an edit is refused with a warning, and the event is
    // ignored so the window stays.
    if (m_mode == Mode::Edit) {
        ui::MsgBox(QStringLiteral("Please Save or Cancel the current edit."), ui::Icon::Warning,
                   ui::Buttons::Ok, QStringLiteral("Close Lumira Options"), this);
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void frmSysOpt::reject() {
    // Escape presses the Close button, which an edit hides.
    if (m_mode == Mode::Edit)
        return;
    QDialog::reject();
}

// The base call runs first, so the window is already hidden. m_unloaded keeps the rebuild to one
// run however many times done is reached. A missing editor skips the rebuild, and a failed rebuild
// is only logged.
void frmSysOpt::done(int result) {
    QDialog::done(result);
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (!m_doctorsChanged)
        return;
    if (lumira::ReviewEditorLink* editor = lumira::ReviewEditor())
        if (!editor->InitDoctorDictionary())
            lumira::LogLine(QStringLiteral("frmSysOpt: the doctors list could not be rebuilt"));
}
