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

// A window manager announces itself before it handles its first window; a
// test that starts right away would wait on a manager still loading its
// theme. This maps a probe window and waits until the manager takes it.
void WaitForWindowManager(xcb_connection_t* connection)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
    const char stateName[] = "WM_STATE";
    xcb_intern_atom_reply_t* wmState =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof stateName - 1, stateName), nullptr);
    xcb_get_property_reply_t* check = atom ? xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr) : nullptr;
    const bool announced = check && xcb_get_property_value_length(check) == 4;
    std::free(check);
    std::free(atom);
    if (announced && wmState) {
        const xcb_window_t probe = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, probe);
        for (int tries = 0; tries < 300; ++tries) {
            xcb_get_property_reply_t* state = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, probe, wmState->atom, wmState->atom, 0, 2), nullptr);
            const bool managed = state && xcb_get_property_value_length(state) > 0;
            std::free(state);
            if (managed)
                break;
            usleep(50 * 1000);
        }
        xcb_destroy_window(connection, probe);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
    std::free(wmState);
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    std::signal(SIGALRM, OnAlarm);
    testing::UnitTest::GetInstance()->listeners().Append(new Watchdog);
    // An X server resets when its last client leaves, and refuses
    // connections while it does; one connection held for the whole run
    // keeps each test's fresh connections from landing in a reset.
    xcb_connection_t* anchor = std::getenv("DISPLAY") ? xcb_connect(nullptr, nullptr) : nullptr;
    if (anchor && xcb_connection_has_error(anchor)) {
        xcb_disconnect(anchor);
        anchor = nullptr;
    }
    if (anchor)
        WaitForWindowManager(anchor);
    const int status = RUN_ALL_TESTS();
    if (anchor)
        xcb_disconnect(anchor);
    return status;
}
