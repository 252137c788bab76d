// A headless desktop for one test: the backend with its virtual clock, a
// virtual time limit, and a real-time watchdog, so a loop that never ends
// fails the test instead of blocking the run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/desktop.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/scaling/scaling_backend.h"

namespace testing_support {

using platform::Instant;

constexpr Instant ms(long long n) { return std::chrono::milliseconds(n); }

// Ends the process with a message if the test is still running after `limit`
// of real time.
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(20));
    ~Watchdog();

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread thread_;
};

// The desktop runs over the scaling backend, as the process's own does; the
// headless display below it has `scale` times the pixels of a 1024 x 768
// screen (1536 x 1152 at 1.5) and reports `scale` as the desktop's, so what
// backend() shows and takes is in physical pixels.
class HeadlessSession {
public:
    explicit HeadlessSession(Instant timeLimit = ms(600'000), platform::ScaleFactor scale = 1);
    // The display shows these monitors, in its own (physical) coordinates.
    explicit HeadlessSession(platform::MonitorList monitors, platform::ScaleFactor scale = 1,
                             Instant timeLimit = ms(600'000));
    ~HeadlessSession();

    platform::HeadlessBackend& backend() { return *backend_; }
    platform::ScalingBackend& scaling() { return *scaling_; }
    platform::Desktop& desktop() { return *desktop_; }

    // Runs the program's process entry with these arguments, as main would.
    int runProgram(const std::vector<std::string>& args = {});
    // Runs the thread's message loop until the virtual clock reaches `end`.
    void runUntil(Instant end);

private:
    Watchdog watchdog_;
    platform::HeadlessBackend* backend_;
    platform::ScalingBackend* scaling_;
    std::unique_ptr<platform::Desktop> desktop_;
};

// The main window's surface: the first one the program creates.
constexpr platform::SurfaceId kMainSurface = 1;

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();

private:
    std::string name_;
    std::string old_;
    bool hadOld_;
};

} // namespace testing_support
