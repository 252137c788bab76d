#include "test_watchdog.h"

#include <cstdio>
#include <cstdlib>

namespace kelvaro::e2e {

TestWatchdog::TestWatchdog(std::chrono::seconds limit)
    : limit_(limit)
    , thread_([this] { watch(); })
{
}

TestWatchdog::~TestWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TestWatchdog::OnTestStart(const ::testing::TestInfo& test)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = std::string(test.test_suite_name()) + "." + test.name();
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_all();
}

void TestWatchdog::OnTestEnd(const ::testing::TestInfo&)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        running_.clear();
    }
    changed_.notify_all();
}

void TestWatchdog::watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (running_.empty()) {
            changed_.wait(lock);
            continue;
        }
        if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout && !running_.empty() &&
            std::chrono::steady_clock::now() >= deadline_) {
            std::fprintf(stderr, "watchdog: %s still running after %lld s; giving up on the run\n",
                         running_.c_str(), static_cast<long long>(limit_.count()));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }
}

} // namespace kelvaro::e2e
