/*
 * Pins the local time zone, runs the dictionary server inside a Qt application, then ends the
 * process with its exit code.
 */
#include "DictionaryServer.h"
#include "ipc/ServerHost.h"
#include "sys/LocalTimeZone.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    sys::PinLocalTimeZone();
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("dictionary"));
        code = dict::run(QApplication::arguments());
    }
    ipc::endServerProcess(code);
}
