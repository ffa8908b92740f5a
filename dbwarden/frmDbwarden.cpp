/*
 * The window is the Feedback that Warden reports to, and it owns that Warden. The first show
 * queues runWork, which runs the whole job on the GUI thread and blocks there. Meanwhile, Warden's
 * calls to pause, letEventsRun and advanceSpinner keep the window drawn and responsive. Closing
 * the window while the work runs only sets m_closing, which Warden reads through closing(). After
 * the work, the window closes, the after-command starts and finished is emitted.
 */
#include "frmDbwarden.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

using namespace dbwarden;

frmDbwarden::frmDbwarden(Media* media, Warden::Settings settings, QWidget* parent)
    : QWidget(parent), m_warden(std::make_unique<Warden>(this, media, std::move(settings))) {
    setObjectName(QStringLiteral("frmDbwarden"));
    setWindowTitle(QStringLiteral("Compress / Backup / Restore MDB"));
    auto* grid = new QGridLayout(this);
    auto label = [this](const QString& name) {
        auto* l = new QLabel(this);
        l->setObjectName(name);
        return l;
    };
    lblDatabase = label(QStringLiteral("lblDatabase"));
    lblDatabase->setWordWrap(true);
    lblCompactStatus = label(QStringLiteral("lblCompactStatus"));
    lblBackupStatus = label(QStringLiteral("lblBackupStatus"));
    lblSpinner = label(QStringLiteral("lblSpinner"));
    QFont bold = lblSpinner->font();
    bold.setBold(true);
    lblSpinner->setFont(bold);
    lblSpinner->setAlignment(Qt::AlignCenter);
    // The fixed width of two 'O' glyphs keeps the grid from shifting as the frames change.
    lblSpinner->setFixedWidth(lblSpinner->fontMetrics().horizontalAdvance(QLatin1Char('O')) * 2);
    lblSpinner->hide();
    grid->addWidget(lblDatabase, 0, 0, 1, 2);
    grid->addWidget(lblCompactStatus, 1, 0);
    grid->addWidget(lblBackupStatus, 2, 0);
    grid->addWidget(lblSpinner, 2, 1);
    grid->setColumnStretch(0, 1);
    setMinimumWidth(420);
}

frmDbwarden::~frmDbwarden() = default;

bool frmDbwarden::load(const QString& commandTail) {
    return m_warden->load(commandTail);
}

void frmDbwarden::showRun(const QString& caption, const QString& title, const QString& path) {
    setWindowTitle(caption);
    m_title = title;
    QGuiApplication::setApplicationDisplayName(title);
    lblDatabase->setText(path);
}

void frmDbwarden::setCompactStatus(const QString& text) {
    // Once closing, status text stays as it is, both after the work and after a stop request.
    if (!m_closing)
        lblCompactStatus->setText(text);
}

void frmDbwarden::setBackupStatus(const QString& text) {
    if (!m_closing)
        lblBackupStatus->setText(text);
}

void frmDbwarden::showRestoreLayout() {
    lblCompactStatus->hide();
    lblBackupStatus->show();
}

// Steps through the four frames, with m_spin wrapping 3 back to 0. repaint draws at once, because
// the work holds the event loop between calls.
void frmDbwarden::advanceSpinner() {
    static const char frames[] = {'O', 'o', '-', ' '};
    lblSpinner->setText(QString(QLatin1Char(frames[m_spin])));
    m_spin = (m_spin + 1) % 4;
    lblSpinner->show();
    lblSpinner->repaint();
}

void frmDbwarden::hideSpinner() {
    lblSpinner->hide();
}

void frmDbwarden::letEventsRun() {
    QCoreApplication::processEvents();
}

// A nested event loop, ended by a single-shot timer after about the given time. Input and close
// requests are handled while it waits.
void frmDbwarden::pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void frmDbwarden::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The work runs once, when the window has first been drawn.
    if (!m_started) {
        m_started = true;
        // A zero delay queues runWork behind the current show handling, so the window is drawn
        // before the blocking work begins.
        QTimer::singleShot(0, this, &frmDbwarden::runWork);
    }
}

void frmDbwarden::closeEvent(QCloseEvent* event) {
    // Ignoring the close keeps the window, and with it Warden, alive until the work reaches a
    // point where it can stop.
    if (m_working) {
        // The work sees the flag, stops at its next safe point and then closes the window.
        m_closing = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmDbwarden::runWork() {
    m_working = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Blocks until the mode's work returns; any close request in the meantime only sets m_closing.
    m_succeeded = m_warden->work();
    QApplication::restoreOverrideCursor();
    m_working = false;
    // m_closing goes up before close so that late status updates are dropped. The close itself
    // goes through because m_working is already false.
    m_closing = true;
    close();
    // Starts whether or not the work succeeded, after the window has closed.
    m_warden->startAfterCommand();
    emit finished();
}
