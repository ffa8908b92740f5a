#pragma once

#include <QDateTime>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;
class frmMain;
namespace lumira {
class LogoAnimation;
}

// The loading window: opens the databases, starts the servers and, at least five seconds
// after the logo starts, hands over to the main window.
class frmLoad : public QWidget {
    Q_OBJECT
    // Writable so that a driver working the real program need not sit out the logo.
    Q_PROPERTY(QDateTime handOverDeadline READ handOverDeadline WRITE setHandOverDeadline)
public:
    explicit frmLoad(QWidget* parent = nullptr);
    ~frmLoad() override;

    // The start-up steps, in order; false when one failed and ShutDown ran.
    bool Activate();
    QString currentStep() const { return m_step; }
    QDateTime handOverDeadline() const { return m_deadline; }
    void setHandOverDeadline(const QDateTime& deadline) {
        m_deadline = deadline;
        m_stepWorkedOut = false; // the bar's step is worked out again for the new deadline
    }
    frmMain* mainWindow() const { return m_main; }

    QLabel* lblPlsWait() const { return m_lblPlsWait; }
    QProgressBar* prgLoad() const { return m_prgLoad; }
    QTimer* tmrUnload() const { return m_tmrUnload; }

    // One tick of tmrUnload (public for tests driving the clock).
    void tmrUnloadTimer();
    // Fills the main window (its tree grows with the reviews) once, during the hand-over wait:
    // on the first tick, or before it is shown should that come first.
    void FillMainWindow();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setStep(const char* name);

    lumira::LogoAnimation* m_aniLogo = nullptr;
    QLabel* m_lblPlsWait = nullptr;
    QProgressBar* m_prgLoad = nullptr;
    QTimer* m_tmrUnload = nullptr;
    QString m_step;
    QDateTime m_deadline;
    bool m_activated = false;
    bool m_stepWorkedOut = false;
    double m_barStep = 0;
    double m_barValue = 0;
    frmMain* m_main = nullptr;
    bool m_mainFilled = false;
};
