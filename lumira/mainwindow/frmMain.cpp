#include "frmMain.h"

#include "helpers/AppState.h"
#include "helpers/FormPlacement.h"
#include "helpers/LoadedForms.h"
#include "helpers/ShutDownRequest.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace lumira;

frmMain::frmMain(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(state().AppTitle + QStringLiteral("Main Menu"));
    RegisterLoadedForm(this);
    RegisterPlacementWindow(PlacementWindow::Main, this);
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
    QPushButton* chkShowDeceased =
        addButton("chkShowDeceased", QStringLiteral("    Sho&w     Deceased"));
    chkShowDeceased->setCheckable(true);
    for (QPushButton* b :
         {m_cmdNew, m_cmdEdit, m_cmdNxt, cmdPrint, m_cmdDel, m_chkPatientDeceased, chkShowDeceased})
        left->addWidget(b);
    left->addStretch();
    QPushButton* cmdNH = addButton("cmdNH", QStringLiteral("&Facilities/Homes"));
    QPushButton* cmdCfg = addButton("cmdCfg", QStringLiteral("&Options/Backups"));
    QPushButton* cmdExit = addButton("cmdExit", QStringLiteral("&Quit"));
    for (QPushButton* b : {cmdNH, cmdCfg, cmdExit})
        left->addWidget(b);
    outer->addLayout(left);
    // Quit is the window's cancel button.
    cmdExit->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cmdExit, &QPushButton::clicked, this, []() { RequestShutDown(); });

    auto* rightSide = new QVBoxLayout();
    // Top: logo, product line, pharmacy and pharmacist.
    auto* top = new QHBoxLayout();
    auto* aniLogo = new QLabel(central);
    aniLogo->setObjectName(QStringLiteral("aniLogo"));
    aniLogo->setMinimumSize(160, 60);
    top->addWidget(aniLogo);
    auto* topText = new QFormLayout();
    auto* product = new QLabel(QStringLiteral("Medication Management Software"), central);
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    topText->addRow(product);
    auto* lblPharmacy = new QLabel(central);
    lblPharmacy->setObjectName(QStringLiteral("lblPharmacy"));
    topText->addRow(QStringLiteral("Pharmacy name:"), lblPharmacy);
    auto* dbcUser = new QComboBox(central);
    dbcUser->setObjectName(QStringLiteral("dbcUser"));
    dbcUser->setEditable(true);
    dbcUser->setMinimumWidth(220);
    topText->addRow(QStringLiteral("Pharmacist:"), dbcUser);
    top->addLayout(topText, 1);
    rightSide->addLayout(top);

    // Centre: the tree; right of it the workflow state and the review's dates.
    auto* middle = new QHBoxLayout();
    auto* tree = new QTreeWidget(central);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    tree->setMinimumSize(380, 360);
    middle->addWidget(tree, 1);
    auto* rightColumn = new QVBoxLayout();
    auto* workflow = new QGroupBox(QStringLiteral("Workflow"), central);
    workflow->setObjectName(QStringLiteral("usrWorkflow"));
    workflow->setMinimumSize(200, 220);
    workflow->setEnabled(false);
    rightColumn->addWidget(workflow);
    auto* reviewDetails = new QGroupBox(QStringLiteral("Review Details"), central);
    auto* reviewForm = new QFormLayout(reviewDetails);
    auto addDetail = [this, central](QFormLayout* form, const char* name, const QString& caption) {
        auto* label = new QLabel(central);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(90);
        form->addRow(caption, label);
        m_detailLabels << label;
    };
    addDetail(reviewForm, "lblDOR", QStringLiteral("Last Review:"));
    addDetail(reviewForm, "lblLastMod", QStringLiteral("Last Update:"));
    addDetail(reviewForm, "lblDOFR", QStringLiteral("Created:"));
    rightColumn->addWidget(reviewDetails);
    rightColumn->addStretch();
    middle->addLayout(rightColumn);
    rightSide->addLayout(middle, 1);

    // Bottom: the selected patient.
    auto* patient = new QGroupBox(QStringLiteral("Patient Details"), central);
    auto* patientForm = new QFormLayout(patient);
    addDetail(patientForm, "lblSurname", QStringLiteral(" Surname:"));
    addDetail(patientForm, "lblName", QStringLiteral("Name:"));
    addDetail(patientForm, "lblDOB", QStringLiteral("Date of Birth:"));
    rightSide->addWidget(patient);

    outer->addLayout(rightSide, 1);
    setCentralWidget(central);

    EnableReviewCommands(false);
    m_cmdNew->setEnabled(false);
    m_mnuNew->setEnabled(false);

    const QString logo = QDir(state().ProgramDir).filePath(QStringLiteral("BWLogo2.avi"));
    auto* movie = new QMovie(logo, QByteArray(), this);
    if (movie->isValid()) {
        // A still of the logo: its frame 31, or the last one of a shorter animation.
        while (movie->currentFrameNumber() < 31 && movie->jumpToNextFrame()) {
        }
        aniLogo->setPixmap(movie->currentPixmap().scaled(
            aniLogo->minimumSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        aniLogo->hide();
    }

    adjustSize();
    setFixedSize(sizeHint());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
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

void frmMain::buildMenus() {
    QMenu* reviews = menuBar()->addMenu(QStringLiteral("&Reviews"));
    reviews->setObjectName(QStringLiteral("mnuReviews"));
    m_mnuNew = addMenuItem(reviews, "mnuNew", QStringLiteral("&New"));
    m_mnuEdit = addMenuItem(reviews, "mnuEdit", QStringLiteral("&Edit"));
    m_mnuNext = addMenuItem(reviews, "mnuNext", QStringLiteral("Ne&xt"));
    m_mnuDelete = addMenuItem(reviews, "mnuDelete", QStringLiteral("&Delete"));
    m_mnuMovePatient = addMenuItem(reviews, "mnuMovePatient", QStringLiteral("&Move Patient"));
    reviews->addSeparator();
    addMenuItem(reviews, "mnuImport", QStringLiteral("&Import..."));
    addMenuItem(reviews, "mnuExport", QStringLiteral("Ex&port..."));
    reviews->addSeparator();
    QAction* quit = addMenuItem(reviews, "mnuQuit", QStringLiteral("&Quit"));
    connect(quit, &QAction::triggered, this, []() { RequestShutDown(); });

    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOptions"));
    addMenuItem(options, "mnuDoctors", QStringLiteral("Maintain Doc&tors"));
    addMenuItem(options, "mnuFacilities", QStringLiteral("Maintain &Facilities/Homes"));
    addMenuItem(options, "mnuSortOrder", QStringLiteral("Maintain &Medication Sort Order in PMP"));
    addMenuItem(options, "mnuPharmacists", QStringLiteral("Maintain &Pharmacists/Users"));
    addMenuItem(options, "mnuReportLayouts", QStringLiteral("Maintain &Report Layouts"));
    addMenuItem(options, "mnuSystemOptions", QStringLiteral("Maintain System &Options"));
    addMenuItem(options, "mnuWorkflowDefaults", QStringLiteral("Maintain &Workflow Defaults"));
    addMenuItem(options, "mnuBackup", QStringLiteral("&Backup Database"));

    QAction* print = menuBar()->addAction(QStringLiteral("&Print"));
    print->setObjectName(QStringLiteral("mnuPrint"));

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    addMenuItem(help, "mnuManual", QStringLiteral("Open the Lumira Manual in &Word"));
    addMenuItem(help, "mnuSupportEmail", QStringLiteral("Send &EMail to Lumira Support"));
    addMenuItem(help, "mnuAbout", QStringLiteral("&About Lumira"));
}

void frmMain::EnableReviewCommands(bool enabled) {
    for (QPushButton* b : {m_cmdEdit, m_cmdDel, m_cmdNxt, m_chkPatientDeceased})
        b->setEnabled(enabled);
    for (QAction* a : {m_mnuEdit, m_mnuDelete, m_mnuNext, m_mnuMovePatient})
        a->setEnabled(enabled);
    if (QWidget* workflow = findChild<QWidget*>(QStringLiteral("usrWorkflow")))
        workflow->setEnabled(enabled);
    if (!enabled) {
        for (QLabel* l : std::as_const(m_detailLabels))
            l->clear();
        m_chkPatientDeceased->setChecked(false);
    }
    m_cmdNew->setEnabled(true);
    m_mnuNew->setEnabled(true);
}

void frmMain::closeEvent(QCloseEvent* event) {
    // Closing the window is the same as Quit; the window goes once the program is ending.
    if (!state().ShuttingDown)
        RequestShutDown();
    event->setAccepted(state().ShuttingDown);
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange)
        return;
    // The main window and the review editor share one remembered placement.
    if (isActiveWindow())
        ApplyFormPlacement(this);
    else
        SaveFormPlacement(this);
}
