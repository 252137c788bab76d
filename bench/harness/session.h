// One run of one program on its X server, watched from outside: start it,
// wait for its window, follow every visible change of the area where the
// greeting blinks, sample what the kernel counts for it, and close it the
// way a window manager would.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display_observer.h"
#include "tick_schedule.h"
#include "private_x_server.h"

namespace bench {

struct SessionOptions {
    std::string title = "Kelvaro";
    // Where the greeting appears, in window coordinates: Kelvaro's client area.
    Region region{6, 25, 63, 44};
    Nanoseconds period = 500 * kMillisecond;
    // How long to follow the ticks after the first greeting; zero only
    // measures the start and closes at once.
    Nanoseconds measure = 60 * kSecond;
    Nanoseconds startTimeout = 10 * kSecond;
    Nanoseconds closeTimeout = 5 * kSecond;
    std::string logPath = "/dev/null";
    // Where to write the time of every visible change, in ms after the
    // first, one a line; empty writes nothing.
    std::string changesPath;
    // Where to copy /proc/PID/smaps at the end of the window; empty copies nothing.
    std::string mappingsPath;
};

struct SessionResult {
    std::string failure;  // empty when the run went through
    bool ok() const { return failure.empty(); }

    double execToMappedMs = 0;
    double execToFirstGreetingMs = 0;

    // Measured runs only, over the window that starts half a period after
    // the first greeting and lasts `measure`, so no tick sits on its edge.
    bool measured = false;
    double seconds = 0;
    int ticks = 0;                 // ticks that were due in the window
    double cpuPerTickUs = 0;
    double startupCpuMs = 0;       // everything before the window, the first tick included
    double wakeupsPerSecond = 0;   // voluntary context switches
    double preemptionsPerSecond = 0;
    long long peakRssKiB = 0;
    long long pssKiB = 0;          // at the end of the window, after sync()
    long long privateDirtyKiB = 0;
    double serverCpuPerTickUs = 0; // what the X server spent, the harness's reads included
    TickSchedule schedule;

    std::optional<int> exitStatus; // after WM_DELETE_WINDOW
    double closeToExitMs = 0;
};

SessionResult RunSession(const std::vector<std::string>& argv, const kelvaro::xtest::PrivateXServer& server,
                         const SessionOptions& options);

} // namespace bench
