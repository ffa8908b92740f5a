#pragma once

// What a server process and the program that starts it agree on, besides the interfaces.
namespace ipc {

// Option that carries the peer address to a server process; without it a server may run alone.
inline constexpr char PeerOption[] = "--peer";
// Line a server writes on its standard output once it accepts connections.
inline constexpr char ReadyLine[] = "READY";
// Object on every connection to a server that creates and releases that server's objects.
inline constexpr char HostPath[] = "/ServerHost";
inline constexpr char HostInterface[] = "Lumira.ServerHost";

} // namespace ipc
