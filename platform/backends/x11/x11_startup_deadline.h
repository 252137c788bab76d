// A bound on how long start-up waits for the display. Connecting reads the
// server's setup reply, and the first requests wait for theirs, and XCB takes
// no time-out for either: a server (or anything else listening where the
// display should be) that accepts the connection and never answers would
// hold the process for ever, with nothing on screen. While one of these
// lives, a timer ends the process once `limit` has passed, with one line
// naming the display and status 1.
#pragma once

#include <chrono>
#include <csignal>
#include <ctime>
#include <string>

namespace platform::x11 {

class StartupDeadline {
public:
    StartupDeadline(const std::string& displayName, std::chrono::seconds limit);
    ~StartupDeadline();
    StartupDeadline(const StartupDeadline&) = delete;
    StartupDeadline& operator=(const StartupDeadline&) = delete;

private:
    // Made before the timer is armed: the handler only writes it out.
    std::string message_;
    timer_t timer_{};
    bool armed_ = false;
    struct sigaction previous_{};
};

} // namespace platform::x11
