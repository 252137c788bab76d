#include "soak_session.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process/process_entry.h"

namespace soak {

SoakSession::SoakSession(Instant timeLimit, std::chrono::seconds realTimeLimit)
    : watchdog_([this, realTimeLimit] {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, realTimeLimit, [this] { return finished_; })) {
            std::fprintf(stderr, "soak: still running after %lld s of real time; a loop did not end\n",
                         static_cast<long long>(realTimeLimit.count()));
            std::_Exit(3);
        }
    })
{
    auto backend = std::make_unique<platform::HeadlessBackend>();
    backend_ = backend.get();
    backend_->setTimeLimit(timeLimit);
    desktop_ = std::make_unique<platform::Desktop>(std::move(backend));
}

SoakSession::~SoakSession()
{
    desktop_.reset();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    watchdog_.join();
}

int SoakSession::runProgram()
{
    char name[] = "kelvaro";
    char* argv[] = {name, nullptr};
    return platform::ProcessMain(1, argv);
}

} // namespace soak
