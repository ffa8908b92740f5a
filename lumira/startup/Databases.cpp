#include "Databases.h"

#include "ShutDown.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/LoadProgress.h"
#include "helpers/Version.h"
#include "ui/MsgBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lumira {

namespace {

// Shows the start-up's database error, logs it and ends the program.
bool failInitialise(const db::Error& error) {
    ui::MsgBox(QStringLiteral("Error %1, %2\nPlease exit and try again.")
                   .arg(error.number)
                   .arg(error.text),
               ui::Icon::Warning, ui::Buttons::Ok, VersionTitle());
    LogError(QStringLiteral("frmLoad.InitialiseLumiraMDB"), error);
    ShutDown();
    return false;
}

// Copies a template to a missing database; the copy is the user's alone.
bool copyTemplate(const QString& templatePath, const QString& target, db::Error* error) {
    if (!QFileInfo(templatePath).isFile()) {
        error->number = 53;
        error->text = QStringLiteral("File not found: %1").arg(templatePath);
        return false;
    }
    QFile source(templatePath);
    // QFile::copy never replaces an existing file.
    if (!source.copy(target)) {
        error->number = 75;
        error->text =
            QStringLiteral("Path/File access error: %1 (%2)").arg(target, source.errorString());
        return false;
    }
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

} // namespace

bool InitialiseLumiraMDB() {
    AppState& s = state();
    const QDir dir(s.ProgramDir);
    s.ReviewsDbPath = dir.filePath(QLatin1String(kReviewsDbName));
    s.NotesDbPath = dir.filePath(QLatin1String(kNotesDbName));

    const bool reviewsMissing = !QFileInfo::exists(s.ReviewsDbPath);
    const bool notesMissing = !QFileInfo::exists(s.NotesDbPath);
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

    db::Error error;
    if (reviewsMissing && !QFileInfo::exists(s.ReviewsDbPath)) {
        if (!copyTemplate(dir.filePath(QLatin1String(kReviewsTemplateName)), s.ReviewsDbPath,
                          &error))
            return failInitialise(error);
        AdvanceLoadProgress();
    }
    if (notesMissing && !QFileInfo::exists(s.NotesDbPath)) {
        if (!copyTemplate(dir.filePath(QLatin1String(kNotesTemplateName)), s.NotesDbPath, &error))
            return failInitialise(error);
        AdvanceLoadProgress();
    }

    if (!ReviewsDb().open(s.ReviewsDbPath))
        return failInitialise(ReviewsDb().lastError());
    AdvanceLoadProgress();
    if (!OpenSystemParameters())
        return failInitialise(SystemParameters().lastError());
    AdvanceLoadProgress();
    return true;
}

} // namespace lumira
