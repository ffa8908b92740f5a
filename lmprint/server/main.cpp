#include "LMPrintServer.h"
#include "ipc/ServerHost.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[]) {
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("lmprint"));
        // The folder it was started from (a link's folder, not its target's): the data folder
        // is worked out from it as the main program works it out.
        const QString programDir = QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath();
        code = lmprint::run(programDir, QApplication::arguments());
    }
    ipc::endServerProcess(code);
}
