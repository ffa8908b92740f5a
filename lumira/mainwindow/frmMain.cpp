/*
 * The main window: command buttons and menus on the left, the pharmacy and pharmacist at the top,
 * the review tree in the centre, and the selected review's workflow and details beside and below
 * it. The tree comes from ReviewTreeReader. rebuildTree replaces it whole once SetUpdate has
 * marked it stale; otherwise applyReviewChanges replaces only the blocks touched by the IDs
 * collected through ReviewsChanged. UpdateTree chooses between the two, and both end in
 * finishTreeUpdate, which selects the first surviving node of selectionFallbacks. Facilities are
 * read lazily from m_unread, m_nodes maps every key to its item, and m_building keeps the
 * selection handlers quiet during programmatic changes.
 */
#include "frmMain.h"

#include "DesktopCommands.h"
#include "ReviewOps.h"
#include "frmAboutLM.h"
#include "frmMovePatient.h"
#include "helpers/DrugListFile.h"
#include "options/frmDrugListUpdate.h"

#include "db/Database.h"
#include "db/FieldHelpers.h"
#include "db/Recordset.h"
#include "db/RowStream.h"
#include "db/Values.h"
#include "exchange/ExchangeCommands.h"
#include "helpers/AppState.h"
#include "helpers/DateEntry.h"
#include "helpers/ErrorLog.h"
#include "helpers/FormPlacement.h"
#include "helpers/LoadedForms.h"
#include "helpers/LogoAnimation.h"
#include "helpers/NewGuidText.h"
#include "helpers/ReviewsDb.h"
#include "helpers/ShutDownRequest.h"
#include "helpers/SqlText.h"
#include "helpers/clsShowHourglass.h"
#include "options/frmFirstTime.h"
#include "options/frmSysOpt.h"
#include "printclient/LMPrintClient.h"
#include "sys/Clock.h"
#include "ui/MsgBox.h"
#include "workflow/WorkflowImages.h"
#include "workflow/usrWorkflow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace lumira;

namespace {

// SelectionFallbacks appends the same literal "root" as its last choice, so the two must stay
// equal.
const QString kRootKey = QStringLiteral("root");
// kTagRole tells the node kinds apart: reviews (patient nodes and their older reviews alike),
// facilities, and the root, whose tag is "root".
const QString kReviewTag = QStringLiteral("Review");
const QString kFacilityTag = QStringLiteral("NHName");
// Holds the icon key shown while a facility or the root is open. Nodes without it keep their icon
// when opened.
constexpr int kExpandedImageRole = Qt::UserRole + 3;

// A value that formats to empty text shows as " N/A".
QString dateOrNA(const QVariant& v) {
    const QString text = FormatDateValue(v);
    return text.isEmpty() ? QStringLiteral(" N/A") : text;
}

} // namespace

// With fill false the window is built without touching the database. With fill true and the
// database open, RefreshMainWindow(true) fills it at once, and its first flag makes the refresh
// from the coming show event return early instead of running twice.
frmMain::frmMain(QWidget* parent, bool fill) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(state().AppTitle + QStringLiteral("Main Menu"));
    // Registered as a loaded form, as the main placement window and as the main-window link; the
    // destructor clears the link only if it still points here.
    RegisterLoadedForm(this);
    RegisterPlacementWindow(PlacementWindow::Main, this);
    SetMainWindowLink(this);
    buildMenus();

    auto* central = new QWidget(this);
    auto* outer = new QHBoxLayout(central);

    // Left: the large command buttons.
    auto* left = new QVBoxLayout();
    m_cmdNew = addButton("cmdNew", QStringLiteral("&New Review"));
    m_cmdEdit = addButton("cmdEdit", QStringLiteral("&Edit Review"));
    m_cmdNxt = addButton("cmdNxt", QStringLiteral("Ne&xt Review"));
    QPushButton* cmdPrint = addButton("cmdPrint", QStringLiteral("&Print"));
    m_cmdDel = addButton("cmdDel", QStringLiteral("&Delete Review"));
    m_chkPatientDeceased = addButton("chkPatientDeceased", QStringLiteral(" Patien&t is Deceased"));
    m_chkPatientDeceased->setCheckable(true);
    m_chkShowDeceased = addButton("chkShowDeceased", QStringLiteral("    Sho&w     Deceased"));
    m_chkShowDeceased->setCheckable(true);
    for (QPushButton* b : {m_cmdNew, m_cmdEdit, m_cmdNxt, cmdPrint, m_cmdDel, m_chkPatientDeceased,
                           m_chkShowDeceased})
        left->addWidget(b);
    left->addStretch();
    QPushButton* cmdNH = addButton("cmdNH", QStringLiteral("&Facilities/Homes"));
    QPushButton* cmdCfg = addButton("cmdCfg", QStringLiteral("&Options/Backups"));
    QPushButton* cmdExit = addButton("cmdExit", QStringLiteral("&Quit"));
    for (QPushButton* b : {cmdNH, cmdCfg, cmdExit})
        left->addWidget(b);
    outer->addLayout(left);
    // Quit is the window's cancel button (Escape, see keyPressEvent); it asks first, as closing
    // the window does.
    connect(cmdExit, &QPushButton::clicked, this, &frmMain::requestQuit);
    // The Facilities button and the Options button open the same options dialog, on different
    // tabs.
    connect(cmdNH, &QPushButton::clicked, this,
            [this]() { ShowOptions(frmSysOpt::FacilitiesTab); });
    connect(cmdCfg, &QPushButton::clicked, this,
            [this]() { ShowOptions(frmSysOpt::ReportSectionsTab); });
    connect(m_cmdNew, &QPushButton::clicked, this, &frmMain::NewReview);
    connect(m_cmdEdit, &QPushButton::clicked, this, &frmMain::EditReview);
    connect(m_cmdNxt, &QPushButton::clicked, this, &frmMain::NextReview);
    connect(m_cmdDel, &QPushButton::clicked, this, &frmMain::DeleteReview);
    connect(cmdPrint, &QPushButton::clicked, this, [this]() { PrintReview(true); });
    connect(m_chkPatientDeceased, &QPushButton::clicked, this, &frmMain::PatientDeceasedClicked);
    // Toggling Show Deceased always rebuilds the whole tree: the reader's filter changes, so every
    // block differs and a partial update cannot apply.
    connect(m_chkShowDeceased, &QPushButton::clicked, this, [this]() {
        SetUpdate();
        UpdateTree();
    });

    auto* rightSide = new QVBoxLayout();
    // Top: logo, product line, pharmacy and pharmacist.
    auto* top = new QHBoxLayout();
    auto* aniLogo = new LogoAnimation(central);
    aniLogo->setFrameBox(QSize(160, 60));
    aniLogo->setPlaysOnClick(true);
    top->addWidget(aniLogo);
    auto* topText = new QFormLayout();
    auto* product = new QLabel(QStringLiteral("Medication Management Software"), central);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    topText->addRow(product);
    m_lblPharmacy = new QLabel(central);
    m_lblPharmacy->setObjectName(QStringLiteral("lblPharmacy"));
    topText->addRow(QStringLiteral("Pharmacy name:"), m_lblPharmacy);
    m_dbcUser = new QComboBox(central);
    m_dbcUser->setObjectName(QStringLiteral("dbcUser"));
    // Typing adds no item. A new name is added to the database when the box is left, in
    // pharmacistLostFocus, and the list is then reloaded.
    m_dbcUser->setEditable(true);
    m_dbcUser->setInsertPolicy(QComboBox::NoInsert);
    m_dbcUser->setMinimumWidth(220);
    // Both the combo and its line edit are watched, because focus can leave through either.
    m_dbcUser->installEventFilter(this);
    m_dbcUser->lineEdit()->installEventFilter(this);
    topText->addRow(QStringLiteral("Pharmacist:"), m_dbcUser);
    top->addLayout(topText, 1);
    rightSide->addLayout(top);

    // Centre: the tree; right of it the workflow state and the review's dates.
    auto* middle = new QHBoxLayout();
    m_tree = new QTreeWidget(central);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    // Every node is one line with an image of one size: the view lays out thousands of nodes
    // without measuring each.
    m_tree->setUniformRowHeights(true);
    m_tree->setMinimumSize(380, 400);
    // The filter turns Enter and Delete on the tree into Edit and Delete.
    m_tree->installEventFilter(this);
    middle->addWidget(m_tree, 1);
    auto* rightColumn = new QVBoxLayout();
    m_workflow = new usrWorkflow(central);
    m_workflow->setMinimumWidth(230);
    rightColumn->addWidget(m_workflow);
    auto* reviewDetails = new QGroupBox(QStringLiteral("Review Details"), central);
    auto* reviewForm = new QFormLayout(reviewDetails);
    // Each label made here is also kept in m_detailLabels, so EnableReviewCommands(false) can
    // blank all six detail labels in one loop.
    auto addDetail = [this, central](QFormLayout* form, const char* name, const QString& caption) {
        auto* label = new QLabel(central);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(90);
        form->addRow(caption, label);
        m_detailLabels << label;
        return label;
    };
    m_lblDOR = addDetail(reviewForm, "lblDOR", QStringLiteral("Last Review:"));
    m_lblLastMod = addDetail(reviewForm, "lblLastMod", QStringLiteral("Last Update:"));
    m_lblDOFR = addDetail(reviewForm, "lblDOFR", QStringLiteral("Created:"));
    rightColumn->addWidget(reviewDetails);
    middle->addLayout(rightColumn);
    rightSide->addLayout(middle, 1);

    // Bottom: the selected patient.
    auto* patient = new QGroupBox(QStringLiteral("Patient Details"), central);
    auto* patientForm = new QFormLayout(patient);
    m_lblSurname = addDetail(patientForm, "lblSurname", QStringLiteral(" Surname:"));
    m_lblName = addDetail(patientForm, "lblName", QStringLiteral("Name:"));
    m_lblDOB = addDetail(patientForm, "lblDOB", QStringLiteral("Date of Birth:"));
    rightSide->addWidget(patient);

    outer->addLayout(rightSide, 1);
    setCentralWidget(central);

    // This signal also fires for selections made in code. m_building screens out those made during
    // rebuilds and by selectNode, which runs nodeClick itself, and a null current item, as after
    // clear(), is ignored.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (!m_building && current)
            nodeClick(current);
    });
    // A double click edits only after nodeClick has found a review it could show.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this]() {
        if (m_reviewSelected)
            EditReview();
    });
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &frmMain::onCollapsed);
    connect(m_tree, &QTreeWidget::itemExpanded, this, &frmMain::onExpanded);
    connect(m_workflow, &usrWorkflow::Change, this, &frmMain::onWorkflowChange);

    // EnableReviewCommands always enables New, so New is disabled again here: everything stays off
    // until a refresh runs.
    EnableReviewCommands(false);
    m_cmdNew->setEnabled(false);
    m_mnuNew->setEnabled(false);

    // A still of the logo: its frame 31, or the last one of a shorter animation.
    if (aniLogo->Open())
        aniLogo->ShowFrame(31);
    else
        aniLogo->hide();

    // Sized once its style has set every margin, never below what its layout needs.
    ensurePolished();
    adjustSize();
    setFixedSize(sizeHint().expandedTo(minimumSizeHint()));
    // Centred on the primary screen's free area; without a primary screen the window stays where
    // Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    if (fill && ReviewsDb().isOpen())
        RefreshMainWindow(true);
}

