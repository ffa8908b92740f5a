/*
 * Chooses which drug list file to open and puts a new list in place of the one in use, keeping the
 * old file under "<list>.previous" until the caller keeps or restores it. The calls run in order:
 * ReplaceDrugList, then either RestorePreviousDrugList or DropPreviousDrugList. All three build
 * the backup name from the same list path. Folders come from state(), and failures come back as
 * text through *why.
 */
#include "DrugListFile.h"

#include "AppState.h"
#include "db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace lumira {

namespace {

QString previousOf(const QString& listPath) {
    return listPath + QStringLiteral(".previous");
}

bool failErrno(QString* why, const QString& what) {
    *why = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// rename() puts a file in place in one step: a reader never meets half a list.
bool renameOver(const QString& from, const QString& to, QString* why) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    return failErrno(why, QStringLiteral("Cannot put %1 in place as %2").arg(from, to));
}

} // namespace

// With an empty DataDir the program folder serves, so the updated path and the program folder's
// list are then one file.
QString UpdatedDrugListPath() {
    const AppState& s = state();
    const QString folder = s.DataDir.isEmpty() ? s.ProgramDir : s.DataDir;
    return QDir(folder).filePath(QLatin1String(kDrugListName));
}

QString DrugListPath() {
    const AppState& s = state();
    const QString program = QDir(s.ProgramDir).filePath(QLatin1String(kDrugListName));
    const QString updated = UpdatedDrugListPath();
    // Comparing QFileInfo objects rather than strings treats two spellings of the same file as
    // one. In that case the configured path, or the program folder's list, is used.
    if (QFileInfo(updated) != QFileInfo(program) && QFileInfo::exists(updated))
        return updated;
    return s.DrugListPath.isEmpty() ? program : s.DrugListPath;
}

bool ReplaceDrugList(const QString& newPath, const QString& listPath, QString* why) {
    const QString previous = previousOf(listPath);
    // Any earlier backup goes first, because link() refuses a name that already exists.
    QFile::remove(previous);
    // A second name for the old list: it stays whole whatever happens to the first.
    if (QFileInfo::exists(listPath) &&
        ::link(QFile::encodeName(listPath).constData(), QFile::encodeName(previous).constData()) !=
            0 &&
        !QFile::copy(listPath, previous))
        return failErrno(why, QStringLiteral("Cannot keep the drug list %1").arg(listPath));
    db::Error error;
    // Side files at this path are cleared through the database layer first; if that fails, nothing
    // has been renamed yet.
    if (!db::clearSideFiles(listPath, &error)) {
        *why = error.text;
        return false;
    }
    return renameOver(newPath, listPath, why);
}

bool RestorePreviousDrugList(const QString& listPath, QString* why) {
    db::Error error;
    if (!db::clearSideFiles(listPath, &error)) {
        *why = error.text;
        return false;
    }
    // Renaming ".previous" over the new list uses up the backup, so a later DropPreviousDrugList
    // finds nothing to remove.
    return renameOver(previousOf(listPath), listPath, why);
}

void DropPreviousDrugList(const QString& listPath) {
    QFile::remove(previousOf(listPath));
}

} // namespace lumira
