#pragma once

#include <QStringList>

namespace ipc {
class ServerHost;
}

namespace lmhelp {

// Makes clsLMHelp objects available to clients of host.
void registerClasses(ipc::ServerHost& host);

// Body of lmhelp's main(): with a peer address on the command line serves clsLMHelp objects until
// the last one is released; without one shows the first tips page so a person can look at it.
int run(const QStringList& arguments);

} // namespace lmhelp
