#include "frmLoad.h"

#include "DatabaseMessages.h"
#include "Databases.h"
#include "JetDrugList.h"
#include "Servers.h"
#include "ShutDown.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "dictclient/DictionaryClient.h"
#include "editor/drugs/DrugsGrid.h"
#include "editor/frmPMP.h"
#include "helpers/AppState.h"
#include "helpers/DateEntry.h"
#include "helpers/ErrorLog.h"
#include "helpers/LoadProgress.h"
#include "helpers/LoadedForms.h"
#include "helpers/LogoAnimation.h"
#include "helpers/ReportSections.h"
#include "helpers/ShutDownRequest.h"
#include "helpers/Version.h"
#include "helpers/clsShowHourglass.h"
#include "ipc/LMHelpClient.h"
#include "mainwindow/frmMain.h"
#include "options/frmDrugListUpdate.h"
#include "store/ReviseDatabase.h"
#include "sys/Clock.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

using namespace lumira;

namespace {
constexpr int kHandOverSeconds = 5;
constexpr int kTickMs = 200;
} // namespace

frmLoad::frmLoad(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("frmLoad"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setCursor(Qt::WaitCursor);
    RegisterLoadedForm(this);
    // The windows below the start-up end the program through ShutDown.
    setShutDownHandler(&ShutDown);

    // Load: the date pattern, the titles and the first log line.
    DetectDateFormat();
    state().AppTitle = VersionTitle() + QStringLiteral(" - ");
    setWindowTitle(state().AppTitle + QStringLiteral("Loading Lumira, Please wait....."));
    LogLine(state().AppTitle + QStringLiteral("started"));

    auto* layout = new QVBoxLayout(this);
    m_aniLogo = new LogoAnimation(this);
    m_aniLogo->setMinimumSize(240, 90);
    layout->addWidget(m_aniLogo);
    auto* product = new QLabel(QStringLiteral("Medication Management Software"), this);
    product->setObjectName(QStringLiteral("lblProduct"));
    product->setAlignment(Qt::AlignCenter);
    QFont big = product->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    product->setFont(big);
    layout->addWidget(product);
    m_lblPlsWait = new QLabel(QStringLiteral("Please Wait. Loading...."), this);
    m_lblPlsWait->setObjectName(QStringLiteral("lblPlsWait"));
    m_lblPlsWait->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_lblPlsWait);
    m_prgLoad = new QProgressBar(this);
    m_prgLoad->setObjectName(QStringLiteral("prgLoad"));
    m_prgLoad->setRange(0, 100);
    m_prgLoad->setValue(0);
    m_prgLoad->setTextVisible(false);
    layout->addWidget(m_prgLoad);
    setLoadProgressBar(m_prgLoad);

    m_tmrUnload = new QTimer(this);
    m_tmrUnload->setObjectName(QStringLiteral("tmrUnload"));
    m_tmrUnload->setInterval(kTickMs);
    connect(m_tmrUnload, &QTimer::timeout, this, &frmLoad::tmrUnloadTimer);

    setFixedSize(sizeHint().expandedTo(QSize(420, 220)));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmLoad::~frmLoad() {
    setLoadProgressBar(nullptr);
}

void frmLoad::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        QTimer::singleShot(0, this, [this]() { Activate(); });
    }
}

void frmLoad::setStep(const char* name) {
    m_step = QString::fromLatin1(name);
}

