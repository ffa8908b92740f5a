#pragma once

#include "CommandLine.h"
#include "DatabaseHold.h"

#include <QString>
#include <functional>

class QFile;

namespace dbwarden {

class Feedback;
class Media;

// One run of Dbwarden: read the command line and lock-check the database (load), do the work
// of the mode, then start the after-command.
class Warden {
public:
    struct Settings {
        QString programFolder; // where a gcab of our own may sit
        QString utility;       // the cabinet utility; empty: found from programFolder
        int lockAttempts = 5;
        int lockRetryMs = 5000;
        int utilityLimitMs = 600000;
        // Starts the after-command; the default starts it detached, without a shell.
        std::function<bool(const QStringList& programAndArguments)> startCommand;
    };

    Warden(Feedback* feedback, Media* media, Settings settings);
    ~Warden();

    // Load: false when the program is to end at once (invalid line, lock cancelled).
    bool load(const QString& commandTail);
    // The work of the mode, with the message that ends it. True when it succeeded.
    bool work();
    // Starts the after-command, if any; whether the work succeeded or not.
    bool startAfterCommand();

    const RunArgs& args() const { return m_args; }
    QString caption() const { return CommandLine::caption(m_args.kind); }
    QString title() const { return CommandLine::title(m_args); }

    // The steps, for the tests.
    bool compact();
    bool backup();
    bool restore();

private:
    enum class Lock { CheckOnly, Hold };
    bool lockDatabase(Lock how);
    // Backup.
    bool packDatabase(QString* source);
    // Asks about an earlier backup on the disk; `mayClear` gets the bytes its files would free
    // and decides, before anything is deleted, whether the backup goes on.
    bool prepareDisk(bool removable, const std::function<bool(qint64 freed)>& mayClear);
    bool writePieces(const QString& source, bool removable, quint8 type);
    bool copyPlain();
    // Restore.
    bool readPieces(bool removable, quint8* type);
    bool unpackInto(const QString& cabinet, const QString& folder);
    bool swapIn(const QString& candidate);
    void rollBackRestore();
    void tidyLeftovers();
    QString utilityPath() const;

    Feedback* m_fb;
    Media* m_media;
    Settings m_settings;
    RunArgs m_args;
    QString m_folder; // D, ending with a separator
    QString m_file;   // F
    DatabaseHold m_hold;
    bool m_madeOld = false; // this restore gave the previous database the name ".old"
};

// Message titles.
namespace Titles {
inline QString main() {
    return QStringLiteral("Compress / Backup / Restore MDB");
}
inline QString compactBackup() {
    return QStringLiteral("Compress / Backup MDB");
}
inline QString compact() {
    return QStringLiteral("Compress MDB");
}
inline QString backup() {
    return QStringLiteral("Backup MDB");
}
inline QString restore() {
    return QStringLiteral("Restore MDB");
}
} // namespace Titles

} // namespace dbwarden
