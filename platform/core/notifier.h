// An event source beside the display: a connection of the platform's own
// (an accessibility bus, a session manager) whose descriptor the thread's one
// wait watches. The desktop asks each notifier what to watch before it
// sleeps and calls it back on the UI thread when its descriptor is ready or
// its deadline has come, so a source needs no thread and never polls.
#pragma once

#include <optional>

#include "platform/backends/backend.h"

namespace platform {

class Notifier {
public:
    virtual ~Notifier() = default;

    // The descriptor to watch now, and for what (POLLIN, POLLOUT); a negative
    // descriptor watches nothing, for a source that only has a deadline.
    virtual int descriptor() const = 0;
    virtual short events() const { return POLLIN; }
    // When the source wants to run even if its descriptor stays quiet (a
    // protocol's time-out); none by default.
    virtual std::optional<Instant> deadline() const { return std::nullopt; }
    // The descriptor is ready (`revents` as poll gave it), or the deadline
    // has come (`revents` 0). It may add or remove notifiers, itself too.
    virtual void ready(short revents) = 0;
};

} // namespace platform
