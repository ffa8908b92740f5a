/*
 * Turns a compress, backup or restore into the command line that Dbwarden runs at shut-down, and
 * checks whether a folder holds something to restore from. In the word and caption switches,
 * Compress breaks out to the closing return, so any value yields a result.
 */
#include "BackupLaunch.h"

#include "sys/CommandLineText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace lumira {

QString BackupActionWord(BackupAction action) {
    switch (action) {
    case BackupAction::Backup:
        return QStringLiteral("backupc");
    case BackupAction::Restore:
        return QStringLiteral("restore");
    case BackupAction::Compress:
        break;
    }
    return QStringLiteral("compress");
}

QString BackupButtonCaption(BackupAction action) {
    switch (action) {
    case BackupAction::Backup:
        return QStringLiteral("Do: Compress And Backup");
    case BackupAction::Restore:
        return QStringLiteral("Do: Restore");
    case BackupAction::Compress:
        break;
    }
    return QStringLiteral("Do: Compress Only");
}

// Backup with programDir "/opt/lum" gives the quoted dbwarden path, "dbwarden2", "backupc", the
// database, the folder and the quoted lumira path. A compress passes an empty quoted folder, so
// every argument keeps its position.
QString BuildShutdownCommand(const QString& programDir, BackupAction action,
                             const QString& databasePath, const QString& backupFolder) {
    const QDir dir(programDir);
    // The program folder may hold spaces or quotes: every piece is quoted, the main program's
    // path last too, so that it reaches Dbwarden as one argument whatever it holds.
    return sys::QuoteArgument(dir.filePath(QStringLiteral("dbwarden"))) + QLatin1Char(' ') +
           sys::QuoteArgument(QStringLiteral("dbwarden2")) + QLatin1Char(' ') +
           sys::QuoteArgument(BackupActionWord(action)) + QLatin1Char(' ') +
           sys::QuoteArgument(databasePath) + QLatin1Char(' ') +
           sys::QuoteArgument(action == BackupAction::Compress ? QString() : backupFolder) +
           QLatin1Char(' ') + sys::QuoteArgument(dir.filePath(QStringLiteral("lumira")));
}

bool BackupExistsIn(const QString& folder, const QString& databasePath) {
    const QDir dir(folder);
    const QFileInfo live(databasePath);
    const QString name = live.fileName();
    const QFileInfo whole(dir.filePath(name));
    // Canonical paths resolve links and relative parts; they are empty for missing files, hence
    // both existence tests.
    const bool isLive =
        whole.exists() && live.exists() && whole.canonicalFilePath() == live.canonicalFilePath();
    if (whole.isFile() && !isLive)
        return true;
    // Pieces are numbered; the database's own side files (".PreCompact") are not pieces.
    const QRegularExpression piece(QStringLiteral("^") + QRegularExpression::escape(name) +
                                   QStringLiteral("\\.p\\d+$"));
    for (const QString& file : dir.entryList({name + QStringLiteral(".p*")}, QDir::Files))
        if (piece.match(file).hasMatch())
            return true;
    return false;
}

} // namespace lumira
