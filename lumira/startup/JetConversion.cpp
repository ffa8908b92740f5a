#include "JetConversion.h"

#include "ShutDown.h"
#include "db/Database.h"
#include "db/LockFile.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/LoadProgress.h"
#include "helpers/frmProgress.h"
#include "store/JetImport.h"
#include "ui/MsgBox.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace lumira {

namespace {

// Converts one file; false with *why set. The original is only read, then renamed.
bool convertOne(const QString& path, QString* why) {
    const QString work = path + QStringLiteral(".converting");
    if (!ConvertJetFile(path, work, why))
        return false;
    // The original keeps its bytes under another name; only then does the new file take its
    // place. Should that fail, the original goes back.
    const QString keep = JetKeepPath(path);
    if (!QFile::rename(path, keep)) {
        QFile::remove(work);
        *why = QStringLiteral("Cannot rename %1 to %2.").arg(path, keep);
        return false;
    }
    db::Error sideError;
    if (!db::clearSideFiles(path, &sideError) || !QFile::rename(work, path)) {
        QFile::remove(work);
        QFile::rename(keep, path);
        *why = sideError.isSet() ? sideError.text
                                 : QStringLiteral("Cannot put the converted file in place.");
        return false;
    }
    LogLine(
        QStringLiteral("Converted %1 from the Access format; the original is %2").arg(path, keep));
    return true;
}

} // namespace

bool ConvertJetFile(const QString& jetPath, const QString& work, QString* why) {
    // A conversion that was interrupted left its partial file.
    if (QFileInfo::exists(work) && !QFile::remove(work)) {
        *why = QStringLiteral("Cannot remove the unfinished %1.").arg(work);
        return false;
    }
    frmProgress window;
    window.setWindowTitle(QStringLiteral("Lumira"));
    window.lblTask->setText(QStringLiteral("Converting %1...").arg(QFileInfo(jetPath).fileName()));
    window.cmdCancel->hide();
    window.show();
    QApplication::processEvents();
    JetImport import;
    const bool ok = import.convert(jetPath, work, [&window](int done, int total) {
        window.SetTask(done, total);
        AdvanceLoadProgress();
        QApplication::processEvents();
    });
    window.hide();
    // Nobody opens the work file again before it is renamed: its lock file goes now.
    QFile::remove(db::LockFile::pathFor(work));
    if (!ok)
        *why = import.error();
    return ok;
}

QString JetKeepPath(const QString& path) {
    QString keep = path + QStringLiteral(".jet");
    for (int n = 2; QFileInfo::exists(keep); ++n)
        keep = path + QStringLiteral(".%1.jet").arg(n);
    return keep;
}

bool ConvertJetDatabases(const QString& reviewsPath, const QString& notesPath) {
    QStringList found;
    // Peeking at a file's header closes a descriptor of it, which would drop the SQLite locks
    // of any connection this process has to it; a file in use is ours anyway.
    for (const QString& path : {reviewsPath, notesPath})
        if (QFileInfo(path).isFile() && !db::LockFile::inUse(path) && IsJetFile(path))
            found << path;
    if (found.isEmpty())
        return true;

    QString prompt;
    for (const QString& path : std::as_const(found))
        prompt += QStringLiteral("\nThe database %1 is kept in the Access (Jet) format.\n"
                                 "Lumira will convert it into its own format and keep the "
                                 "original, unchanged, as %2.\n")
                      .arg(path, JetKeepPath(path));
    prompt += QStringLiteral("\nThis may take a few minutes.");
    if (ui::MsgBox(prompt, ui::Icon::Information, ui::Buttons::OkCancel,
                   QStringLiteral("Lumira")) != ui::Answer::Ok) {
        ShutDown();
        return false;
    }
    if (state().ShuttingDown)
        return false;

    for (const QString& path : std::as_const(found)) {
        QString why;
        if (convertOne(path, &why))
            continue;
        LogLine(QStringLiteral("frmLoad.ConvertJetDatabases: %1: %2").arg(path, why));
        ui::MsgBox(QStringLiteral("Lumira could not convert the database %1.\n%2\n\nThe original "
                                  "file has not been changed.\nFor further assistance, contact "
                                  "Lumira support.")
                       .arg(path, why),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Lumira"));
        ShutDownAfterFailure();
        return false;
    }
    return true;
}

} // namespace lumira
