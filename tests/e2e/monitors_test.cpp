// Two monitors, the primary on the right (RandR 1.5 monitors, as xrandr
// --setmonitor makes them): the window created at (25, 25) opens on the
// primary, maximises to that monitor alone, and when the screen shrinks
// (xrandr --fb, a laptop leaving its dock) it refits to what is left,
// whether the platform sized it (no manager, twm) or the manager did.
#include "desktop_case.h"

#include "platform/api/rect.h"

namespace kelvaro::e2e {
namespace {

constexpr RECT kLeft{0, 0, 1024, 768};
constexpr RECT kPrimary{1024, 0, 2048, 768};
constexpr RECT kShrunk{0, 0, 640, 480};

class MonitorsTest : public DesktopTest<> {
protected:
    void SetUp() override
    {
        PrivateXServer::Options options;
        options.manager = desktop();
        options.width = kPrimary.right;
        options.height = kPrimary.bottom;
        startDisplay(options);
        if (!server())
            return;
        // The screen's own output becomes the monitor on the right, the
        // primary one: xrandr marks no monitor primary, and where the server
        // marks none the first it lists is. The left one has no output.
        xrandr({"--setmonitor", "Right", "1024/270x768/200+1024+0", "screen"});
        xrandr({"--setmonitor", "Left", "1024/270x768/200+0+0", "none"});
    }

    // Runs xrandr on the test's display. Some changes are only partly
    // possible on Xvfb (the shrink turns its one output off, as it will
    // not fit), and xrandr says so and fails: what counts is the screen.
    void xrandr(std::vector<std::string> arguments, bool mustSucceed = true)
    {
        const std::string program = FindProgram("xrandr");
        ASSERT_FALSE(program.empty()) << "xrandr is not installed (scripts/deps.sh test installs x11-xserver-utils)";
        ChildProcess::Options options;
        options.argv = {program};
        options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
        options.environment = {{"DISPLAY", server()->display()}};
        options.discardStdout = true;
        std::string error;
        std::optional<ChildProcess> run = ChildProcess::Spawn(options, error);
        ASSERT_TRUE(run) << error;
        const std::optional<ExitStatus> status = run->waitForExit(Deadline(kPatience));
        ASSERT_TRUE(status) << "xrandr did not finish";
        if (mustSucceed) {
            ASSERT_TRUE(status->exited && status->code == 0) << run->stderrText();
        }
    }

    // The part of `monitor` a maximised window fills: a manager's work area
    // spans the desktop, and each monitor has its share of it.
    RECT workAreaOf(const RECT& monitor)
    {
        return withEwmh() ? platform::Intersect(observer().workArea(), monitor) : monitor;
    }
};

TEST_P(MonitorsTest, TheWindowOpensOnThePrimaryMaximisesThereAndRefitsAfterTheShrink)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == RECT{1049, 25, 1124, 100}; }))
        << "at (25, 25) from the primary monitor's corner, not the screen's";

    observer().click(app->rootPoint(app->layout().maxButton));
    const RECT maximised = workAreaOf(kPrimary);
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == maximised; }))
        << "maximised to its own monitor, not both";
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));

    // The dock goes: its monitor goes, the one left takes its own panel's
    // size, and the screen shrinks to that.
    xrandr({"--setmonitor", "Panel", "640/169x480/127+0+0", "none"});
    xrandr({"--delmonitor", "Left"});
    xrandr({"--delmonitor", "Right"});
    xrandr({"--fb", "640x480"}, false);
    ASSERT_EQ(observer().rootGeometry(observer().root()), kShrunk);
    const RECT refitted = workAreaOf(kShrunk);
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == refitted; }))
        << "a maximised window refits to the monitor left";
    expectSettled(*app, "the shrink");

    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit after WM_DELETE_WINDOW");
}

INSTANTIATE_TEST_SUITE_P(Managers, MonitorsTest,
                         ::testing::Values(WindowManager::None, WindowManager::Twm, WindowManager::Openbox),
                         ManagerName);

// Where the platform places windows, one left on no monitor comes onto the
// nearest; a manager that places windows keeps them where it will.
class PlatformPlacedMonitorsTest : public MonitorsTest {};

TEST_P(PlatformPlacedMonitorsTest, AWindowLeftOnNoMonitorComesOntoTheNearest)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == RECT{1049, 25, 1124, 100}; }));
    // The primary monitor goes: its output now shows the left part alone
    // (a monitor given an output takes it from the one that had it). The
    // screen stays as wide as it was.
    xrandr({"--delmonitor", "Left"});
    xrandr({"--setmonitor", "Rest", "1024/270x768/200+0+0", "screen"});
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == RECT{949, 25, 1024, 100}; }))
        << "moved just far enough to be whole on the monitor left";
    expectSettled(*app, "the monitor going");
    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit after WM_DELETE_WINDOW");
}

INSTANTIATE_TEST_SUITE_P(Managers, PlatformPlacedMonitorsTest,
                         ::testing::Values(WindowManager::None, WindowManager::Twm), ManagerName);

} // namespace
} // namespace kelvaro::e2e
