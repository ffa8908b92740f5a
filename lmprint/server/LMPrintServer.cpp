/*
 * Entry point of lmprint. With a peer address it serves clsLMPrint objects to clients; without one
 * it shows the print selection dialog. Either way, the shared state is cleared before it returns.
 */
#include "LMPrintServer.h"

#include "clsLMPrint.h"
#include "clsLMPrintCallback.h"
#include "clslmprint_adaptor.h"
#include "clslmprintcallback_adaptor.h"
#include "frmPrinting.h"
#include "modLMPrint.h"

#include "ipc/ServerHost.h"

#include <QApplication>

namespace lmprint {

void registerClasses(ipc::ServerHost& host) {
    host.registerClass(QStringLiteral("clsLMPrint"), [] {
        auto* object = new clsLMPrint;
        new ClsLMPrintAdaptor(object);
        return object;
    });
}

int run(const QString& programDir, const QStringList& arguments) {
    state().programDir = programDir;
    new ClsLMPrintCallbackAdaptor(&Callback());
    int code = 0;
    const QString address = ipc::peerAddress(arguments);
    if (address.isEmpty()) {
        // Started by hand: the dialog at once, and the program ends with it.
        frmPrinting* form = clsLMPrint::form();
        form->ShowPrintForm(QString());
        // A negative dialog result gives exit code 1.
        code = form->exec() >= 0 ? 0 : 1;
        delete form;
    } else {
        ipc::ServerHost host;
        registerClasses(host);
        code = ipc::runServer(host, address);
    }
    // Runs in both modes once the dialog or server has finished, freeing the callback, report and
    // database connection.
    delete state().callback;
    state().callback = nullptr;
    state().report.reset();
    state().database.close();
    return code;
}

} // namespace lmprint
