/*
 * Starts lmhelp in one of two ways, chosen by whether the arguments carry a peer address: as a
 * standalone tips window, or as a host that serves clsLMHelp objects to clients.
 */
#include "LMHelpServer.h"

#include "clsLMHelp.h"
#include "clslmhelp_adaptor.h"
#include "frmHelp.h"
#include "ipc/ServerHost.h"

#include <QApplication>

namespace lmhelp {

void registerClasses(ipc::ServerHost& host) {
    // Each client request builds a new clsLMHelp, attaches its adaptor to it and returns only the
    // object.
    host.registerClass(QStringLiteral("clsLMHelp"), [] {
        auto* object = new clsLMHelp;
        new ClsLMHelpAdaptor(object);
        return object;
    });
}

int run(const QStringList& arguments) {
    const QString address = ipc::peerAddress(arguments);
    if (address.isEmpty()) {
        clsLMHelp tips;
        double x = -1;
        double y = -1;
        tips.Show(0, x, y);
        // The connection is queued, so the quit waits until the handler that dismissed the window
        // has returned.
        QObject::connect(tips.form(), &frmHelp::dismissed, qApp, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        return QApplication::exec();
    }
    ipc::ServerHost host;
    registerClasses(host);
    return ipc::runServer(host, address);
}

} // namespace lmhelp