// The link is cleared only if it still names this window, so a newer main window that registered
// meanwhile keeps its link.
frmMain::~frmMain() {
    if (MainWindow() == this)
        SetMainWindowLink(nullptr);
}

QPushButton* frmMain::addButton(const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumSize(150, 36);
    return b;
}

QAction* frmMain::addMenuItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// New, Edit, Next, Delete and Move Patient are kept as members so EnableReviewCommands can switch
// them together with the matching buttons; Import, Export and Quit are never disabled there.
void frmMain::buildMenus() {
    QMenu* reviews = menuBar()->addMenu(QStringLiteral("&Reviews"));
    reviews->setObjectName(QStringLiteral("mnuReviews"));
    m_mnuNew = addMenuItem(reviews, "mnuNew", QStringLiteral("&New"));
    m_mnuEdit = addMenuItem(reviews, "mnuEdit", QStringLiteral("&Edit"));
    m_mnuNext = addMenuItem(reviews, "mnuNext", QStringLiteral("Ne&xt"));
    m_mnuDelete = addMenuItem(reviews, "mnuDelete", QStringLiteral("&Delete"));
    m_mnuMovePatient = addMenuItem(reviews, "mnuMovePatient", QStringLiteral("&Move Patient"));
    reviews->addSeparator();
    QAction* import = addMenuItem(reviews, "mnuImport", QStringLiteral("&Import..."));
    QAction* exportAction = addMenuItem(reviews, "mnuExport", QStringLiteral("Ex&port..."));
    reviews->addSeparator();
    QAction* quit = addMenuItem(reviews, "mnuQuit", QStringLiteral("&Quit"));
    connect(m_mnuNew, &QAction::triggered, this, &frmMain::NewReview);
    connect(m_mnuEdit, &QAction::triggered, this, &frmMain::EditReview);
    connect(m_mnuNext, &QAction::triggered, this, &frmMain::NextReview);
    connect(m_mnuDelete, &QAction::triggered, this, &frmMain::DeleteReview);
    connect(m_mnuMovePatient, &QAction::triggered, this, &frmMain::MovePatient);
    connect(import, &QAction::triggered, this, &frmMain::ImportReviews);
    connect(exportAction, &QAction::triggered, this, &frmMain::ExportReviews);
    connect(quit, &QAction::triggered, this, &frmMain::requestQuit);

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    // Each options entry carries the tab it opens.
    const struct {
        const char* name;
        const char* caption;
        int tab;
    } optionItems[] = {
        {"mnuDoctors", "Maintain Doc&tors", frmSysOpt::DoctorsTab},
        {"mnuFacilities", "Maintain &Facilities/Homes", frmSysOpt::FacilitiesTab},
        {"mnuSortOrder", "Maintain &Medication Sort Order in PMP", frmSysOpt::MedicationsTab},
        {"mnuPharmacists", "Maintain &Pharmacists/Users", frmSysOpt::PharmacistsTab},
        {"mnuReportLayouts", "Maintain &Report Layouts", frmSysOpt::ReportSectionsTab},
        {"mnuSystemOptions", "Maintain System &Options", frmSysOpt::SystemOptionsTab},
        {"mnuWorkflowDefaults", "Maintain &Workflow Defaults", frmSysOpt::WorkflowTab},
        {"mnuBackup", "&Backup Database", frmSysOpt::BackupTab}};
    for (const auto& item : optionItems) {
        // The tab is copied into the lambda, because optionItems is a local array that does not
        // outlive this function.
        const int tab = item.tab;
        connect(addMenuItem(options, item.name, QString::fromLatin1(item.caption)),
                &QAction::triggered, this, [this, tab]() { ShowOptions(tab); });
    }

    // The menu-bar Print passes false, so it prints the last review selected even when none is
    // selected now.
    QAction* print = menuBar()->addAction(QStringLiteral("&Print"));
    print->setObjectName(QStringLiteral("mnuPrint"));
    connect(print, &QAction::triggered, this, [this]() { PrintReview(false); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(addMenuItem(help, "mnuManual", QStringLiteral("Open the Lumira Manual in &Word")),
            &QAction::triggered, this, &frmMain::OpenManual);
    connect(addMenuItem(help, "mnuSupportEmail", QStringLiteral("Send &EMail to Lumira Support")),
            &QAction::triggered, this, &frmMain::SendSupportEmail);
    connect(addMenuItem(help, "mnuUpdateDrugList", QStringLiteral("&Update the Drug List...")),
            &QAction::triggered, this, &frmMain::UpdateDrugList);
    connect(addMenuItem(help, "mnuAbout", QStringLiteral("&About Lumira")), &QAction::triggered,
            this, &frmMain::ShowAbout);
}

// ---- Refresh and the tree ---------------------------------------------------------------

void frmMain::SetUpdate() {
    // Only marks the tree as stale; the rebuild happens at the next UpdateTree.
    m_needsUpdate = true;
}

void frmMain::ShowMainWindow() {
    show();
    raise();
    activateWindow();
}

// Reloads the pharmacy name, the DMMR facility, the pharmacists and the tree. A call with first
// true sets m_justLoaded, so the next call returns early instead of refreshing a second time.
void frmMain::RefreshMainWindow(bool first) {
    if (m_justLoaded) {
        // The load ran the full refresh just now. A first start asks for the pharmacy and the
        // pharmacist, once the window is up.
        m_justLoaded = false;
        // An empty pharmacy name and no pharmacists mark a database not yet set up. The welcome
        // dialog is queued with a zero timer, so it opens after the current event has finished.
        if (m_lblPharmacy->text().isEmpty() && m_dbcUser->count() == 0)
            QTimer::singleShot(0, this, &frmMain::showFirstTime);
        return;
    }
    clsShowHourglass busy;
    m_justLoaded = first;
    m_lblPharmacy->setText(
        ReviewsDb().scalar(QStringLiteral("SELECT Company FROM System_Parameters")).toString());
    // The panes are cleared before the tree update, so a review that has gone is not left on show.
    EnableReviewCommands(false);
    ensureDmmrFacility();
    loadPharmacists();
    UpdateTree();
    // The panes are empty now: a click on the node still selected must fill them again.
    QTreeWidgetItem* cur = m_tree->currentItem();
    // This runs only when the current node is a review that no longer fills the panes. m_building
    // keeps the deselection away from the handlers.
    if (!m_reviewSelected && cur && cur->data(0, kTagRole).toString() == kReviewTag) {
        m_building = true;
        m_tree->setCurrentItem(nullptr);
        m_building = false;
    }
    setWindowTitle(state().AppTitle + QStringLiteral("Main Menu"));
}

// Makes sure a facility named DMMR exists, creating it with a fresh GUID when the lookup yields an
// invalid value. A failed insert is logged but does not stop the refresh.
void frmMain::ensureDmmrFacility() {
    const QVariant found = ReviewsDb().scalar(
        QStringLiteral("SELECT NHID FROM Nursing_Home WHERE Name = ?"), {QStringLiteral("DMMR")});
    if (found.isValid())
        return;
    if (!ReviewsDb().execute(QStringLiteral("INSERT INTO Nursing_Home (NHID, Name) VALUES (?, ?)"),
                             {NewGuidText(), QStringLiteral("DMMR")}))
        LogError(QStringLiteral("frmMain.RefreshMainWindow"), ReviewsDb().lastError());
}

void frmMain::loadPharmacists() {
    // Signals are blocked, so refilling the box does not look like the user's choice.
    const QSignalBlocker block(m_dbcUser);
    m_dbcUser->clear();
    db::Recordset rs(ReviewsDb());
    if (rs.open(QStringLiteral("SELECT UserID, Name FROM User_Details ORDER BY Name"),
                db::RecordsetType::Snapshot))
        for (; !rs.eof(); rs.moveNext())
            m_dbcUser->addItem(rs.value(1).toString(), rs.value(0));
    // The remembered pharmacist is matched case-blind. When it is absent, the first listed
    // pharmacist becomes current and is written back to state. With an empty list the index stays
    // -1.
    int index = m_dbcUser->findText(state().CurrentPharmacist, Qt::MatchFixedString);
    if (index < 0 && m_dbcUser->count() > 0) {
        index = 0;
        state().CurrentPharmacist = m_dbcUser->itemText(0);
    }
    m_dbcUser->setCurrentIndex(index);
    // The edit text is set after the index, so it shows the name as the state holds it: a state of
    // "smith" selects "Smith" but still reads "smith".
    m_dbcUser->setEditText(state().CurrentPharmacist);
}

// Runs when the pharmacist box loses focus, and after the first-time dialog. A known name, matched
// case-blind, is selected and handed to the printing client. An unknown name is offered for
// adding, and a refusal restores the selected item's text. With an empty list no question is
// asked, and the name is added directly.
void frmMain::pharmacistLostFocus() {
    const QString text = m_dbcUser->currentText();
    state().CurrentPharmacist = text;
    const QString name = text.trimmed();
    if (name.isEmpty()) {
        LMPrint().setPharmacist(QString());
        return;
    }
    if (m_dbcUser->count() > 0) {
        const int found = m_dbcUser->findText(name, Qt::MatchFixedString);
        if (found >= 0) {
            const QSignalBlocker block(m_dbcUser);
            m_dbcUser->setCurrentIndex(found);
            LMPrint().setPharmacist(name);
            return;
        }
        if (ui::MsgBox(QStringLiteral("Add a new pharmacist \"") + text + QStringLiteral("\" ?"),
                       ui::Icon::Question, ui::Buttons::YesNo,
                       QStringLiteral("Select Pharmacist/User"), this) != ui::Answer::Yes) {
            const QSignalBlocker block(m_dbcUser);
            // With no current item the index is -1, and qMax falls back to the first item.
            const QString back = m_dbcUser->itemText(qMax(0, m_dbcUser->currentIndex()));
            m_dbcUser->setEditText(back);
            state().CurrentPharmacist = back;
            return;
        }
    }
    if (!ReviewsDb().execute(
            QStringLiteral("INSERT INTO User_Details (UserID, Name) VALUES (?, ?)"),
            {NewGuidText(), text})) {
        LogError(QStringLiteral("frmMain.dbcUser_LostFocus"), ReviewsDb().lastError());
        ui::MsgBox(QStringLiteral("The pharmacist could not be added.") + QLatin1Char('\n') +
                       ReviewsDb().lastError().text,
                   ui::Icon::Critical, ui::Buttons::Ok, QStringLiteral("Fast-Add Pharmacist"),
                   this);
        return;
    }
    // The list is reloaded so the new pharmacist appears in it.
    loadPharmacists();
    // Named as the Options menu names the pharmacists' tab.
    ui::MsgBox(QStringLiteral("Don't forget you can edit more pharmacist or user details in "
                              "Options/Maintain Pharmacists/Users"),
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Fast-Add Pharmacist"), this);
    LMPrint().setPharmacist(name);
}

// Every node is entered into m_nodes under its key. QHash::insert replaces an earlier entry, so
// keys must be unique across the root, facilities and reviews.
QTreeWidgetItem* frmMain::addNode(QTreeWidgetItem* parent, const QString& key, const QString& text,
                                  const QString& image, const QString& tag) {
    // The root is made apart from the view; its subtree joins the view in one step.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem();
    item->setText(0, text);
    item->setData(0, kKeyRole, key);
    item->setData(0, kTagRole, tag);
    setNodeImage(item, image);
    m_nodes.insert(key, item);
    return item;
}

// The icon key is kept in kImageRole, so onCollapsed can put back the closed icon after an open
// one has replaced it.
void frmMain::setNodeImage(QTreeWidgetItem* item, const QString& image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, WorkflowImage(image));
}

// Collects IDs without repeats, in the order first seen; nothing is redrawn until UpdateTree.
void frmMain::ReviewsChanged(const QStringList& reviewIds) {
    for (const QString& id : reviewIds)
        if (!m_changedReviews.contains(id))
            m_changedReviews << id;
}

// A rebuild also clears m_changedReviews, so pending changes are folded into it. Otherwise pending
// changes, or a review waiting to be selected, start a partial update, and with neither nothing
// happens.
void frmMain::UpdateTree() {
    if (m_needsUpdate)
        rebuildTree();
    else if (!m_changedReviews.isEmpty() || !m_reviewToSelect.isEmpty())
        applyReviewChanges();
}

QStringList frmMain::selectionFallbacks() const {
    // A new review first; should it be gone (left empty in the editor), back where the user was.
    const QStringList fresh =
        m_reviewToSelect.isEmpty() ? QStringList() : QStringList{m_reviewToSelect};
    QTreeWidgetItem* cur = m_tree->currentItem();
    // With no current node, the only choice is the new review, if there is one; finishTreeUpdate
    // may then select nothing.
    if (!cur)
        return fresh;
    const QString key = cur->data(0, kKeyRole).toString();
    // For a facility or the root, only that node follows the new review.
    if (cur->data(0, kTagRole).toString() != kReviewTag)
        return fresh + QStringList{key};
    QTreeWidgetItem* patient = cur;
    // A review whose parent is also a review is an older review, and its patient node is that
    // parent.
    if (patient->parent() && patient->parent()->data(0, kTagRole).toString() == kReviewTag)
        patient = patient->parent();
    QStringList reviews{patient->data(0, kKeyRole).toString()};
    for (int i = 0; i < patient->childCount(); ++i)
        reviews << patient->child(i)->data(0, kKeyRole).toString();
    // For a patient under the root this is the root itself, whose key SelectionFallbacks then
    // drops as a repeat of "root".
    QTreeWidgetItem* facility = patient->parent();
    return fresh + SelectionFallbacks(
                       key, reviews, facility ? facility->data(0, kKeyRole).toString() : QString());
}

// Sets the current item with m_building on, so the change signal does not run nodeClick, then
// calls nodeClick once itself. This way nodeClick also runs when the item was already current,
// where the signal would not fire.
void frmMain::selectNode(QTreeWidgetItem* item, bool expand) {
    m_building = true;
    m_tree->setCurrentItem(item);
    m_building = false;
    m_tree->scrollToItem(item);
    nodeClick(item);
    if (item->childCount() > 0 && expand)
        item->setExpanded(true);
}

// The failure is shown as its number and text and logged under the tree update's name.
void frmMain::showTreeFailure(const db::Error& failure) {
    ui::MsgBox(QString::number(failure.number) + QStringLiteral(", ") + failure.text,
               ui::Icon::None, ui::Buttons::Ok, QString(), this);
    LogError(QStringLiteral("frmMain.UpdateTree"), failure);
}

// Each patient becomes one head item for its newest review, with the older reviews as its
// children. Only the heads carry the block's key in kSortRole, which blockRange searches. The
// items are made without a parent; the caller inserts them.
QList<QTreeWidgetItem*> frmMain::blockNodes(const TreeBlock& block) {
    QList<QTreeWidgetItem*> heads;
    heads.reserve(block.patients.size());
    for (const TreePatient& patient : block.patients) {
        const TreeReview& newest = patient.first();
        QTreeWidgetItem* head = addNode(nullptr, newest.id, newest.text, newest.image, kReviewTag);
        head->setData(0, kSortRole, block.sortKey);
        for (qsizetype i = 1; i < patient.size(); ++i)
            addNode(head, patient[i].id, patient[i].text, patient[i].image, kReviewTag);
        heads << head;
    }
    return heads;
}

// An index of -1 appends the heads; any other index inserts them there, in order.
void frmMain::addBlock(QTreeWidgetItem* parent, int index, const TreeBlock& block) {
    const QList<QTreeWidgetItem*> heads = blockNodes(block);
    if (index < 0)
        parent->addChildren(heads);
    else
        parent->insertChildren(index, heads);
}

// Reads a facility's blocks once only: removing its NHID from m_unread both tests and marks it, so
// a second call returns at once. The indicator then hides when no child came back. Error 3021 from
// the reader is not reported as a failure, and heads read before an error are still added.
void frmMain::readFacility(QTreeWidgetItem* facility, ReviewTreeReader& reader,
                           db::Error* failure) {
    const QString nhid = facility->data(0, kKeyRole).toString();
    if (!m_unread.remove(nhid))
        return;
    facility->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    // Added in one step: the view lays the facility out once.
    QList<QTreeWidgetItem*> heads;
    if (!reader.blocks(nhid, [&](TreeBlock& b) { heads << blockNodes(b); }) &&
        reader.lastError().number != 3021)
        *failure = reader.lastError();
    facility->addChildren(heads);
}

// Tests m_unread before making a reader, so a facility already read costs no query; the reader
// uses the current deceased filter.
void frmMain::readFacility(QTreeWidgetItem* facility) {
    if (!m_unread.contains(facility->data(0, kKeyRole).toString()))
        return;
    ReviewTreeReader reader(ReviewsDb(), m_chkShowDeceased->isChecked());
    db::Error failure;
    readFacility(facility, reader, &failure);
    if (failure.isSet())
        showTreeFailure(failure);
}

// Finds a node by key, reading its facility first when needed. A known item may be an unread
// facility, which is read so that its children exist. An unknown key is located with placeOf, and
// if it lies in an unread facility, that facility is read and the lookup repeated.
QTreeWidgetItem* frmMain::node(const QString& key) {
    if (QTreeWidgetItem* item = m_nodes.value(key)) {
        readFacility(item);
        return item;
    }
    if (m_unread.isEmpty())
        return nullptr;
    ReviewTreeReader reader(ReviewsDb(), m_chkShowDeceased->isChecked());
    TreePlace place;
    if (!reader.placeOf(key, &place)) {
        LogError(QStringLiteral("frmMain.node"), reader.lastError());
        return nullptr;
    }
    // A review that is gone, on the other side of the filter, or under the root or a facility
    // already read would already be in m_nodes, so there is no node for it.
    if (!place.shown || !m_unread.contains(place.nhid))
        return nullptr;
    db::Error failure;
    readFacility(m_nodes.value(place.nhid), reader, &failure);
    if (failure.isSet())
        showTreeFailure(failure);
    return m_nodes.value(key);
}

// Returns [first, last) of the parent's children whose key equals sortKey, found by binary search;
// the range is empty at the insertion point when none matches. Example: root children [F1, F2, a,
// b, b, c] with key b give (3, 5), and with key bb they give (5, 5). It relies on the patient
// heads being in ascending key order, as the reader returns them and addBlock inserts them.
std::pair<int, int> frmMain::blockRange(QTreeWidgetItem* parent, const QByteArray& sortKey) const {
    // The root holds the facilities first, then the patients of no known facility.
    int lo = 0;
    int hi = parent->childCount();
    // Under a facility every child is a patient head, so the whole range is searched.
    if (parent->data(0, kTagRole).toString() != kFacilityTag) {
        while (lo < hi) {
            // Finds the first child that is not a facility, where the root's patients begin.
            const int mid = (lo + hi) / 2;
            if (parent->child(mid)->data(0, kTagRole).toString() == kFacilityTag)
                lo = mid + 1;
            else
                hi = mid;
        }
        hi = parent->childCount();
    }
    auto bound = [&](int from, bool upper) {
        int a = from, b = hi;
        while (a < b) {
            const int mid = (a + b) / 2;
            const QByteArray k = parent->child(mid)->data(0, kSortRole).toByteArray();
            // The upper bound also skips equal keys, which ends the range after the last head of
            // the block.
            if (upper ? k <= sortKey : k < sortKey)
                a = mid + 1;
            else
                b = mid;
        }
        return a;
    };
    const int first = bound(lo, false);
    return {first, bound(first, true)};
}

// Returns the node a block should hang under: the root for an empty NHID, the existing facility
// node, or the root when the facility row is missing. A facility with a row but no node is made
// and inserted by name. On a database error it returns null with *failure set.
QTreeWidgetItem* frmMain::facilityNode(const QString& nhid, ReviewTreeReader& reader,
                                       db::Error* failure) {
    QTreeWidgetItem* root = m_nodes.value(kRootKey);
    if (nhid.isEmpty())
        return root;
    if (QTreeWidgetItem* item = m_nodes.value(nhid))
        return item;
    // A facility made since the tree was built (the editor and Move Patient can add one).
    TreeFacility f;
    bool found = false;
    if (!reader.facility(nhid, &f, &found)) {
        *failure = reader.lastError();
        return nullptr;
    }
    // Reviews of a facility missing from the table hang under the root, just as blocks("") reads
    // them.
    if (!found)
        return root;
    // Searches only the facility nodes: the test fails at the first patient head, so a new
    // facility lands after equal names and before the root's patients.
    int lo = 0, hi = root->childCount();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        QTreeWidgetItem* c = root->child(mid);
        if (c->data(0, kTagRole).toString() == kFacilityTag &&
            c->data(0, kSortRole).toByteArray() <= f.sortKey)
            lo = mid + 1;
        else
            hi = mid;
    }
    // The new facility is not put in m_unread, so it counts as already read; the caller inserts
    // its first block.
    QTreeWidgetItem* item = addNode(nullptr, f.nhid, f.name, QStringLiteral("nh"), kFacilityTag);
    item->setData(0, kExpandedImageRole, QStringLiteral("nhopen"));
    item->setData(0, kSortRole, f.sortKey);
    root->insertChild(lo, item);
    return item;
}

// Rebuilds the whole tree. It remembers what to select and which nodes were open, clears every
// map, and builds the root and the facilities apart from the view. Open facilities are read at
// once and the others later, the root's own blocks are read, and then the root is attached and the
// nodes reopened.
void frmMain::rebuildTree() {
    clsShowHourglass busy;
    // The node to select afterwards, and the nodes to open again.
    const QStringList select = selectionFallbacks();
    // A new review is expanded once selected. Otherwise the selected node is expanded again only
    // if it was open, or was a leaf with nothing to close.
    bool expandSelected = !m_reviewToSelect.isEmpty();
    if (QTreeWidgetItem* cur = m_tree->currentItem(); cur && m_reviewToSelect.isEmpty())
        expandSelected = cur->childCount() == 0 || cur->isExpanded();
    QStringList open;
    QSet<QString> openKeys;
    if (QTreeWidgetItem* root = m_tree->topLevelItemCount() ? m_tree->topLevelItem(0) : nullptr) {
        // Only open nodes hold open nodes: the walk stays small.
        QList<QTreeWidgetItem*> walk{root};
        while (!walk.isEmpty()) {
            QTreeWidgetItem* item = walk.takeLast();
            if (!item->isExpanded())
                continue;
            open << item->data(0, kKeyRole).toString();
            openKeys.insert(open.last());
            // Children without children are never pushed, and a closed node that is pushed is
            // skipped when it is taken.
            for (int i = 0; i < item->childCount(); ++i)
                if (item->child(i)->childCount() > 0)
                    walk << item->child(i);
        }
    }
    // m_building and the disabled painting last until finishTreeUpdate.
    m_building = true;
    m_tree->setUpdatesEnabled(false);
    m_tree->clear();
    m_nodes.clear();
    m_unread.clear();
    // Pending changes are dropped, because the rebuild reads everything afresh.
    m_changedReviews.clear();
    m_tree->setRootIsDecorated(true);
    QTreeWidgetItem* root = addNode(nullptr, kRootKey, QStringLiteral("Nursing Homes"),
                                    QStringLiteral("cabnh"), QStringLiteral("root"));
    root->setData(0, kExpandedImageRole, QStringLiteral("open"));

    ReviewTreeReader reader(ReviewsDb(), m_chkShowDeceased->isChecked());
    db::Error failure;
    auto addBlocks = [&](QTreeWidgetItem* parent, const QString& nhid) {
        // Error 3021 from the reader is not kept as a failure.
        if (!reader.blocks(nhid, [&](TreeBlock& b) { addBlock(parent, -1, b); }) &&
            reader.lastError().number != 3021)
            failure = reader.lastError();
    };
    QList<TreeFacility> facilities;
    if (!reader.facilities(&facilities))
        failure = reader.lastError();
    for (const TreeFacility& f : std::as_const(facilities)) {
        // After a failure, the remaining facilities are left out until the next rebuild.
        if (failure.isSet())
            break;
        QTreeWidgetItem* facility =
            addNode(root, f.nhid, f.name, QStringLiteral("nh"), kFacilityTag);
        facility->setData(0, kExpandedImageRole, QStringLiteral("nhopen"));
        facility->setData(0, kSortRole, f.sortKey);
        // A facility with no review on this side of the filter gets no indicator and never enters
        // m_unread, so it is never read.
        if (!f.hasReviews)
            continue;
        // The facilities left open are read again now, the others when they are opened.
        m_unread.insert(f.nhid);
        if (openKeys.contains(f.nhid))
            readFacility(facility, reader, &failure);
        else
            facility->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    // The root's own blocks are appended after all facility nodes, which blockRange and
    // facilityNode rely on; they are read only if the facilities were read without error.
    if (!failure.isSet())
        addBlocks(root, QString());
    // Built apart, the items cost the view one insertion instead of one each.
    m_tree->addTopLevelItem(root);
    root->setExpanded(true);
    // Keys that no longer exist are skipped. A key whose review now hangs elsewhere opens it in
    // its new place.
    for (const QString& key : std::as_const(open))
        if (QTreeWidgetItem* item = m_nodes.value(key))
            item->setExpanded(true);
    finishTreeUpdate(select, expandSelected, failure);
    m_needsUpdate = false;
}

// Updates only the blocks the changed reviews touch. For each block it rereads the block, removes
// the old patient heads in its range and inserts the fresh ones at the same index. Patients of
// which any review was open before stay open.
void frmMain::applyReviewChanges() {
    const QStringList select = selectionFallbacks();
    const bool newReview = !m_reviewToSelect.isEmpty();
    // The pending list is taken and cleared, so IDs added while this runs (checkReviewStillThere
    // adds them) wait for the next update.
    const QStringList changed = std::exchange(m_changedReviews, {});
    ReviewTreeReader reader(ReviewsDb(), m_chkShowDeceased->isChecked());
    db::Error failure;
    QList<TreeBlockRef> blocks;
    const bool read = TouchedBlocks(
        reader, changed,
        [this](const QString& id, TreeBlockRef* ref) {
            // Reports the block a review sits in now: the sort key of its patient head and the
            // facility above it, or an empty NHID for the root. Unknown keys and non-review nodes
            // report nothing.
            QTreeWidgetItem* item = m_nodes.value(id);
            if (!item || item->data(0, kTagRole).toString() != kReviewTag)
                return false;
            if (item->parent()->data(0, kTagRole).toString() == kReviewTag)
                item = item->parent();
            QTreeWidgetItem* parent = item->parent();
            ref->nhid = parent->data(0, kTagRole).toString() == kFacilityTag
                            ? parent->data(0, kKeyRole).toString()
                            : QString();
            ref->sortKey = item->data(0, kSortRole).toByteArray();
            return true;
        },
        &blocks);
    if (!read)
        failure = reader.lastError();

    m_building = true;
    m_tree->setUpdatesEnabled(false);
    for (const TreeBlockRef& ref : std::as_const(blocks)) {
        if (failure.isSet())
            break;
        // A facility not read yet shows its reviews as they are when it is opened.
        if (m_unread.contains(ref.nhid))
            continue;
        TreeBlock block;
        if (!reader.block(ref.nhid, ref.sortKey, &block)) {
            failure = reader.lastError();
            break;
        }
        // An emptied block needs only its parent as it already exists, so no facility node is made
        // for it. A block with patients may need a facility made since the tree was built.
        QTreeWidgetItem* parent = block.patients.isEmpty()
                                      ? m_nodes.value(ref.nhid.isEmpty() ? kRootKey : ref.nhid)
                                      : facilityNode(ref.nhid, reader, &failure);
        if (failure.isSet())
            break;
        if (!parent)
            continue;
        // The block's patients leave and come back as they are now; those that were open stay
        // open.
        const auto [first, last] = blockRange(parent, ref.sortKey);
        QSet<QString> open;
        // Heads are taken from the back, so the lower indexes stay valid. Each head and its
        // children leave m_nodes before the head is deleted, which also deletes its children.
        for (int i = last - 1; i >= first; --i) {
            const bool wasOpen = parent->child(i)->isExpanded(); // known while in the view
            QTreeWidgetItem* head = parent->takeChild(i);
            m_nodes.remove(head->data(0, kKeyRole).toString());
            if (wasOpen)
                open.insert(head->data(0, kKeyRole).toString());
            for (int c = 0; c < head->childCount(); ++c) {
                const QString key = head->child(c)->data(0, kKeyRole).toString();
                m_nodes.remove(key);
                if (wasOpen)
                    open.insert(key);
            }
            delete head;
        }
        // The fresh heads go where the old range began, which is the block's place even when the
        // range was empty.
        addBlock(parent, first, block);
        // A patient is opened if any of its reviews was in an open patient before, so a review
        // moved into another patient opens that patient.
        for (const TreePatient& patient : std::as_const(block.patients))
            for (const TreeReview& review : patient)
                if (open.contains(review.id)) {
                    m_nodes.value(patient.first().id)->setExpanded(true);
                    break;
                }
    }
    finishTreeUpdate(select, newReview, failure);
}

// Ends both kinds of update. It clears m_building, blanks the panes, selects the first key in
// select that still names a node, turns painting back on and reports any failure. node() may read
// an unread facility to find a key. The printing client's patient list is refreshed when a review
// was waiting to be selected.
void frmMain::finishTreeUpdate(const QStringList& select, bool expandFirst,
                               const db::Error& failure) {
    m_building = false;
    EnableReviewCommands(false);
    for (const QString& key : select) {
        // A review in a facility not read yet is read with it; a facility stays as it is.
        QTreeWidgetItem* item = m_nodes.value(key);
        if (!item)
            item = node(key);
        if (item) {
            // Only the first choice is expanded, so a fallback such as the patient of a vanished
            // review stays as it was.
            selectNode(item, expandFirst && key == select.first());
            break;
        }
    }
    m_tree->setUpdatesEnabled(true);
    if (isVisible())
        m_tree->setFocus();
    if (failure.isSet())
        showTreeFailure(failure);
    // A new or moved review: the printing server's list must show it too.
    if (!m_reviewToSelect.isEmpty() && LMPrint().isCreated())
        LMPrint().RefreshPatientList();
    // Cleared here, so an UpdateTree with nothing pending does nothing.
    m_reviewToSelect.clear();
}

// Reads an unread facility the first time it is opened, and shows the open icon for nodes that
// have one: facilities and the root.
void frmMain::onExpanded(QTreeWidgetItem* item) {
    readFacility(item);
    const QString open = item->data(0, kExpandedImageRole).toString();
    if (!open.isEmpty())
        item->setIcon(0, WorkflowImage(open));
}

// Puts back the closed icon stored in kImageRole. Outside rebuilds, the current node is clicked
// again, so the panes follow whatever is current after the collapse.
void frmMain::onCollapsed(QTreeWidgetItem* item) {
    if (!item->data(0, kExpandedImageRole).toString().isEmpty())
        item->setIcon(0, WorkflowImage(item->data(0, kImageRole).toString()));
    if (m_building)
        return;
    if (QTreeWidgetItem* cur = m_tree->currentItem())
        nodeClick(cur);
    else
        EnableReviewCommands(false);
}

// Sets state from the node's kind. A facility becomes the current facility, the root clears it,
// and a review loads its details; any other tag shows an internal error.
void frmMain::nodeClick(QTreeWidgetItem* item) {
    m_reviewSelected = false;
    const QString tag = item->data(0, kTagRole).toString();
    const QString key = item->data(0, kKeyRole).toString();
    if (tag == kFacilityTag) {
        state().CurrentNHID = key;
        EnableReviewCommands(false);
    } else if (tag == QLatin1String("root")) {
        state().CurrentNHID.clear();
        EnableReviewCommands(false);
    } else if (tag == kReviewTag) {
        reviewClick(item);
    } else {
        ui::MsgBox(QStringLiteral("Lumira has experienced an internal error.") + QLatin1Char('\n') +
                       QStringLiteral("Please close and restart Lumira.") + QLatin1Char('\n') +
                       QStringLiteral("Please contact Lumira support if this happens again."),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"), this);
    }
}

// Loads the review's row into the panes and the workflow list. A row that is not found disables
// the commands, and checkReviewStillThere tells the user and queues a refresh. A review without an
// Intervention_Record_Form row is offered for deletion: the panes keep its details, but the
// commands stay off.
void frmMain::reviewClick(QTreeWidgetItem* item) {
    const QString id = item->data(0, kKeyRole).toString();
    state().CurrentReviewID = id;
    db::Recordset pat(ReviewsDb());
    if (!pat.open(QStringLiteral("SELECT * FROM Patient_Details WHERE ReviewID = ?"),
                  db::RecordsetType::Snapshot, {id}) ||
        pat.eof()) {
        EnableReviewCommands(false);
        checkReviewStillThere();
        return;
    }
    const bool hasIrf =
        ReviewsDb()
            .scalar(
                QStringLiteral("SELECT ReviewID FROM Intervention_Record_Form WHERE ReviewID = ?"),
                {id})
            .isValid();
    state().CurrentNHID = pat.value(QStringLiteral("NHID")).toString();
    const QString surname = pat.value(QStringLiteral("Surname")).toString();
    const QString name = pat.value(QStringLiteral("Name")).toString();
    m_lblSurname->setText(QStringLiteral(" ") + surname);
    m_lblName->setText(QStringLiteral(" ") + name);
    state().PatientDisplayName = name + QStringLiteral(" ") + surname;
    m_lblDOB->setText(dateOrNA(pat.value(QStringLiteral("DOB"))));
    m_lblDOR->setText(dateOrNA(pat.value(QStringLiteral("IVRDate"))));
    m_lblDOFR->setText(dateOrNA(pat.value(QStringLiteral("FstRevDate"))));
    m_lblLastMod->setText(dateOrNA(pat.value(QStringLiteral("LstModDate"))));
    // The shown review date is kept for the text of the delete question.
    m_selectedReviewDateText = m_lblDOR->text();
    {
        const QSignalBlocker block(m_chkPatientDeceased);
        m_chkPatientDeceased->setChecked(pat.value(QStringLiteral("Deceased")).toBool());
    }
    if (!hasIrf) {
        EnableReviewCommands(false);
        const ui::Answer a = ui::MsgBox(
            QStringLiteral("This patient record is corrupted and data is missing. You can delete "
                           "this record or contact Brightwater to have the problem looked at.") +
                QStringLiteral("\n\n") +
                QStringLiteral("Would you like to delete this record now?"),
            ui::Icon::Critical, ui::Buttons::YesNoCancel,
            QStringLiteral("Lumira - Missing Details"), this);
        // DeleteReview still asks for its own confirmation.
        if (a == ui::Answer::Yes)
            DeleteReview();
        return;
    }
    // m_shownTasks records the masks the list was filled with. They are the base for merging in
    // onWorkflowChange and for spotting outside edits in checkSelectedTasks.
    m_shownTasks = {id, MaskFromValue(pat.value(QStringLiteral("WorkflowRequired"))),
                    MaskFromValue(pat.value(QStringLiteral("WorkflowComplete"))),
                    MaskFromValue(pat.value(QStringLiteral("WorkflowManual")))};
    m_workflow->Populate(m_shownTasks.required, m_shownTasks.complete, m_shownTasks.manual,
                         usrWorkflow::ReviewMode, id);
    EnableReviewCommands(true);
    m_reviewSelected = true;
}

// Applies a change from the workflow list. When the list shows the review in m_shownTasks, only
// the bits flipped since it was filled are laid over the stored values; otherwise the list's masks
// are taken whole. Only a final change is written, and interim changes only redraw the node's
// icon.
void frmMain::onWorkflowChange(const QString& key, WorkflowMask required, WorkflowMask value,
                               WorkflowMask manual, bool final) {
    db::Recordset pat(ReviewsDb());
    if (!pat.open(QStringLiteral("SELECT * FROM Patient_Details WHERE ReviewID = ?"),
                  db::RecordsetType::Dynaset, {key}) ||
        pat.eof())
        return;
    // The tasks changed in the list over the tasks as stored now: the list may be older than a
    // tick another program made meanwhile.
    const bool known = m_shownTasks.key == key;
    auto merged = [&](const char* field, WorkflowMask mask, WorkflowMask shown) {
        if (!known)
            return mask;
        // Example: shown 0011, list 0111 and stored 1011 give changed 0100, so (1011 & ~0100) |
        // (0111 & 0100) = 1111: the new tick is added and the other program's bit is kept.
        const WorkflowMask changed = shown ^ mask;
        return (MaskFromValue(pat.value(QLatin1String(field))) & ~changed) | (mask & changed);
    };
    const WorkflowMask newRequired = merged("WorkflowRequired", required, m_shownTasks.required);
    const WorkflowMask newComplete = merged("WorkflowComplete", value, m_shownTasks.complete);
    const WorkflowMask newManual = merged("WorkflowManual", manual, m_shownTasks.manual);
    if (final) {
        bool any = false;
        for (const auto& [field, mask] :
             {std::pair{"WorkflowRequired", newRequired},
              std::pair{"WorkflowComplete", newComplete}, std::pair{"WorkflowManual", newManual}}) {
            bool changed = false;
            if (!db::SetFieldIfChanged(pat, QLatin1String(field), MaskToLong(mask), &changed))
                break;
            any = any || changed;
        }
        // The row is written only when some field differs; a failed write is logged, cancelled and
        // reported.
        if (any && !pat.update()) {
            LogError(QStringLiteral("frmMain.usrWorkflow_Change"), pat.lastError());
            pat.cancelUpdate();
            reportFailure(QStringLiteral("save the workflow of this review"), pat.lastError());
        }
        // m_shownTasks now holds the list's own masks, so later merges compare against what the
        // list shows.
        if (known)
            m_shownTasks = {key, required, value, manual};
    }
    if (QTreeWidgetItem* item = m_nodes.value(key)) {
        // An older review is a child of a patient node, and its icon is worked out with that flag.
        const bool older =
            item->parent() && item->parent()->data(0, kTagRole).toString() == kReviewTag;
        setNodeImage(item, WorkflowIconKey(newRequired, newComplete, pat, older));
    }
}

// Queued by changeEvent when the window becomes active. If the shown review's stored masks differ
// from m_shownTasks, another program has changed them: pending ticks are committed, and the
// review's block is rebuilt and reselected, which fills the list again. Nothing is done while
// hidden, during a rebuild, with no review selected or under a modal dialog.
void frmMain::checkSelectedTasks() {
    if (!isVisible() || !m_reviewSelected || m_building || m_shownTasks.key.isEmpty() ||
        QApplication::activeModalWidget())
        return;
    db::RowStream rs(ReviewsDb());
    if (!rs.open(QStringLiteral("SELECT WorkflowRequired, WorkflowComplete, WorkflowManual FROM "
                                "Patient_Details WHERE ReviewID = ?"),
                 {m_shownTasks.key}) ||
        rs.eof())
        return; // a review gone is noticed when it is used
    if (MaskFromValue(rs.value(0)) == m_shownTasks.required &&
        MaskFromValue(rs.value(1)) == m_shownTasks.complete &&
        MaskFromValue(rs.value(2)) == m_shownTasks.manual)
        return;
    // The read is ended before Commit writes to the same row.
    rs.close();
    // Ticks not yet final are written first, over what is stored.
    m_workflow->Commit();
    ReviewsChanged({m_shownTasks.key});
    UpdateTree();
}

// Switches every review command together. Disabling also clears the workflow list, the detail
// labels, the deceased toggle and m_reviewSelected. New is enabled in both cases.
void frmMain::EnableReviewCommands(bool enabled) {
    for (QPushButton* b : {m_cmdEdit, m_cmdDel, m_cmdNxt, m_chkPatientDeceased})
        b->setEnabled(enabled);
    for (QAction* a : {m_mnuEdit, m_mnuDelete, m_mnuNext, m_mnuMovePatient})
        a->setEnabled(enabled);
    m_workflow->setEnabled(enabled);
    if (!enabled) {
        m_workflow->Clear();
        m_reviewSelected = false;
        for (QLabel* l : std::as_const(m_detailLabels))
            l->clear();
        const QSignalBlocker block(m_chkPatientDeceased);
        m_chkPatientDeceased->setChecked(false);
    }
    m_cmdNew->setEnabled(true);
    m_mnuNew->setEnabled(true);
}

// Returns true while CurrentReviewID still exists. Otherwise it warns and queues the review as
// changed, so the partial update drops its node and selects a fallback.
bool frmMain::checkReviewStillThere() {
    if (ReviewExists(ReviewsDb(), state().CurrentReviewID))
        return true;
    ui::MsgBox(QStringLiteral("This review is no longer in the database: it may have been deleted "
                              "by another user of Lumira.") +
                   QLatin1Char('\n') + QStringLiteral("The list of reviews will be refreshed."),
               ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"), this);
    // Shown afresh once the handler that noticed it has returned.
    ReviewsChanged({state().CurrentReviewID});
    QTimer::singleShot(0, this, [this]() { UpdateTree(); });
    return false;
}

// The message reads "Lumira could not <what>; nothing has been changed." followed by the error
// number and text.
void frmMain::reportFailure(const QString& what, const db::Error& error) {
    ui::MsgBox(QStringLiteral("Lumira could not ") + what +
                   QStringLiteral("; nothing has been "
                                  "changed.") +
                   QLatin1Char('\n') + QString::number(error.number) + QStringLiteral(", ") +
                   error.text,
               ui::Icon::Critical, ui::Buttons::Ok, QStringLiteral("Lumira"), this);
}

// ---- Commands ---------------------------------------------------------------------------

bool frmMain::CreateReview() {
    // CreateReviewRecord takes the facility by pointer, and the value it leaves becomes the
    // current facility. The new review is marked both for selection and as changed, so the next
    // UpdateTree inserts and selects it.
    clsShowHourglass busy;
    QString nhid = state().CurrentNHID;
    QString id;
    db::Error error;
    if (!CreateReviewRecord(ReviewsDb(), &nhid, &id, &error)) {
        LogError(QStringLiteral("frmMain.CreateReview"), error);
        reportFailure(QStringLiteral("create the new review"), error);
        return false;
    }
    state().CurrentNHID = nhid;
    state().CurrentReviewID = id;
    m_reviewToSelect = id;
    ReviewsChanged({id});
    return true;
}

// Without an editor, the window updates its tree here and stays. With one, NewReview is set, Home
// is called when asked, the editor shows its PMP and this window hides; the refresh in showEvent
// applies the pending changes when the window comes back.
void frmMain::handOverToEditor(bool newReview, bool home) {
    ReviewEditorLink* editor = ReviewEditor();
    if (!editor) {
        // No editor loaded: the main window stays, showing the review.
        UpdateTree();
        return;
    }
    state().NewReview = newReview;
    if (home)
        editor->Home();
    if (QWidget* w = editor->window())
        w->update();
    editor->ShowPMP();
    hide();
}

void frmMain::NewReview() {
    if (!CreateReview())
        return;
    handOverToEditor(true, true);
}

void frmMain::EditReview() {
    // The row is checked first, because another user may have deleted it since it was selected.
    if (!m_reviewSelected || !checkReviewStillThere())
        return;
    handOverToEditor(false, false);
}

void frmMain::NextReview() {
    if (!m_reviewSelected || !checkReviewStillThere())
        return;
    if (ui::MsgBox(QStringLiteral("This will create the next Review on ") +
                       state().PatientDisplayName + QStringLiteral(". Do you wish to continue?"),
                   ui::Icon::Question, ui::Buttons::YesNo, QStringLiteral("New Review?"),
                   this) != ui::Answer::Yes)
        return;
    clsShowHourglass busy;
    QString newId;
    db::Error error;
    // The copy becomes the current review, and is marked for selection and as changed before the
    // editor opens it.
    if (!CopyReviewForward(ReviewsDb(), state().CurrentReviewID, &newId, &error)) {
        LogError(QStringLiteral("frmMain.cmdNxt"), error);
        reportFailure(QStringLiteral("create the next review"), error);
        return;
    }
    state().CurrentReviewID = newId;
    m_reviewToSelect = newId;
    ReviewsChanged({newId});
    handOverToEditor(false, true);
    state().NewReview = false;
}

// Deletes the current review after a confirmation whose default is the second button, No.
void frmMain::DeleteReview() {
    const QString id = state().CurrentReviewID;
    const QString which =
        state().PatientDisplayName + QStringLiteral(" - ") + m_selectedReviewDateText;
    if (ui::MsgBox(QStringLiteral("Do you wish to delete the Review on ") + which +
                       QLatin1Char('?'),
                   ui::Icon::Question, ui::Buttons::YesNo, QStringLiteral("Delete Review?"), this,
                   ui::DefaultButton::Second) == ui::Answer::Yes) {
        LogLine(QStringLiteral("frmMain delete ") + which + QStringLiteral(".  PatKey = ") +
                QuoteId(id));
        db::Error error;
        if (!DeleteReviewRecord(ReviewsDb(), id, &error)) {
            LogError(QStringLiteral("frmMain.cmdDel"), error);
            reportFailure(QStringLiteral("delete the review"), error);
        } else {
            ui::MsgBox(QStringLiteral("Review on ") + which +
                           QStringLiteral(" has been successfully deleted."),
                       ui::Icon::Information, ui::Buttons::Ok, QStringLiteral("Review Deleted."),
                       this);
            // The next review of the patient is selected, else the patient, else the facility.
            ReviewsChanged({id});
            // After a delete, the partial update selects a fallback. After a failure or a refusal,
            // the commands are switched off, and the review must be clicked again.
            UpdateTree();
            return;
        }
    } else {
        ui::MsgBox(QStringLiteral("Review on ") + which + QStringLiteral(" has NOT been deleted."),
                   ui::Icon::Information, ui::Buttons::Ok, QStringLiteral("Review Not Deleted."),
                   this);
    }
    EnableReviewCommands(false);
}

// Marks every review of the patient, found by surname and name in the current facility, deceased
// or living. The IDs are gathered before the change, so reviews that then leave the shown filter
// are still reported and their blocks emptied. The node texts change at once for the current node
// and its children.
void frmMain::PatientDeceasedClicked() {
    const bool down = m_chkPatientDeceased->isChecked();
    auto undo = [this, down]() {
        const QSignalBlocker block(m_chkPatientDeceased);
        m_chkPatientDeceased->setChecked(!down);
    };
    // The toggle flips back without signals when no review is shown or no facility is current.
    if (!m_reviewSelected || state().CurrentNHID.isEmpty()) {
        undo();
        return;
    }
    db::Recordset pat(ReviewsDb());
    if (!pat.open(QStringLiteral("SELECT Surname, Name FROM Patient_Details WHERE ReviewID = ?"),
                  db::RecordsetType::Snapshot, {state().CurrentReviewID}) ||
        pat.eof()) {
        undo();
        EnableReviewCommands(false);
        checkReviewStillThere();
        return;
    }
    db::Error error;
    const QStringList touched = PatientReviewIds(ReviewsDb(), pat.value(0), pat.value(1),
                                                 std::nullopt, state().CurrentNHID);
    if (!SetPatientDeceased(ReviewsDb(), pat.value(0), pat.value(1), state().CurrentNHID, down,
                            nullptr, &error)) {
        undo();
        LogError(QStringLiteral("frmMain.chkPatientDeceased"), error);
        reportFailure(QStringLiteral("change the patient's reviews"), error);
        return;
    }
    // Shown as they are at the next refresh; until then the click can be undone here.
    ReviewsChanged(touched);
    QTreeWidgetItem* item = m_tree->currentItem();
    // Nothing is retexted when the text already matches the new state.
    if (!item || item->text(0).startsWith(kDeceasedNodePrefix) == down)
        return;
    auto retext = [down](QTreeWidgetItem* n) {
        // 6 is the length of kDeceasedNodePrefix.
        n->setText(0, down ? kDeceasedNodePrefix + n->text(0) : n->text(0).mid(6));
    };
    retext(item);
    for (int i = 0; i < item->childCount(); ++i)
        retext(item->child(i));
}

void frmMain::MovePatient() {
    if (!m_reviewSelected || !checkReviewStillThere())
        return;
    frmMovePatient dialog(state().CurrentReviewID, state().CurrentNHID, this);
    // If the dialog could not load, nothing is shown and nothing is refreshed.
    if (!dialog.isLoaded())
        return;
    dialog.exec();
    // The window is refreshed after the dialog closes, whatever its outcome.
    RefreshMainWindow(false);
}

void frmMain::ImportReviews() {
    // A successful import can add reviews anywhere, so the whole tree is marked stale and rebuilt.
    if (exchange::ImportReviewsCommand(this, ReviewsDb())) {
        SetUpdate();
        UpdateTree();
    }
}

void frmMain::ExportReviews() {
    exchange::ExportReviewsCommand(this, ReviewsDb());
}

void frmMain::ShowOptions(int tab) {
    {
        clsShowHourglass busy;
        // Pending workflow ticks are saved before the options dialog, which can change or back up
        // the database.
        m_workflow->Commit();
    }
    frmSysOpt options(this);
    options.selectTab(tab);
    options.exec();
    // A shutdown command set by the dialog replaces the refresh.
    if (!state().ShutdownCommand.isEmpty()) {
        // Dbwarden starts once the program has closed every database.
        RequestShutDown();
        return;
    }
    RefreshMainWindow(false);
}

void frmMain::showFirstTime() {
    // The checks are made again because the call was queued: the program may be shutting down, the
    // window hidden, or the setup done meanwhile.
    if (state().ShuttingDown || !isVisible() || !m_lblPharmacy->text().isEmpty() ||
        m_dbcUser->count() > 0)
        return;
    // Modal to this window, without a second event loop: the session may end meanwhile.
    auto* welcome = new frmFirstTime(this);
    welcome->setAttribute(Qt::WA_DeleteOnClose);
    connect(welcome, &QDialog::accepted, this,
            [this, welcome]() { firstTimeDone(welcome->pharmacist()); });
    welcome->open();
}

void frmMain::firstTimeDone(const QString& pharmacist) {
    m_lblPharmacy->setText(
        ReviewsDb().scalar(QStringLiteral("SELECT Company FROM System_Parameters")).toString());
    if (pharmacist.isEmpty())
        return;
    // As if typed into the pharmacist box and left: the pharmacist is added.
    m_dbcUser->setEditText(pharmacist);
    // m_inPharmacist keeps eventFilter from running pharmacistLostFocus a second time while its
    // message boxes take the focus.
    m_inPharmacist = true;
    pharmacistLostFocus();
    m_inPharmacist = false;
}

void frmMain::UpdateDrugList() {
    frmDrugListUpdate update(UpdatedDrugListPath(), frmDrugListUpdate::programInstaller(), this);
    update.exec();
}

void frmMain::ShowAbout() {
    frmAboutLM about(this);
    about.exec();
}

void frmMain::OpenManual() {
    OpenUserManual(this);
}

void frmMain::SendSupportEmail() {
    SendEmailToSupport(this);
}

void frmMain::PrintReview(bool withReview) {
    // The button prints the selected review; the menu the last one selected.
    ShowPrintDialog(!withReview || m_reviewSelected ? state().CurrentReviewID : QString());
}

// Before printing, saves the editor's review if an editor is loaded, and a failed save cancels the
// print. It then stores the next PrintSynch in System_Parameters and returns it, using the shared
// recordset when it is open or a local one otherwise. A failed write returns 0 with *cancelPrint
// set; a table that cannot be opened returns 0 without setting it.
qint32 frmMain::RequestUpdateBeforePrint(bool* cancelPrint) {
    if (ReviewEditorLink* editor = ReviewEditor()) {
        if (!editor->WriteDatabase()) {
            *cancelPrint = true;
            return 0;
        }
    }
    // The printing server reads through its own connection: end our reads so it sees the save.
    ReviewsDb().idle();
    ReviewsDb().idle();
    db::Recordset& sp = SystemParameters();
    const bool own = !sp.isOpen();
    db::Recordset local(ReviewsDb());
    db::Recordset& rs = own ? local : sp;
    if (own && !local.openTable(QStringLiteral("System_Parameters")))
        return 0;
    rs.moveFirst();
    const qint32 synch = NextPrintSynch(rs.value(QStringLiteral("PrintSynch")));
    if (!db::EnsureEditing(rs) || !rs.setValue(QStringLiteral("PrintSynch"), synch) ||
        !rs.update()) {
        LogError(QStringLiteral("frmMain.RequestUpdateBeforePrint"), rs.lastError());
        rs.cancelUpdate();
        *cancelPrint = true;
        return 0;
    }
    return synch;
}

// ---- Window events ----------------------------------------------------------------------

void frmMain::keyPressEvent(QKeyEvent* event) {
    // Only a bare Escape quits; Escape with a modifier goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        requestQuit();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

// close() leads to closeEvent, which asks before quitting.
void frmMain::requestQuit() {
    close();
}

// Outside shutdown, pending ticks are saved and the user is asked. Yes starts the shutdown, and
// the close is accepted only if ShuttingDown is already set by then; otherwise the window stays
// until the shutdown closes it.
void frmMain::closeEvent(QCloseEvent* event) {
    if (!state().ShuttingDown) {
        m_workflow->Commit();
        if (ui::MsgBox(QStringLiteral("Are you sure you want to quit?"), ui::Icon::Question,
                       ui::Buttons::YesNo, QStringLiteral("Lumira - Quit"),
                       this) != ui::Answer::Yes) {
            event->ignore();
            return;
        }
        // The start-up sequence ends the program; it closes this window again on its way.
        RequestShutDown();
    }
    event->setAccepted(state().ShuttingDown);
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Shows made by show() refresh the window; spontaneous ones, such as restoring from the
    // taskbar, do not.
    if (!event->spontaneous() && ReviewsDb().isOpen())
        RefreshMainWindow(false);
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // The main window and the review editor share one remembered placement.
    if (isActiveWindow()) {
        ApplyFormPlacement(this);
        // The task check is queued, so it runs after the activation event has been handled.
        QTimer::singleShot(0, this, &frmMain::checkSelectedTasks);
    } else
        SaveFormPlacement(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter and Delete act only while their command is enabled, and are consumed when they do.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_cmdEdit->isEnabled()) {
            EditReview();
            return true;
        }
        if (key == Qt::Key_Delete && m_cmdDel->isEnabled()) {
            DeleteReview();
            return true;
        }
    }
    // hasFocus ignores moves between the combo and its own line edit, and m_inPharmacist stops
    // re-entry while pharmacistLostFocus shows its message boxes.
    if ((watched == m_dbcUser || watched == m_dbcUser->lineEdit()) &&
        event->type() == QEvent::FocusOut && !m_dbcUser->hasFocus() && !m_inPharmacist) {
        // Only the focus moving inside this window counts, not a box or another window.
        const Qt::FocusReason why = static_cast<QFocusEvent*>(event)->reason();
        if (why != Qt::PopupFocusReason && why != Qt::ActiveWindowFocusReason) {
            m_inPharmacist = true;
            pharmacistLostFocus();
            m_inPharmacist = false;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
