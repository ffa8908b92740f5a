#pragma once

#include <QStringList>

namespace ipc {
class ServerHost;
}

namespace lmprint {

// Makes clsLMPrint objects available to clients of host.
void registerClasses(ipc::ServerHost& host);

// Body of lmprint's main(): with a peer address on the command line serves clsLMPrint objects;
// without one shows the print selection dialog until it is closed. programDir is the folder the
// program was started from.
int run(const QString& programDir, const QStringList& arguments);

} // namespace lmprint
