/*
 * User messages for a database the start-up cannot go on with. Each builds its text from the path
 * and the engine's error, shows it modally, and ends the program through ShutDownAfterFailure. The
 * damaged and unusable cases also write a log line first.
 */
#include "DatabaseMessages.h"

#include "ShutDown.h"
#include "db/DbError.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/Version.h"
#include "ui/MsgBox.h"

#include <QStringList>

namespace lumira {

void ReportIncompatibleDatabase() {
    // Only the reviews database path is named, since this case concerns the reviews database.
    ui::MsgBox(QStringLiteral("The database ") + state().ReviewsDbPath +
                   QStringLiteral("\n is incompatible with ") + VersionTitle() +
                   QStringLiteral("\nFor further assistance, contace Lumira support."),
               ui::Icon::Warning, ui::Buttons::Ok, VersionTitle());
    ShutDownAfterFailure();
}

void ReportRevisionFailure(int patch, const db::Error& error) {
    QString text =
        QStringLiteral("Could not revise database to apply patch number ") + QString::number(patch);
    // The error line appears only when an error was recorded. Patch 7 with error 75 gives
    // "...patch number 7", then "Err 75, text", then the file line.
    if (error.isSet())
        text += QStringLiteral("\nErr %1, %2").arg(error.number).arg(error.text);
    // Which file: the data folder may not be where the user thinks.
    text += QStringLiteral("\nFile: ") + state().ReviewsDbPath;
    text += QStringLiteral("\nPlease contact Brightwater for assistance.");
    ui::MsgBox(text, ui::Icon::Critical, ui::Buttons::Ok,
               QStringLiteral("Lumira v") + VersionNumber());
    ShutDownAfterFailure();
}

void ReportDamagedDatabase(const QString& path, const QString& problems) {
    // The check can list a hundred lines; the first few tell support enough.
    const QStringList lines = problems.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    LogLine(QStringLiteral("frmLoad.CheckDatabases: ") + path + QStringLiteral(" is damaged: ") +
            lines.mid(0, 5).join(QStringLiteral("; ")));
    ui::MsgBox(QStringLiteral("The database ") + path +
                   QStringLiteral(" is damaged.\n\nLumira will not use it, so that the damage "
                                  "does not spread.\nPlease restore it from your latest backup, "
                                  "or contact Lumira support."),
               ui::Icon::Critical, ui::Buttons::Ok, VersionTitle());
    ShutDownAfterFailure();
}

void ReportUnusableDatabase(const QString& path, const QString& what) {
    // The reason goes both to the log and into the message, after "cannot be used: ".
    LogLine(QStringLiteral("frmLoad.CheckDatabases: ") + path +
            QStringLiteral(" cannot be used: ") + what);
    ui::MsgBox(QStringLiteral("The database ") + path + QStringLiteral(" cannot be used: ") + what +
                   QStringLiteral(".\n\nLumira has not changed it.\nPlease restore it from your "
                                  "latest backup, or contact Lumira support."),
               ui::Icon::Critical, ui::Buttons::Ok, VersionTitle());
    ShutDownAfterFailure();
}

void ReportLoadFailure(const QString& file, const db::Error& error) {
    // Nothing is logged here, because the caller logs before calling.
    ui::MsgBox(QStringLiteral("Lumira could not start with the file ") + file +
                   QStringLiteral(".\nError %1, %2\nPlease contact Lumira support.")
                       .arg(error.number)
                       .arg(error.text),
               ui::Icon::Critical, ui::Buttons::Ok, VersionTitle());
    ShutDownAfterFailure();
}

} // namespace lumira
