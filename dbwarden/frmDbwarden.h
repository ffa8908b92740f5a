#pragma once

#include "core/Feedback.h"
#include "core/Warden.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace dbwarden {
class Media;
}

// Dbwarden's one window: the database path, a compaction and a backup status line and a small
// spinner. The work starts when the window is first shown; the window closes when it is done.
class frmDbwarden : public QWidget, public dbwarden::Feedback {
    Q_OBJECT
public:
    frmDbwarden(dbwarden::Media* media, dbwarden::Warden::Settings settings,
                QWidget* parent = nullptr);
    ~frmDbwarden() override;

    // Reads the command line and lock-checks the database; false when the program is to end.
    bool load(const QString& commandTail);
    dbwarden::Warden& warden() { return *m_warden; }
    bool workSucceeded() const { return m_succeeded; }
    QString appTitle() const { return m_title; }

    // Feedback.
    void showRun(const QString& caption, const QString& title, const QString& path) override;
    void setCompactStatus(const QString& text) override;
    void setBackupStatus(const QString& text) override;
    void showRestoreLayout() override;
    void advanceSpinner() override;
    void hideSpinner() override;
    void letEventsRun() override;
    void pause(int milliseconds) override;
    bool closing() const override { return m_closing; }

signals:
    // The work is over, the window closed and the after-command started.
    void finished();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void runWork();

    std::unique_ptr<dbwarden::Warden> m_warden;
    QLabel* lblDatabase = nullptr;
    QLabel* lblCompactStatus = nullptr;
    QLabel* lblBackupStatus = nullptr;
    QLabel* lblSpinner = nullptr;
    QString m_title;
    int m_spin = 0;
    bool m_started = false;
    bool m_working = false;
    bool m_closing = false;
    bool m_succeeded = false;
};
