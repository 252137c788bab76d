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
    void arm(std::chrono::steady_clock::time_point at);
    void disarm();
    // Takes the expiry, so the descriptor is quiet again.
    void acknowledge();

    int fd() const { return fd_; }

private:
    explicit DeadlineTimer(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace platform::x11
