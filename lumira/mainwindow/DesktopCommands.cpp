/*
 * Starts desktop helper programs for the Help menu through a replaceable starter, so tests can
 * intercept the launch. OpenUserManual hands the manual's path to xdg-open, and SendEmailToSupport
 * builds an xdg-email argument list. Both report failure in a message box and return false.
 */
#include "DesktopCommands.h"

#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"

#include "ui/MsgBox.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace lumira {

namespace {

ProgramStarter& starter() {
    static ProgramStarter s;
    return s;
}

bool start(const QString& program, const QStringList& args, QString* error) {
    // An installed starter takes over completely, including the check that the program exists.
    if (starter())
        return starter()(program, args, error);
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        *error = program + QStringLiteral(" was not found");
        return false;
    }
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    // The process is started detached, so the viewer or composer outlives this call and the
    // QProcess object.
    if (!p.startDetached()) {
        *error = p.errorString();
        return false;
    }
    return true;
}

const QString kHelpTitle = QStringLiteral("Lumira Help");

QString manualAdvice() {
    return QStringLiteral("Please open the manual from the program folder, via") +
           QLatin1Char('\n') + QDir::toNativeSeparators(ManualPath());
}

} // namespace

QString ManualPath() {
    // Only the major and minor version go into the file name, so every patch release looks for the
    // same manual.
    return QDir(state().ProgramDir)
        .filePath(QStringLiteral("Lumira %1.%2 User Manual.html")
                      .arg(LUMIRA_VERSION_MAJOR)
                      .arg(LUMIRA_VERSION_MINOR));
}

void setProgramStarter(ProgramStarter s) {
    starter() = std::move(s);
}

bool OpenUserManual(QWidget* parent) {
    const QString path = ManualPath();
    QString error;
    // This is checked apart from the launch so that a missing viewer gets its own message; this
    // case is not logged.
    if (!starter() && QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
        ui::MsgBox(QStringLiteral("Could not locate a document viewer on this computer.") +
                       QStringLiteral("\n\n") + manualAdvice(),
                   ui::Icon::Critical, ui::Buttons::Ok, kHelpTitle, parent);
        return false;
    }
    // A path that is not a regular file skips the launch, so the log line then carries no error
    // text.
    if (!QFileInfo(path).isFile() || !start(QStringLiteral("xdg-open"), {path}, &error)) {
        LogLine(QStringLiteral("frmMain.mnuManual: ") + path + QStringLiteral(" ") + error);
        ui::MsgBox(QStringLiteral("Could not open the manual automatically.") +
                       QStringLiteral("\n\n") + manualAdvice(),
                   ui::Icon::Critical, ui::Buttons::Ok, kHelpTitle, parent);
        return false;
    }
    return true;
}

bool SendEmailToSupport(QWidget* parent) {
    QStringList args{QStringLiteral("--utf8"), QStringLiteral("--subject"),
                     QStringLiteral("Lumira Support")};
    // Without a log there is nothing to attach; the message still goes.
    const QString log = LogFilePath();
    if (!log.isEmpty() && QFileInfo(log).isFile())
        args << QStringLiteral("--attach") << log;
    // The address goes last, after all the options.
    args << QString::fromLatin1(kSupportEmail);
    QString error;
    if (!start(QStringLiteral("xdg-email"), args, &error)) {
        ui::MsgBox(QStringLiteral("Error 1, ") + error + QLatin1Char('\n') +
                       QStringLiteral("Could not send mail."),
                   ui::Icon::Warning, ui::Buttons::Ok, QStringLiteral("Send EMail To Lumira"),
                   parent);
        return false;
    }
    return true;
}

} // namespace lumira
