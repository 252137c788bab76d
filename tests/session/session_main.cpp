// The session tests' entry point: GoogleTest with a watchdog on each test.
#include <csignal>

#include <gtest/gtest.h>

#include "test_watchdog.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::UnitTest::GetInstance()->listeners().Append(new kelvaro::e2e::TestWatchdog(std::chrono::seconds(60)));
    return RUN_ALL_TESTS();
}
