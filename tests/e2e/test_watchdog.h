// Ends the whole test run when one test takes far longer than any should:
// a hung program or a wait without an end would otherwise block CI until
// its own timeout, with no word on which test hung. The children die with
// the test process.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace kelvaro::e2e {

class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    explicit TestWatchdog(std::chrono::seconds limit);
    ~TestWatchdog() override;

    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;

private:
    void watch();

    const std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string running_;  // empty between tests
    std::chrono::steady_clock::time_point deadline_{};
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kelvaro::e2e
