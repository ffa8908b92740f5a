#include "startup/ProgramEntry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumira"));
    // No display name: the platform would append it to every caption ("... — Lumira").
    QApplication::setQuitOnLastWindowClosed(false);
    return lumira::RunLumira(QApplication::applicationDirPath());
}
