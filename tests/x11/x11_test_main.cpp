// Runs the X11 backend tests with a watchdog: a test that hangs (a wait that
// never wakes, a lost connection that blocks) fails the run instead of
// stalling it.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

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
    // An X server started without -noreset resets when its last client
    // leaves, and refuses connections while it does; one connection held
    // for the whole run keeps each test's fresh connections from landing in
    // a reset. (kelvaro-xsession's servers do not reset, and wait for their
    // window manager before the tests start.)
    xcb_connection_t* anchor = std::getenv("DISPLAY") ? xcb_connect(nullptr, nullptr) : nullptr;
    if (anchor && xcb_connection_has_error(anchor)) {
        xcb_disconnect(anchor);
        anchor = nullptr;
    }
    const int status = RUN_ALL_TESTS();
    if (anchor)
        xcb_disconnect(anchor);
    return status;
}
