/*
 * Entry point. The local time zone is pinned before QApplication is constructed, then the device
 * media and the settings are built and the window's load is run. The process exits with 1 when
 * load refuses to continue. Otherwise the finished signal sets the exit code to 0 on success or 2
 * on failure.
 */
#include "core/CommandLine.h"
#include "core/Media.h"
#include "frmDbwarden.h"
#include "sys/LocalTimeZone.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dbwarden"));
    // Where the kernel's device flags are read; tests give a tree of their own.
    dbwarden::SystemMedia media(qEnvironmentVariable("LUMIRA_SYSFS", QStringLiteral("/sys")));
    dbwarden::Warden::Settings settings;
    settings.programFolder = QCoreApplication::applicationDirPath();
    frmDbwarden window(&media, settings);
    // Every argument after the program name is joined into the single command tail that load
    // parses.
    if (!window.load(
            dbwarden::CommandLine::tailFromArguments(QCoreApplication::arguments().mid(1))))
        return 1;
    QObject::connect(&window, &frmDbwarden::finished, &app,
                     [&] { QCoreApplication::exit(window.workSucceeded() ? 0 : 2); });
    window.show();
    return app.exec();
}
