/*
 * Runs one Dbwarden job in a fixed order. load parses the command tail, shows the run in the
 * Feedback window and checks that the database can be opened exclusively. work clears what an
 * interrupted run left behind, carries out the mode's steps, shows the success message and
 * releases m_hold. startAfterCommand then launches the follow-up command. load must come first,
 * since m_args, m_folder and m_file are only set there. Feedback receives the status lines and the
 * pauses, and Settings supplies the retry counts and the utility path.
 */
#include "Warden.h"

#include "Feedback.h"
#include "FileSteps.h"
#include "Media.h"
#include "Utility.h"
#include "db/LockFile.h"
#include "ui/MsgBox.h"

#include <QProcess>

namespace dbwarden {

Warden::Warden(Feedback* feedback, Media* media, Settings settings)
    : m_fb(feedback), m_media(media), m_settings(std::move(settings)) {}

Warden::~Warden() = default;

// Returns false only for an invalid command line or when the person cancels the lock dialog. A
// database that is not there returns true with no lock check at all.
bool Warden::load(const QString& commandTail) {
    m_args = CommandLine::parse(commandTail);
    if (!m_args.valid) {
        ui::MsgBox(QStringLiteral("Invalid parameter or wrong Dbwarden version"),
                   ui::Icon::Critical, ui::Buttons::Ok, Titles::main());
        return false;
    }
    // The folder and the bare file name are split from databasePath once, here, for the mode's
    // steps to use.
    m_folder = CommandLine::folderOf(m_args.databasePath);
    m_file = CommandLine::fileNameOf(m_args.databasePath);
    m_fb->showRun(caption(), title(), m_args.databasePath);
    m_fb->setCompactStatus(QStringLiteral("Locking database..."));
    // A missing file needs no lock: a restore may make it, the other modes fail on it.
    if (!FileSteps::exists(m_args.databasePath))
        return true;
    return lockDatabase(Lock::CheckOnly);
}

// Tries lockAttempts times without asking, pausing lockRetryMs between tries. With the defaults of
// 5 and 5000 that is at most four pauses, about 20 s. After that it asks the person with the last
// error, trying once more for each Retry until it succeeds or Cancel is chosen. CheckOnly only
// tests an exclusive open; Hold keeps the file held in m_hold until work releases it.
bool Warden::lockDatabase(Lock how) {
    const QString& path = m_args.databasePath;
    db::Error error;
    auto attempt = [&] {
        // Cleared on every try, so the dialog reports the error of the latest attempt only.
        error.clear();
        return how == Lock::CheckOnly ? DatabaseHold::tryExclusiveOpen(path, &error)
                                      : m_hold.hold(path, &error);
    };
    for (int n = 1;; ++n) {
        if (attempt())
            return true;
        // n counts attempts already made. With lockAttempts at 1 or less, the loop leaves after
        // the first failure with no pause.
        if (n >= m_settings.lockAttempts)
            break;
        m_fb->pause(m_settings.lockRetryMs);
    }
    for (;;) {
        const ui::Answer a =
            ui::MsgBox(QStringLiteral("Could not lock the database file\n") + path +
                           QStringLiteral("\n\nError ") + QString::number(error.number) +
                           QLatin1Char('\n') + error.text,
                       ui::Icon::Warning, ui::Buttons::RetryCancel, Titles::main());
        if (a != ui::Answer::Retry)
            return false;
        if (attempt())
            return true;
    }
}

bool Warden::work() {
    // Runs before any mode, so a half-finished earlier run cannot be mistaken for the database.
    tidyLeftovers();
    bool ok = false;
    switch (m_args.kind) {
    case Mode::Compact:
        ok = compact();
        if (ok)
            ui::MsgBox(QStringLiteral("Database successfully compacted."), ui::Icon::Information,
                       ui::Buttons::Ok, Titles::compact());
        break;
    case Mode::Backup:
        // Backup runs only after a successful compaction; a failure in either step sets the backup
        // status line.
        ok = compact() && backup();
        if (ok)
            ui::MsgBox(QStringLiteral("Database successfully compressed and backed up."),
                       ui::Icon::Information, ui::Buttons::Ok, Titles::compactBackup());
        else
            m_fb->setBackupStatus(QStringLiteral("Backup failed."));
        break;
    case Mode::Restore:
        ok = restore();
        if (ok)
            ui::MsgBox(QStringLiteral("Database successfully restored."), ui::Icon::Information,
                       ui::Buttons::Ok, Titles::restore());
        break;
    }
    // Reached for every mode and outcome, so the file is unlocked before the after-command starts.
    m_hold.release();
    return ok;
}

void Warden::tidyLeftovers() {
    // Work files of a run that was stopped half way never stand for the database; a database
    // found only under its pre-compaction name is put back.
    const QString& path = m_args.databasePath;
    const QString pre = path + QStringLiteral(".PreCompact");
    // For example, if x.mdb is gone but x.mdb.PreCompact exists, the copy is renamed back to
    // x.mdb. In every other case the pre-compaction copy is deleted.
    if (!FileSteps::exists(path) && FileSteps::exists(pre))
        FileSteps::replace(pre, path, nullptr);
    else
        FileSteps::remove(pre);
    const QString work = path + QStringLiteral(".restore");
    // The restore working copy, its lock file and the -wal and -shm files beside it.
    for (const QString& f : {work, db::LockFile::pathFor(work), work + QStringLiteral("-wal"),
                             work + QStringLiteral("-shm")})
        FileSteps::remove(f);
    FileSteps::removeTree(path + QStringLiteral(".unpack"));
}

QString Warden::utilityPath() const {
    // An explicit Settings::utility takes precedence over the search in programFolder.
    return m_settings.utility.isEmpty() ? Utility::find(m_settings.programFolder)
                                        : m_settings.utility;
}

bool Warden::startAfterCommand() {
    const QStringList parts = CommandLine::splitAfterCommand(m_args.afterCommand);
    // Nothing is started for an invalid command line or an empty after-command.
    if (!m_args.valid || parts.isEmpty())
        return false;
    if (m_settings.startCommand)
        return m_settings.startCommand(parts);
    // The first part is the program and the rest its arguments, started detached and without a
    // shell.
    return QProcess::startDetached(parts.first(), parts.mid(1));
}

} // namespace dbwarden
