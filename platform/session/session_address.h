// A first look at the addresses SESSION_MANAGER lists, before libICE is
// asked to connect. libICE retries a refused connection with a second's
// sleep each time, so a stale or mistaken address would hold the program's
// start for seconds and fill standard error with the transport's own
// complaints. The look connects to nothing (a manager logs every
// connection that never speaks): it reads which sockets this machine has
// listening.
#pragma once

#include <string_view>

namespace platform {

// The sockets listening on this machine, as the kernel lists them.
struct ListeningSockets {
    std::string_view unixSockets;  // /proc/net/unix
    std::string_view tcp;          // /proc/net/tcp
    std::string_view tcp6;         // /proc/net/tcp6
};

// False when no entry of the list ("transport/host:address", comma
// separated) can lead to a listener: every socket path or abstract name and
// every port on this machine has nothing listening, a socket path is
// another machine's, or nothing parses. An
// entry this cannot judge (another host, another transport, a table it
// cannot read) counts as reachable, and libICE has the last word.
bool MayReachSessionManager(std::string_view networkIds, const ListeningSockets& listening);
// The same against the kernel's tables now.
bool MayReachSessionManager(std::string_view networkIds);

} // namespace platform
