// Converts X server timestamps (32-bit milliseconds, wrapping every 49 days)
// into the backend's monotonic Instants.
#pragma once

#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

#include "platform/backends/backend.h"

namespace platform::x11 {

class ServerClock {
public:
    // The Instant at which the server stamped an event `timestamp`, given
    // that it is being handled at `now`. An event is always handled after it
    // happened, so the smallest gap seen between the two clocks is the best
    // estimate of their offset; results never lie after `now` and never run
    // backwards.
    Instant toInstant(xcb_timestamp_t timestamp, Instant now);

private:
    std::int64_t extend(xcb_timestamp_t timestamp);

    std::optional<xcb_timestamp_t> last_;
    std::int64_t wraps_ = 0;
    std::optional<Instant> offset_;
    Instant lastResult_{};
};

} // namespace platform::x11
