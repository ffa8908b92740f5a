#include "DataFolderRule.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace sys {

QString UserDataFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("Lumira"));
}

QString ResolveDataFolder(const QString& programDir, const QString& databaseName, QString* error) {
    if (programDir.isEmpty()) {
        *error = QStringLiteral("no program folder");
        return QString();
    }
    const QFileInfo program(programDir);
    if (!program.isDir()) {
        *error = QStringLiteral("%1: no such folder").arg(programDir);
        return QString();
    }
    // A folder that already holds the reviews database keeps it there even when it cannot be
    // written now: the user is told about the folder rather than handed new, empty databases.
    if (program.isWritable() || QFileInfo::exists(QDir(programDir).filePath(databaseName)))
        return program.absoluteFilePath();

    const QString user = UserDataFolder();
    if (user.isEmpty()) {
        *error = QStringLiteral("no home folder for the data folder");
        return QString();
    }
    if (!QFileInfo(user).isDir()) {
        const QFileInfo parent(QFileInfo(user).absolutePath());
        if (!parent.isDir() && !QDir().mkpath(parent.absoluteFilePath())) {
            *error = QStringLiteral("%1: cannot create the folder").arg(parent.absoluteFilePath());
            return QString();
        }
        // The databases hold patient details: only this user may enter the folder.
        if (::mkdir(QFile::encodeName(user).constData(), S_IRWXU) != 0 && errno != EEXIST) {
            *error = QStringLiteral("%1: %2").arg(user, QString::fromLocal8Bit(strerror(errno)));
            return QString();
        }
    }
    return user;
}

} // namespace sys
