// The order of requests and events on one connection. An event carries the
// sequence number of the last request the server had handled when it made
// the event, so it tells whether a request was handled after it: a read
// handled after a change's notice already saw the change.
#pragma once

#include <cstdint>

namespace platform::x11 {

// True when the event with `sequence` was made before the server handled
// the request numbered `request`. Sequence numbers wrap; the difference
// says which came first.
inline bool GeneratedBefore(std::uint32_t sequence, std::uint32_t request)
{
    return static_cast<std::int32_t>(sequence - request) < 0;
}

} // namespace platform::x11
