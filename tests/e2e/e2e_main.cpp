// The end-to-end tests' entry point: GoogleTest with a watchdog on each test.
#include <csignal>

#include <gtest/gtest.h>

#include "test_watchdog.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A program that dies while the test writes to it must not take the test along.
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::TestEventListeners& listeners = ::testing::UnitTest::GetInstance()->listeners();
    listeners.Append(new kelvaro::e2e::TestWatchdog(std::chrono::seconds(60)));
    return RUN_ALL_TESTS();
}
