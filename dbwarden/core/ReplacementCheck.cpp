/*
 * Opens a candidate file read-only as a database, runs the engine's quick check, compares its
 * table names with a required list, then deletes the side files the open left behind. The result
 * is empty when every test passes, otherwise one sentence for the user.
 */
#include "ReplacementCheck.h"

#include "FileSteps.h"
#include "db/Database.h"
#include "db/LockFile.h"

#include <QStringList>

namespace dbwarden {

namespace ReplacementCheck {

namespace {

// Names are matched case-insensitively; any other name gets an empty list and relies on the
// at-least-one-table rule.
QStringList requiredTables(const QString& databaseName) {
    // The tables each database has held since its first revision; later ones come with the
    // main program's upgrade.
    if (databaseName.compare(QLatin1String("Lumira.mdb"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("System_Parameters"), QStringLiteral("Patient_Details")};
    if (databaseName.compare(QLatin1String("LMNotes.mdb"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral("Notes")};
    return {};
}

QString check(const QString& path, const QStringList& required, bool anyTable) {
    QString found;
    {
        db::Database d;
        if (!d.open(path, db::OpenMode::ReadOnly)) {
            found = d.lastError().text;
        } else {
            found = d.quickCheck();
            if (found.isEmpty()) {
                const QStringList tables = d.tableNames();
                QStringList missing;
                for (const QString& t : required)
                    if (!tables.contains(t, Qt::CaseInsensitive))
                        missing << t;
                // With Notes missing this reads "It holds no table Notes."; with A and B missing,
                // "It holds no table A, no table B."
                if (!missing.isEmpty())
                    found = QStringLiteral("It holds no table ") +
                            missing.join(QStringLiteral(", no table ")) + QLatin1Char('.');
                else if (anyTable && tables.isEmpty())
                    found = QStringLiteral("It holds no tables.");
            }
        }
    }
    // The read-only open may leave its lock file and the engine's shared-memory files.
    for (const QString& side : {db::LockFile::pathFor(path), path + QStringLiteral("-wal"),
                                path + QStringLiteral("-shm")})
        FileSteps::remove(side);
    return found;
}

} // namespace

QString problems(const QString& path, const QString& databaseName) {
    return check(path, requiredTables(databaseName), true);
}

QString problems(const QString& path, const QStringList& tables) {
    return check(path, tables, false);
}

} // namespace ReplacementCheck

} // namespace dbwarden
