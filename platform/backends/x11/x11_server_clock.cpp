#include "platform/backends/x11/x11_server_clock.h"

#include <algorithm>
#include <chrono>

namespace platform::x11 {

std::int64_t ServerClock::extend(xcb_timestamp_t timestamp)
{
    if (!last_) {
        last_ = timestamp;
        return timestamp;
    }
    // Distances are taken modulo 2^32: less than half the range forward is a
    // newer stamp (across a wrap if it is numerically smaller), anything else
    // is a late event from before the newest one seen.
    constexpr std::uint32_t kHalfRange = 0x80000000u;
    const std::uint32_t forward = timestamp - *last_;
    if (forward < kHalfRange) {
        if (timestamp < *last_)
            ++wraps_;
        last_ = timestamp;
        return (wraps_ << 32) + timestamp;
    }
    const std::int64_t epoch = timestamp > *last_ ? wraps_ - 1 : wraps_;
    return (epoch << 32) + timestamp;
}

Instant ServerClock::toInstant(xcb_timestamp_t timestamp, Instant now)
{
    const Instant server = std::chrono::milliseconds(extend(timestamp));
    const Instant offset = now - server;
    if (!offset_ || offset < *offset_)
        offset_ = offset;
    Instant result = std::min(server + *offset_, now);
    result = std::max(result, lastResult_);
    lastResult_ = result;
    return result;
}

} // namespace platform::x11
