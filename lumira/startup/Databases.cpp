#include "Databases.h"

#include "DatabaseMessages.h"
#include "JetConversion.h"
#include "ShutDown.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/DataFolder.h"
#include "helpers/ErrorLog.h"
#include "helpers/LoadProgress.h"
#include "helpers/Version.h"
#include "store/DatabaseCheck.h"
#include "ui/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <utility>

namespace lumira {

namespace {

// VB's and Jet's numbers for the failures below.
constexpr int kFileNotFound = 53;
constexpr int kPermissionDenied = 70;
constexpr int kPathFileAccess = 75;

bool fail(db::Error* error, int number, const QString& text) {
    error->number = number;
    error->text = text;
    error->engineErrors.clear();
    return false;
}

bool folderWritable(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

// Shows the start-up's database error, logs it and ends the program.
bool failInitialise(const db::Error& error) {
    ui::MsgBox(QStringLiteral("Error %1, %2\nPlease exit and try again.")
                   .arg(error.number)
                   .arg(error.text),
               ui::Icon::Warning, ui::Buttons::Ok, VersionTitle());
    LogError(QStringLiteral("frmLoad.InitialiseLumiraMDB"), error);
    ShutDownAfterFailure();
    return false;
}

// Tells the user why a database the read-only check refused cannot be used. True when the
// check let it through.
bool accepted(const QString& path, const DatabaseCheck& check) {
    switch (check.outcome) {
    case DatabaseCheck::Sound:
        return true;
    case DatabaseCheck::Damaged:
        ReportDamagedDatabase(path, check.problem);
        return false;
    case DatabaseCheck::Unusable:
        ReportUnusableDatabase(path, check.problem);
        return false;
    case DatabaseCheck::Incompatible:
        ReportIncompatibleDatabase();
        return false;
    case DatabaseCheck::Failed:
        break;
    }
    return failInitialise(check.error);
}

// Copies a template to a missing database; the copy is the user's alone.
bool copyTemplate(const QString& templatePath, const QString& target, db::Error* error) {
    const QString folder = QFileInfo(target).absolutePath();
    if (!folderWritable(folder))
        return fail(error, kPathFileAccess,
                    QStringLiteral("Cannot create %1: read-only folder %2").arg(target, folder));
    const QFileInfo source(templatePath);
    if (!source.isFile())
        return fail(error, kFileNotFound, QStringLiteral("File not found: %1").arg(templatePath));
    if (!source.isReadable())
        return fail(error, kPermissionDenied,
                    QStringLiteral("Cannot read %1: permission denied").arg(templatePath));
    // Side files a former database left here would be replayed into the new one.
    if (!db::clearSideFiles(target, error))
        return false;
    QFile copy(templatePath);
    // QFile::copy never replaces an existing file.
    if (!copy.copy(target))
        return fail(error, kPathFileAccess,
                    QStringLiteral("Cannot create %1: %2").arg(target, copy.errorString()));
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

QStringList& checkedThisRun() {
    static QStringList paths;
    return paths;
}

quint64& damageSeenAtCheck() {
    static quint64 count = 0;
    return count;
}

} // namespace

void StampCheckedDatabases() {
    const QStringList paths = std::exchange(checkedThisRun(), {});
    // A run that met a damaged page vouches for nothing.
    if (db::Database::damageSeen() != damageSeenAtCheck())
        return;
    for (const QString& path : paths)
        StampChecked(path);
}

bool CheckDatabaseFile(const QString& path, db::Error* error) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (!info.isFile())
        return fail(error, kPathFileAccess, QStringLiteral("%1 is not a file").arg(path));
    if (!info.isReadable())
        return fail(error, kPermissionDenied,
                    QStringLiteral("Cannot read %1: permission denied").arg(path));
    // The engine writes its side files beside the database.
    if (!folderWritable(folder))
        return fail(error, kPathFileAccess,
                    QStringLiteral("Cannot write %1: read-only folder %2").arg(path, folder));
    if (!info.isWritable())
        return fail(error, kPermissionDenied,
                    QStringLiteral("Cannot write %1: permission denied").arg(path));
    return true;
}

bool InitialiseLumiraMDB() {
    AppState& s = state();
    db::Error error;
    const QString data = DataFolder();
    if (data.isEmpty()) {
        fail(&error, kPathFileAccess,
             QStringLiteral("Cannot make the data folder: %1").arg(DataFolderError()));
        return failInitialise(error);
    }
    const QDir dataDir(data);
    const QDir programDir(s.ProgramDir);
    s.ReviewsDbPath = dataDir.filePath(QLatin1String(kReviewsDbName));
    s.NotesDbPath = dataDir.filePath(QLatin1String(kNotesDbName));

    // Files in the earlier program's Access format become ours before anything looks at them.
    if (!ConvertJetDatabases(s.ReviewsDbPath, s.NotesDbPath))
        return false;

    const bool reviewsMissing = !QFileInfo::exists(s.ReviewsDbPath);
    const bool notesMissing = !QFileInfo::exists(s.NotesDbPath);
    // A database that is there but cannot be used as it is is refused before anything is
    // created or opened, and left exactly as it is.
    if (!reviewsMissing && !CheckDatabaseFile(s.ReviewsDbPath, &error))
        return failInitialise(error);
    if (!notesMissing && !CheckDatabaseFile(s.NotesDbPath, &error))
        return failInitialise(error);
    // Then what they hold, read-only: nothing (the engine's log mode, the table rules, the
    // upgrade) writes to a file before it has passed, and a refused one stays as it was.
    // The check of every page is left out only for a file this program closed cleanly after
    // accepting it, unchanged since.
    DatabaseCheck reviews;
    if (!reviewsMissing &&
        !accepted(s.ReviewsDbPath, reviews = CheckReviewsDatabase(
                                       s.ReviewsDbPath, !UnchangedSinceChecked(s.ReviewsDbPath))))
        return false;
    DatabaseCheck notes;
    if (!notesMissing &&
        !accepted(s.NotesDbPath,
                  notes = CheckNotesDatabase(s.NotesDbPath, !UnchangedSinceChecked(s.NotesDbPath))))
        return false;
    // From here on the files are written: a stamp stands only for a run that ends cleanly.
    checkedThisRun().clear();
    for (const auto& [path, missing] :
         {std::pair{s.ReviewsDbPath, reviewsMissing}, std::pair{s.NotesDbPath, notesMissing}}) {
        if (missing)
            continue;
        DropCheckedStamp(path);
        checkedThisRun() << path;
    }
    damageSeenAtCheck() = db::Database::damageSeen();

    QString prompt;
    if (reviewsMissing)
        prompt += QStringLiteral("\nThere is currently no Lumira reviews database on this computer."
                                 "\n(Lumira will create an empty reviews database.)\n");
    if (notesMissing)
        prompt += QStringLiteral("\nThere is currently no Lumira \"Notes\" (clinical statements) "
                                 "database on this computer.\n(Lumira will create an empty notes "
                                 "database.)\n");
    if (!prompt.isEmpty() && ui::MsgBox(prompt, ui::Icon::Information, ui::Buttons::OkCancel,
                                        QStringLiteral("Lumira")) != ui::Answer::Ok) {
        ShutDown();
        return false;
    }
    // The program may have been ended while the prompt was open.
    if (s.ShuttingDown)
        return false;

    if (reviewsMissing && !QFileInfo::exists(s.ReviewsDbPath)) {
        if (!copyTemplate(programDir.filePath(QLatin1String(kReviewsTemplateName)), s.ReviewsDbPath,
                          &error))
            return failInitialise(error);
        AdvanceLoadProgress();
    }
    if (notesMissing && !QFileInfo::exists(s.NotesDbPath)) {
        if (!copyTemplate(programDir.filePath(QLatin1String(kNotesTemplateName)), s.NotesDbPath,
                          &error))
            return failInitialise(error);
        AdvanceLoadProgress();
    }

    // What the start-up is about to change in the structure of the reviews database, it first
    // keeps a copy of.
    if (!reviews.repairs.isEmpty()) {
        LogLine(QStringLiteral("frmLoad.InitialiseLumiraMDB: ") + s.ReviewsDbPath +
                QStringLiteral(" needs ") + reviews.repairs.join(QStringLiteral(", ")) +
                QStringLiteral("; kept a copy as ") + RepairCopyPath(s.ReviewsDbPath));
        if (!KeepRepairCopy(s.ReviewsDbPath, &error))
            return failInitialise(error);
    }

    if (!notes.repairs.isEmpty()) {
        LogLine(QStringLiteral("frmLoad.InitialiseLumiraMDB: ") + s.NotesDbPath +
                QStringLiteral(" needs ") + notes.repairs.join(QStringLiteral(", ")) +
                QStringLiteral("; kept a copy as ") + RepairCopyPath(s.NotesDbPath));
        if (!KeepRepairCopy(s.NotesDbPath, &error) || !RepairNotesDatabase(s.NotesDbPath, &error))
            return failInitialise(error);
    }

    if (!ReviewsDb().open(s.ReviewsDbPath))
        return failInitialise(ReviewsDb().lastError());
    AdvanceLoadProgress();
    if (!OpenSystemParameters())
        return failInitialise(SystemParameters().lastError());
    AdvanceLoadProgress();
    return true;
}

bool RepairDatabases() {
    QString what;
    db::Error error;
    if (RepairReviewsDatabase(ReviewsDb(), &what, &error))
        return true;
    LogError(QStringLiteral("frmLoad.RepairDatabases: ") + what, error);
    error.text = QStringLiteral("Could not add %1: %2").arg(what, error.text);
    ReportLoadFailure(state().ReviewsDbPath, error);
    return false;
}

} // namespace lumira
