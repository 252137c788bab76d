// A program the harness starts and later reaps: spawned with its own
// DISPLAY, its output kept in a log file, its end observable through a
// pidfd so a crash wakes the same poll() that watches the display.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "monotonic_clock.h"

namespace bench {

class ChildProcess {
public:
    // Starts `argv` with DISPLAY set to `display`; stdout and stderr go to
    // `logPath`. Throws std::runtime_error when it cannot start.
    ChildProcess(const std::vector<std::string>& argv, const std::string& display, const std::string& logPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Becomes readable when the process ends.
    int exitFd() const { return pidfd_; }
    // The moment just before the spawn: what "time from exec" counts from.
    Nanoseconds startedAt() const { return startedAt_; }

    // Waits up to `timeout` for the end. The exit status, or 128 + signal
    // for a process a signal ended; nothing if it is still running.
    std::optional<int> waitForExit(Nanoseconds timeout);
    bool exited() const { return status_.has_value(); }

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    Nanoseconds startedAt_ = 0;
    std::optional<int> status_;
};

} // namespace bench
