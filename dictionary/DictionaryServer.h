#pragma once

#include <QStringList>

namespace ipc {
class ServerHost;
}

namespace dict {

// Makes clsDictionary objects available to clients of host. Each object runs in a server
// process of its own (the client starts one per object), so one dictionary's loading never
// holds up another's lookups while every window stays on its process's GUI thread.
void registerClasses(ipc::ServerHost& host);

// Body of dictionary's main(): serves clsDictionary objects on the peer address of the command
// line until the last one is released. Without one, "--show DB TABLE INDEX ID KEYWORDS TEXT
// [caption] [keywords]" opens that table in a lookup window for a person to look at.
int run(const QStringList& arguments);

} // namespace dict
