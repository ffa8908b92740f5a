#include "startup/ProgramEntry.h"
#include "sys/LocalTimeZone.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumira"));
    // No display name: the platform would append it to every caption ("... — Lumira").
    QApplication::setQuitOnLastWindowClosed(false);
    return lumira::RunLumira(QApplication::applicationDirPath());
}
