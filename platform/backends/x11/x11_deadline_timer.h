// A wake-up at an absolute time on the monotonic clock, as a descriptor to
// poll beside the display's socket. A relative timeout would be wrong after
// a stop (SIGSTOP, a debugger): the kernel restarts the wait with the time
// that was left when the process stopped, so a deadline that passed during
// the stop would come that much late. An absolute one that has passed is
// due at once.
#pragma once

#include <chrono>
#include <optional>

namespace platform::x11 {

class DeadlineTimer {
public:
    // Null when the system gives no timer (out of descriptors).
    static std::optional<DeadlineTimer> Create();
    DeadlineTimer(DeadlineTimer&& other) noexcept;
    DeadlineTimer& operator=(DeadlineTimer&& other) noexcept;
    DeadlineTimer(const DeadlineTimer&) = delete;
    ~DeadlineTimer();

    // Readable from `at` on (at once if it has passed), until armed again.
    // Arming it again for the time it already waits for costs nothing.
    void arm(std::chrono::steady_clock::time_point at);
    void disarm();
    // Notes that the descriptor was seen readable. Its expiry is not read:
    // the next arm or disarm sets the timer again, which clears it, so the
    // wait that follows a tick costs one call, not two.
    void fired();

    int fd() const { return fd_; }

private:
    explicit DeadlineTimer(int fd) : fd_(fd) {}
    int fd_;
    // What the kernel's timer is set to: a time not yet reached, or nothing
    // (disarmed, or fired and left readable when `expired_`).
    std::optional<std::chrono::steady_clock::time_point> armed_;
    bool expired_ = false;
};

} // namespace platform::x11
