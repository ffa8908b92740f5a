#include "startup/ProgramEntry.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumira"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumira"));
    QApplication::setQuitOnLastWindowClosed(false);
    return lumira::RunLumira(QApplication::applicationDirPath());
}
