/*
 * Creates the application, names it lmhelp and passes the arguments to lmhelp::run.
 */
#include "LMHelpServer.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("lmhelp"));
    return lmhelp::run(QApplication::arguments());
}