bool frmLoad::Activate() {
    // Every failure below is told to the user with the file the step worked on (or the server
    // that could not be created), goes to the log with the step's name, and ends the program.
    auto failed = [this](const db::Error& error, const QString& file) {
        LogError(QStringLiteral("frmLoad.Activate: ") + m_step, error);
        if (file.isEmpty()) {
            ReportServerNotCreated(error);
            ShutDownAfterFailure();
        } else {
            ReportLoadFailure(file, error);
        }
        return false;
    };
    // A signal or a message box of an earlier step may have ended the program meanwhile:
    // nothing runs on the closed databases.
    auto ended = []() { return state().ShuttingDown; };

    setStep("Load begin");
    clsShowHourglass busy;
    // The servers get ready while the databases are checked and the windows loaded.
    LaunchServers();
    setWindowState(Qt::WindowNoState);
    repaint();

    setStep("Load open MDB...");
    if (!InitialiseLumiraMDB() || ended())
        return false;

    setStep("Load avi...");
    m_deadline = sys::Now().addSecs(kHandOverSeconds);
    if (m_aniLogo->Open()) {
        AdvanceLoadProgress();
        m_aniLogo->Play();
        AdvanceLoadProgress();
    } else {
        m_aniLogo->hide();
    }

    repaint();
    AdvanceLoadProgress();
    setStep("Load DB revision...");
    {
        const QString caption = m_lblPlsWait->text();
        ReviseProgress progress;
        progress.upgrading = [this, caption](bool upgrading) {
            m_lblPlsWait->setText(upgrading ? QStringLiteral("Please Wait. Upgrading...")
                                            : caption);
        };
        progress.advance = &AdvanceLoadProgress;
        const ReviseResult revised = ReviseDatabase(ReviewsDb(), SystemParameters(), progress);
        if (revised.outcome == ReviseResult::Incompatible) {
            ReportIncompatibleDatabase();
            return false;
        }
        if (revised.outcome == ReviseResult::PatchFailed) {
            ReportRevisionFailure(revised.patch, revised.error);
            return false;
        }
        if (!RepairDatabases())
            return false;
    }

    setStep("Load Settings...");
    if (!LoadReportSections())
        return failed(ReviewsDb().lastError(), state().ReviewsDbPath);

    setStep("Load patient details...");
    {
        // A database of the older program that kept an IDNum per patient.
        const db::TableDef patients = ReviewsDb().tableDef(QStringLiteral("Patient_Details"));
        if (!patients.isValid())
            return failed(ReviewsDb().lastError(), state().ReviewsDbPath);
        AdvanceLoadProgress();
        if (patients.field(QStringLiteral("IDNum"))) {
            ReportIncompatibleDatabase();
            return false;
        }
    }

    setStep("Load PMP...");
    {
        // Loaded hidden; the main window opens reviews in it.
        auto* pmp = new frmPMP();
        repaint();
        if (!pmp->Form_Load()) {
            // The doctors list is read from the reviews database.
            const DictionaryClient& doctors = pmp->doctorDictionary();
            return ended() ? false
                           : failed(DictionaryError(doctors),
                                    doctors.isCreated() ? state().ReviewsDbPath : QString());
        }
        pmp->HideSections();
    }

    setStep("Load LMPrint...");
    {
        db::Error error;
        if (!CreateLMPrint(&error))
            return ended() ? false : failed(error, QString());
    }
    AdvanceLoadProgress();
    repaint();
    AdvanceLoadProgress();

    setStep("Load LMHelp...");
    {
        db::Error error;
        if (!CreateLMHelp(&error))
            return ended() ? false : failed(error, QString());
    }
    frmPMP::setTipsShower([](int page, double x, double y) { LMHelp().Show(page, x, y); });
    drugs::DrugsGrid::setDictionary(drugs::DrugsGrid::Dictionary::Drugs, &DrugsDictionary());
    frmDrugListUpdate::programInstaller() = InstallDrugList;
    if (ended())
        return false;
    AdvanceLoadProgress();

    setStep("Load frmMain...");
    // Filled during the hand-over wait, so the steps take the same time whatever the size.
    m_main = new frmMain(nullptr, false);
    AdvanceLoadProgress();

    setStep("Set LMPrintCallback...");
    {
        db::Error error;
        QPointer<frmMain> main = m_main;
        if (!SetLMPrintCallback(
                [main](bool* cancelPrint) {
                    return main ? main->RequestUpdateBeforePrint(cancelPrint) : 0;
                },
                &error))
            return ended() ? false : failed(error, QString());
    }
    AdvanceLoadProgress();
    repaint();
    AdvanceLoadProgress();

    {
        static const char* const steps[] = {"Start Drug Dictionary...",
                                            "Start Abbreviation Dictionary...",
                                            "Start Notes Dictionary..."};
        for (int which = 0; which < 3; ++which) {
            setStep(steps[which]);
            // An Access drug list is read through a converted copy.
            if (which == 0 && (!PrepareDrugList() || ended()))
                return false;
            db::Error error;
            QString file;
            if (!StartDictionary(which, &error, &file))
                return ended() ? false : failed(error, file);
            if (ended())
                return false;
        }
    }

    setStep("Loaded.");
    m_tmrUnload->start();
    return true;
}

void frmLoad::closeEvent(QCloseEvent* event) {
    // Unloaded (ShutDown): no further tick may run on the closed databases.
    m_tmrUnload->stop();
    QWidget::closeEvent(event);
}

void frmLoad::FillMainWindow() {
    if (m_mainFilled || !m_main || state().ShuttingDown)
        return;
    m_mainFilled = true;
    // No tick runs while it fills (a message about the tree may be shown meanwhile).
    const bool ticking = m_tmrUnload->isActive();
    m_tmrUnload->stop();
    m_main->RefreshMainWindow(true);
    if (ticking && !state().ShuttingDown)
        m_tmrUnload->start();
}

void frmLoad::tmrUnloadTimer() {
    if (state().ShuttingDown) {
        m_tmrUnload->stop();
        return;
    }
    FillMainWindow();
    if (state().ShuttingDown)
        return;
    const QDateTime now = sys::Now();
    const int max = m_prgLoad->maximum();
    if (now < m_deadline) {
        if (!m_stepWorkedOut) {
            // Move so the bar reaches its end at the deadline.
            m_barValue = m_prgLoad->value();
            const double ticksLeft = now.msecsTo(m_deadline) / double(kTickMs);
            m_barStep = ticksLeft < 1 ? max - m_barValue : (max - m_barValue) / ticksLeft;
            m_stepWorkedOut = true;
        }
        m_barValue = qMin<double>(max, m_barValue + m_barStep);
        // A step worked out in fractions must still land on the end, not a hair below it.
        m_prgLoad->setValue(int(m_barValue + 1e-9));
        return;
    }
    if (m_prgLoad->value() < max) {
        CompleteLoadProgress();
        return;
    }
    m_tmrUnload->stop();
    hide();
    QCoreApplication::processEvents();
    // A signal handled just now may have ended the program: show nothing more.
    if (state().ShuttingDown)
        return;
    if (m_main) {
        m_main->show();
        const QScreen* screen = m_main->screen();
        const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        QPoint pos = m_main->pos();
        if (m_main->frameGeometry().width() * 1.1 > avail.width())
            pos.setX(avail.left());
        if (m_main->frameGeometry().height() * 1.1 > avail.height())
            pos.setY(avail.top());
        m_main->move(pos);
        m_main->repaint();
    }
    UnregisterLoadedForm(this);
    deleteLater();
}
