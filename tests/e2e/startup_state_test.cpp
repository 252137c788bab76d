// STARTUP_SHOW_WINDOW decides how the window first appears: normal,
// minimised, maximised or not at all; a value that means nothing is
// reported once and the window appears normally.
#include "desktop_case.h"

namespace kelvaro::e2e {
namespace {

enum class FirstShow { Normal, Minimized, Maximized, Hidden };

struct StartupCase {
    const char* value;
    FirstShow expected;
    bool warns;
};

// The ways a window can first appear, which every desktop of the matrix
// shows; the spellings and the malformed values are the start-up's own
// business, checked on the bare server and openbox alone.
const Named<StartupCase> kShowCases[] = {
    {{"SW_SHOWMINIMIZED", FirstShow::Minimized, false}, "sw_showminimized"},
    {{"3", FirstShow::Maximized, false}, "three_maximised"},
    {{"0", FirstShow::Hidden, false}, "zero_hidden"},
    {{"1", FirstShow::Normal, false}, "one_normal"},
};

const Named<StartupCase> kStartupCases[] = {
    {{"SW_SHOWMINIMIZED", FirstShow::Minimized, false}, "sw_showminimized"},
    {{"7", FirstShow::Minimized, false}, "seven_minimised_no_activate"},
    {{"sw_showmaximized", FirstShow::Maximized, false}, "lower_case_sw_showmaximized"},
    {{"3", FirstShow::Maximized, false}, "three_maximised"},
    {{"0", FirstShow::Hidden, false}, "zero_hidden"},
    {{"SW_HIDE", FirstShow::Hidden, false}, "sw_hide"},
    {{"1", FirstShow::Normal, false}, "one_normal"},
    {{"bogus", FirstShow::Normal, true}, "bogus"},
    {{"12", FirstShow::Normal, true}, "twelve_out_of_range"},
};

constexpr RECT kStartRect{25, 25, 100, 100};
// Long enough for two ticks: a window that is to stay off screen is seen to.
constexpr milliseconds kStaysOff{1200};

class StartupStateTest : public DesktopTest<StartupCase> {};

TEST_P(StartupStateTest, FirstShowFollowsTheEnvironment)
{
    const StartupCase& c = variant();
    KelvaroInstance* app = launch({{"STARTUP_SHOW_WINDOW", std::string(c.value)}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForWindow(Deadline(kPatience))) << "no window; stderr: " << app->process().stderrText();
    const xcb_window_t window = app->window();
    EXPECT_EQ(observer().text(window, "WM_NAME"), "Kelvaro");

    switch (c.expected) {
    case FirstShow::Normal:
        ASSERT_TRUE(app->waitForMapped(Deadline(kPatience)));
        // Where the window comes to rest: a manager may place it a moment
        // after it maps it.
        expectSettled(*app, "a normal first show");
        if (traits().placesAsAsked) {
            EXPECT_EQ(app->rect(), kStartRect);
        }
        EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
        break;
    case FirstShow::Maximized: {
        ASSERT_TRUE(app->waitForMapped(Deadline(kPatience)));
        if (!traits().maximises) {
            // No maximised state on this manager: shown as it places windows.
            expectSettled(*app, "a maximised first show the manager refused");
            break;
        }
        const RECT full = traits().maximisedArea ? *traits().maximisedArea
                          : withEwmh()             ? observer().workArea()
                                                   : observer().screenRect();
        EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == full; }))
            << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
        if (withEwmh()) {
            EXPECT_TRUE(reachesMaximisedState(window, true));
        }
        expectSettled(*app, "a maximised first show");
        EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
        // It remembers where it was created: restoring goes back there.
        if (!traits().pointerInput)
            break;
        observer().click(app->rootPoint(app->layout().maxButton));
        EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kStartRect; }))
            << "restored to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
        expectSettled(*app, "restoring from the first show");
        break;
    }
    case FirstShow::Minimized:
        if (!withWindowManager()) {
            // Nothing else would bring it back: it starts as an iconic title
            // bar at the bottom-left, whose restore button brings it to where
            // it was created.
            const RECT screen = observer().screenRect();
            const RECT bar{screen.left, screen.bottom - 26, screen.left + 160, screen.bottom};
            EXPECT_TRUE(WaitUntil(Deadline(kPatience),
                                  [&] { return app->rect() == bar && observer().viewable(window); }))
                << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
            expectSettled(*app, "a minimised first show");
            observer().click(app->rootPoint(app->layout(platform::FrameState::Minimized).minButton));
            EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kStartRect; }))
                << "restored to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
            expectSettled(*app, "the restore of a minimised first show");
            EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
            break;
        }
        if (!traits().iconifies) {
            // No iconic state on this manager: it shows the window.
            ASSERT_TRUE(app->waitForMapped(Deadline(kPatience)));
            expectSettled(*app, "a minimised first show the manager refused");
            break;
        }
        if (withWindowManager()) {
            EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().wmState(window) == 3; }))
                << "WM_STATE is " << observer().wmState(window);
        }
        if (traits().unmapsIconic)
            EXPECT_FALSE(WaitUntil(Deadline(kStaysOff), [&] { return observer().viewable(window); }))
                << "a minimised window came on screen";
        else
            EXPECT_EQ(observer().wmState(window), 3) << "not iconic after " << kStaysOff.count() << " ms";
        if (withWindowManager()) {
            // Restored from the taskbar (or an ICCCM manager's icon), it is
            // where it was created and blinks.
            if (withEwmh())
                observer().requestActivate(window);
            else
                observer().mapWindow(window);
            EXPECT_TRUE(app->waitForMapped(Deadline(kPatience)));
            EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().wmState(window) == 1; }));
            expectSettled(*app, "the restore of a minimised first show");
            EXPECT_EQ(app->rect(), kStartRect);
            EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
        }
        break;
    case FirstShow::Hidden:
        EXPECT_FALSE(WaitUntil(Deadline(kStaysOff), [&] { return observer().viewable(window); }))
            << "a hidden window came on screen";
        EXPECT_EQ(observer().wmState(window), -1) << "a hidden window is withdrawn: no WM_STATE";
        break;
    }
    EXPECT_FALSE(app->process().exitStatus()) << "ended early; stderr: " << app->process().stderrText();

    // However it started, a close from outside ends it cleanly.
    observer().sendDeleteWindow(window);
    expectCleanExit(*app, Clock::now(), "exit after WM_DELETE_WINDOW");

    const std::vector<std::string> lines = app->process().stderrLines();
    if (c.warns) {
        ASSERT_EQ(lines.size(), 1u) << app->process().stderrText();
        EXPECT_NE(lines[0].find("STARTUP_SHOW_WINDOW"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.value), std::string::npos) << lines[0];
    } else {
        EXPECT_TRUE(lines.empty()) << app->process().stderrText();
    }
}

INSTANTIATE_TEST_SUITE_P(Values, StartupStateTest, EveryVariantOn(CoreDesktops(), kStartupCases),
                         DesktopCaseName<StartupCase>);
INSTANTIATE_TEST_SUITE_P(Desktops, StartupStateTest, EveryVariantOn(OtherDesktops(), kShowCases),
                         DesktopCaseName<StartupCase>);

} // namespace
} // namespace kelvaro::e2e
