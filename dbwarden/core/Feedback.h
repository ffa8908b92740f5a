#pragma once

#include <QString>

namespace dbwarden {

// What the work shows and asks of its window; the window implements it, tests record it.
class Feedback {
public:
    virtual ~Feedback() = default;
    // Caption, application title and database path of the run.
    virtual void showRun(const QString& caption, const QString& title, const QString& path) = 0;
    virtual void setCompactStatus(const QString& text) = 0;
    virtual void setBackupStatus(const QString& text) = 0;
    // A restore has no compaction: its window shows only the backup status line.
    virtual void showRestoreLayout() = 0;
    virtual void advanceSpinner() = 0;
    virtual void hideSpinner() = 0;
    // Lets pending window events run.
    virtual void letEventsRun() = 0;
    // Waits, with window events running.
    virtual void pause(int milliseconds) = 0;
    // True once the window is being unloaded.
    virtual bool closing() const = 0;
};

} // namespace dbwarden
