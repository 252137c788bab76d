// Runs the X11 backend tests with a watchdog: a test that hangs (a wait that
// never wakes, a lost connection that blocks) fails the run instead of
// stalling it.
#include <csignal>
#include <cstring>

#include <unistd.h>

#include <gtest/gtest.h>

namespace {

constexpr unsigned kSecondsPerTest = 20;
char g_runningTest[512] = "(none)";

void OnAlarm(int)
{
    static const char prefix[] = "\nwatchdog: test hung: ";
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, prefix, sizeof prefix - 1);
    ignored = write(STDERR_FILENO, g_runningTest, std::strlen(g_runningTest));
    ignored = write(STDERR_FILENO, "\n", 1);
    _exit(3);
}

class Watchdog : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo& test) override
    {
        std::snprintf(g_runningTest, sizeof g_runningTest, "%s.%s", test.test_suite_name(), test.name());
        alarm(kSecondsPerTest);
    }
    void OnTestEnd(const testing::TestInfo&) override { alarm(0); }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::signal(SIGALRM, OnAlarm);
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    return RUN_ALL_TESTS();
}
