#pragma once

#include <QString>
#include <QStringList>

namespace dbwarden {

// The files that make up the live database: the file itself, its lock file, the engine's side
// files and this program's work files beside it. Backup and restore never delete, overwrite or
// read any of them as a backup, whatever folder or link they are reached through.
class DatabaseFiles {
public:
    explicit DatabaseFiles(const QString& databasePath);

    // True when path names one of them: by its name in the database's folder, or as the same
    // file under another name (a link).
    bool owns(const QString& path) const;
    // True when folder is the database's own folder, however it is spelt.
    bool isDatabaseFolder(const QString& folder) const;

private:
    QString m_folder;
    QStringList m_paths;
};

} // namespace dbwarden
