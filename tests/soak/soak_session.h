// A headless desktop for a long run: the backend with its virtual clock and
// a virtual time limit, and a real-time watchdog far longer than a unit
// test's, since a soak does a million ticks of real work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/core/desktop.h"
#include "platform/backends/headless/headless_backend.h"

namespace soak {

using platform::Instant;

class SoakSession {
public:
    SoakSession(Instant timeLimit, std::chrono::seconds realTimeLimit);
    ~SoakSession();

    platform::HeadlessBackend& backend() { return *backend_; }
    platform::Desktop& desktop() { return *desktop_; }

    // Runs the program's process entry, as main would.
    int runProgram();

private:
    // Ends the process if the run is still going after the real-time limit.
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::thread watchdog_;

    platform::HeadlessBackend* backend_;
    std::unique_ptr<platform::Desktop> desktop_;
};

} // namespace soak
