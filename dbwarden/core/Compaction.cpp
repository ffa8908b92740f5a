/*
 * Compacts the database into a work file in m_folder and swaps that file in only after it passes
 * several checks. The work file is first cleared with its side and lock files. Compaction runs
 * under an exclusive open that also records the table names. A copy that is no smaller is dropped.
 * ReplacementCheck must then find the copy usable with every table. The swap syncs the copy, takes
 * the hold, links the old file to ".PreCompact", replaces the database in one step, syncs the
 * folder and removes the second name. Any failure reports a message and returns false.
 */
#include "Feedback.h"
#include "FileSteps.h"
#include "ReplacementCheck.h"
#include "Warden.h"
#include "db/Database.h"
#include "ui/MsgBox.h"

#include <QFileInfo>

namespace dbwarden {

namespace {

void renameFailed(const QString& from, const QString& to, int number, const QString& text,
                  const QString& title) {
    ui::MsgBox(QStringLiteral("Could not rename \"") + from + QStringLiteral("\"\nto \"") + to +
                   QStringLiteral("\"\n\nError ") + QString::number(number) + QLatin1Char('\n') +
                   text,
               ui::Icon::Critical, ui::Buttons::Ok, title);
}

// A missing file counts as size 0, which the size comparisons below treat as unknown.
qint64 sizeOf(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace

bool Warden::compact() {
    const QString& path = m_args.databasePath;
    const QString temp = m_folder + QStringLiteral("TempDbwarden.mdb");

    m_fb->setCompactStatus(QStringLiteral("Checking temp file..."));
    db::clearSideFiles(temp);
    FileSteps::remove(temp);
    // Nobody but us ever opens the work file through the suite: its lock file goes too.
    FileSteps::remove(db::LockFile::pathFor(temp));

    m_fb->setCompactStatus(QStringLiteral("Compacting database..."));
    const qint64 oldSize = sizeOf(path);
    QStringList tables;
    {
        db::Database d;
        // The table names are read before compacting so that the copy can later be checked against
        // them.
        const bool opened = d.open(path, db::OpenMode::Exclusive);
        if (opened)
            tables = d.tableNames();
        if (!opened || !d.compactTo(temp)) {
            // The error is taken before close, which could otherwise replace it.
            const db::Error e = d.lastError();
            d.close();
            FileSteps::remove(temp);
            ui::MsgBox(QStringLiteral("Could not compact \"") + path +
                           QStringLiteral("\"\n\nError ") + QString::number(e.number) +
                           QLatin1Char('\n') + e.text,
                       ui::Icon::Critical, ui::Buttons::Ok, Titles::compactBackup());
            return false;
        }
        d.close();
    }
    m_fb->letEventsRun();
    const qint64 newSize = sizeOf(temp);
    // No gain: e.g. 1000 bytes before and 1000 after, so the copy is deleted and this still counts
    // as success. An unknown old size skips this test.
    if (oldSize > 0 && newSize >= oldSize) {
        FileSteps::remove(temp);
        m_fb->setCompactStatus(QStringLiteral("Database was already compacted."));
        return true;
    }
    // If the window is closing after events have run, compaction stops here with the database
    // untouched and the work file left in place.
    if (m_fb->closing())
        return false;

    // Only a sound copy, with every table of the database, ever takes the database's name.
    const QString problems = ReplacementCheck::problems(temp, tables);
    if (!problems.isEmpty()) {
        FileSteps::remove(temp);
        ui::MsgBox(QStringLiteral("The compaction failed: the compacted copy is not a usable "
                                  "database.\n\n") +
                       problems + QStringLiteral("\n\nThe database \"") + path +
                       QStringLiteral("\" has been left unchanged."),
                   ui::Icon::Critical, ui::Buttons::Ok, Titles::compactBackup());
        return false;
    }

    m_fb->setCompactStatus(QStringLiteral("Renaming database..."));
    // The copy reaches the disk before any name points at it.
    FileError fe;
    if (!FileSteps::sync(temp, &fe)) {
        renameFailed(temp, path, fe.number, fe.text, Titles::compactBackup());
        return false;
    }
    db::Error lockError;
    // If the hold fails, the message names the ".PreCompact" rename, the next step that needs it.
    if (!m_hold.hold(path, &lockError)) {
        renameFailed(path, path + QStringLiteral(".PreCompact"), lockError.number, lockError.text,
                     Titles::compactBackup());
        return false;
    }
    // The old file keeps a second name until the new one has taken its place in one step, so
    // the database's own name never points at nothing or at half a file.
    const QString pre = path + QStringLiteral(".PreCompact");
    // A leftover ".PreCompact" from an earlier run would stop the link, so it is removed first.
    FileSteps::remove(pre);
    if (!FileSteps::linkOrCopy(path, pre, &fe)) {
        renameFailed(path, pre, fe.number, fe.text, Titles::compactBackup());
        return false;
    }
    if (!FileSteps::replace(temp, path, &fe)) {
        renameFailed(temp, path, fe.number, fe.text, Titles::compactBackup());
        // The database at path is still the old file here, so only its second name is dropped.
        FileSteps::remove(pre);
        return false;
    }
    // Syncing the folder makes the replaced name durable; an empty folder means the current
    // directory.
    FileSteps::sync(m_folder.isEmpty() ? QStringLiteral(".") : m_folder);
    FileSteps::remove(pre);

    // The saving is given as a whole percentage of the old size; e.g. 1000 down to 750 gives 25%,
    // with integer division rounding down.
    if (oldSize > 0 && newSize > 0)
        m_fb->setCompactStatus(QStringLiteral("Database compacted by ") +
                               QString::number((oldSize - newSize) * 100 / oldSize) +
                               QLatin1Char('%'));
    else
        m_fb->setCompactStatus(QStringLiteral("Database compacted."));
    return true;
}

} // namespace dbwarden
