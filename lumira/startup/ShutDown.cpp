#include "ShutDown.h"

#include "Databases.h"
#include "Servers.h"
#include "db/Database.h"
#include "db/Recordset.h"
#include "helpers/AppState.h"
#include "helpers/ErrorLog.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QWidget>

namespace lumira {

namespace {

QList<QPointer<QWidget>>& loadedForms() {
    static QList<QPointer<QWidget>> forms;
    return forms;
}

std::function<void()>& processEnd() {
    static std::function<void()> end;
    return end;
}

std::function<bool(const QString&)>& commandStarter() {
    static std::function<bool(const QString&)> starter;
    return starter;
}

bool startDetached(const QString& commandLine) {
    // The command line is split into program and arguments; no shell sees it.
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty())
        return false;
    const QString program = parts.takeFirst();
    return QProcess::startDetached(program, parts);
}

} // namespace

void RegisterLoadedForm(QWidget* form) {
    loadedForms().removeAll(nullptr);
    if (form && !loadedForms().contains(form))
        loadedForms().append(form);
}

int LoadedFormCount() {
    loadedForms().removeAll(nullptr);
    return int(loadedForms().size());
}

void setProcessEnd(std::function<void()> end) {
    processEnd() = std::move(end);
}

void setCommandStarter(std::function<bool(const QString&)> starter) {
    commandStarter() = std::move(starter);
}

void ShutDown() {
    AppState& s = state();
    s.ShuttingDown = true;

    // Unload the windows, the most recently loaded first. Deletion waits for the event loop so
    // a window whose own handler called ShutDown is not destroyed under it.
    QList<QPointer<QWidget>>& forms = loadedForms();
    while (!forms.isEmpty()) {
        QPointer<QWidget> w = forms.takeLast();
        if (!w)
            continue;
        w->hide();
        w->deleteLater();
    }

    QCoreApplication::processEvents();
    ReleaseServers();

    SystemParameters().close();
    const bool reviewsOpen = ReviewsDb().isOpen();
    ReviewsDb().close();

    LogLine(s.AppTitle + QStringLiteral("ended ") + QString::number(LoadedFormCount()) +
            QLatin1Char(',') + QString::number(reviewsOpen && ReviewsDb().isOpen() ? 1 : 0));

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
        QCoreApplication::exit(0);
}

} // namespace lumira
