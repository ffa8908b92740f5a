/*
 * Lists the live database's files: the file itself, its lock file, its "-wal", "-shm" and
 * "-journal" side files, its work files with suffixes, and TempDbwarden.mdb in its folder. owns
 * first matches a path by file name when the path's folder is the database's folder, then by file
 * identity against each listed path, which also catches links.
 */
#include "DatabaseFiles.h"

#include "CommandLine.h"
#include "FileSteps.h"
#include "db/LockFile.h"

#include <QFileInfo>

namespace dbwarden {

namespace {

QString folderOrCurrent(const QString& folder) {
    // An empty folder means the current directory, so a bare file name compares correctly.
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

} // namespace

DatabaseFiles::DatabaseFiles(const QString& databasePath)
    : m_folder(CommandLine::folderOf(databasePath)) {
    const QString& p = databasePath;
    m_paths = {p,
               db::LockFile::pathFor(p),
               p + QStringLiteral("-wal"),
               p + QStringLiteral("-shm"),
               p + QStringLiteral("-journal"),
               p + QStringLiteral(".PreCompact"),
               p + QStringLiteral(".restore"),
               p + QStringLiteral(".unpack"),
               p + QStringLiteral(".old"),
               p + QStringLiteral(".cab"),
               m_folder + QStringLiteral("TempDbwarden.mdb")};
}

bool DatabaseFiles::isDatabaseFolder(const QString& folder) const {
    return FileSteps::sameFile(folderOrCurrent(folder), folderOrCurrent(m_folder));
}

bool DatabaseFiles::owns(const QString& path) const {
    const QFileInfo info(path);
    // QFileInfo gives "." as the folder of a bare name, so the added separator keeps the
    // comparison a folder comparison.
    if (isDatabaseFolder(info.path() + QLatin1Char('/'))) {
        for (const QString& p : m_paths)
            if (QFileInfo(p).fileName() == info.fileName())
                return true;
    }
    // Same-file matching catches a listed file reached under another name or through another
    // folder.
    for (const QString& p : m_paths)
        if (FileSteps::sameFile(path, p))
            return true;
    return false;
}

} // namespace dbwarden
