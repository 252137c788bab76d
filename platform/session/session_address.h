// A first look at the addresses SESSION_MANAGER lists, before libICE is
// asked to connect. libICE retries a refused connection with a second's
// sleep each time, so a stale or mistaken address would hold the program's
// start for seconds and fill standard error with the transport's own
// complaints; an address that plainly leads nowhere is not worth that.
#pragma once

#include <string_view>

namespace platform {

// False when no entry of the list ("transport/host:address", comma
// separated) can lead to a listener: every socket path is missing or
// refuses, every numeric or local TCP port refuses, or nothing parses. An
// entry this cannot judge (another host's name, another transport) counts
// as reachable, and libICE has the last word.
bool MayReachSessionManager(std::string_view networkIds);

} // namespace platform
