/*
 * Wraps the sys data-folder rule for the reviews database and caches its result in state(), keyed
 * by the program folder it was worked out for; the other functions read that cache.
 */
#include "DataFolder.h"

#include "AppState.h"
#include "ReviewsDb.h"

#include "sys/DataFolderRule.h"

#include <QDir>

namespace lumira {

QString UserDataFolder() {
    return sys::UserDataFolder();
}

QString ResolveDataFolder(const QString& programDir, QString* error) {
    return sys::ResolveDataFolder(programDir, QLatin1String(kReviewsDbName), error);
}

QString DataFolder() {
    AppState& s = state();
    if (s.ProgramDir.isEmpty())
        return QString();
    // Recomputes only after ProgramDir changes, clearing the old error first; an empty result and
    // its error are cached too.
    if (s.DataDirOf != s.ProgramDir) {
        s.DataDirError.clear();
        s.DataDir = ResolveDataFolder(s.ProgramDir, &s.DataDirError);
        s.DataDirOf = s.ProgramDir;
    }
    return s.DataDir;
}

QString DataFolderError() {
    return DataFolder().isEmpty() ? state().DataDirError : QString();
}

QString InDataFolder(const QString& name) {
    const QString dir = DataFolder();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(name);
}

} // namespace lumira
