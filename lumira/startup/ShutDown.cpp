#include "ShutDown.h"

#include "Databases.h"
#include "Servers.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"
#include "helpers/LoadedForms.h"
#include "helpers/ReviewsDb.h"
#include "sys/CommandLineText.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace lumira {

namespace {

std::function<void()>& processEnd() {
    static std::function<void()> end;
    return end;
}

std::function<bool(const QString&)>& commandStarter() {
    static std::function<bool(const QString&)> starter;
    return starter;
}

bool startDetached(const QString& commandLine) {
    // The command line is split into program and arguments; no shell sees it. An empty quoted
    // argument (the compress command's backup folder) stays an argument.
    QStringList parts = sys::SplitCommandLine(commandLine);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return QProcess::startDetached(program, parts);
}

QList<db::Database*> openDatabases() {
    QList<db::Database*> open;
    for (db::Database* d : WorkspaceDatabases())
        if (d->isOpen())
            open << d;
    return open;
}

} // namespace

void setProcessEnd(std::function<void()> end) {
    processEnd() = std::move(end);
}

void setCommandStarter(std::function<bool(const QString&)> starter) {
    commandStarter() = std::move(starter);
}

void ShutDown() {
    AppState& s = state();
    if (s.ShuttingDown)
        return;
    s.ShuttingDown = true;

    // Unload the windows, the most recently loaded first, each through its own close handler
    // (where a window saves what it holds) while the databases are still open. A window that
    // refuses stays loaded and is counted below. Deletion waits for the event loop, so a window
    // whose own handler asked for the end is not destroyed under it.
    const QList<QWidget*> forms = LoadedForms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        QPointer<QWidget> w(*it);
        if (w && w->close() && w) {
            UnregisterLoadedForm(w);
            w->deleteLater();
        }
    }

    QCoreApplication::processEvents();
    ReleaseServers();

    SystemParameters().close();
    ReviewsDb().close();

    QList<db::Database*> open = openDatabases();
    LogLine(s.AppTitle + QStringLiteral("ended ") + QString::number(LoadedFormCount()) +
            QLatin1Char(',') + QString::number(open.size()));

    // Whatever is still open, last first; closing a database closes its recordsets, last first.
    while (!open.isEmpty())
        open.takeLast()->close();
    StampCheckedDatabases();

    QCoreApplication::processEvents();

    if (!s.ShutdownCommand.isEmpty()) {
        const auto& starter = commandStarter();
        const bool started =
            starter ? starter(s.ShutdownCommand) : startDetached(s.ShutdownCommand);
        if (!started)
            LogLine(QStringLiteral("ShutDown: could not start ") + s.ShutdownCommand);
    }

    if (processEnd())
        processEnd()();
    else
        QCoreApplication::exit(s.ExitCode);
}

void ShutDownAfterFailure() {
    if (!state().ShuttingDown)
        state().ExitCode = 1;
    ShutDown();
}

} // namespace lumira
