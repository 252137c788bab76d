// The user's moves and sizes, minimising and maximising, done with the
// pointer on the frame the platform draws: handed to openbox through EWMH
// where it runs, done by the program itself on a bare server.
#include <tuple>

#include "e2e_fixture.h"
#include "platform/api/rect.h"

namespace kelvaro::e2e {
namespace {

using platform::FrameState;

constexpr RECT kStartRect{25, 25, 100, 100};

class MoveSizeTest : public E2eTest, public ::testing::WithParamInterface<WindowManager> {
protected:
    void SetUp() override { startDisplay(GetParam()); }
};

POINT Plus(POINT p, LONG dx, LONG dy) { return POINT{p.x + dx, p.y + dy}; }

TEST_P(MoveSizeTest, DraggingTheCaptionMovesTheWindow)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const RECT moved = platform::Offset(kStartRect, 120, 90);
    const POINT grab = app->captionGrabPoint();
    ASSERT_TRUE(drag(grab, Plus(grab, 120, 90), [&] { return app->rect() == moved; }))
        << "the window ended at " << ::testing::PrintToString(app->rect().value_or(RECT{}));

    // Let go, it stays, the same size, and is drawn and blinks where it went.
    EXPECT_FALSE(WaitUntil(Deadline(milliseconds(300)), [&] { return app->rect() != moved; }))
        << "moved on to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
    EXPECT_FALSE(app->process().exitStatus());
}

// A press on the caption may start a move, but a click that has let go
// before any motion must leave the window where it is, and the next click
// must reach the program. A manager asked to move after the release would
// otherwise drag the window about with no button held.
TEST_P(MoveSizeTest, AClickOnTheCaptionLeavesTheWindowInPlace)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    observer().click(app->captionGrabPoint());
    std::this_thread::sleep_for(milliseconds(200));
    observer().movePointer(POINT{400, 300});
    observer().movePointer(POINT{410, 310});
    EXPECT_FALSE(WaitUntil(Deadline(milliseconds(500)), [&] { return app->rect() != kStartRect; }))
        << "the window followed the pointer to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    // The program still gets its clicks: the close button works.
    observer().movePointer(POINT{0, 0});
    if (app->rect() == kStartRect) {
        observer().click(app->rootPoint(app->layout().closeButton));
        expectCleanExit(*app, Clock::now(), "exit after a caption click and the close button");
    }
}

// A size change erases the whole client area (CS_HREDRAW | CS_VREDRAW), so
// a greeting on screen goes with it until the next tick that draws one.
TEST_P(MoveSizeTest, DraggingTheCornerSizesTheWindowAndErasesTheGreeting)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    // The greeting leaves by itself at the next tick, so only a look taken
    // well before that tick tells an erase from the blink. A slow round is
    // tried again at the next greeting.
    constexpr long long kConclusiveMs = 350;
    bool concluded = false;
    for (int round = 1; round <= 4 && !concluded; ++round) {
        ASSERT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
        const std::optional<Clock::time_point> shown = app->waitForGreeting(Greeting::Shown, Deadline(kPatience));
        ASSERT_TRUE(shown);
        const RECT before = app->rect().value_or(RECT{});
        const RECT after{before.left, before.top, before.right + 30, before.bottom + 20};
        const POINT corner = app->rootPoint(POINT{platform::Width(before) - 2, platform::Height(before) - 2});
        ASSERT_TRUE(drag(corner, Plus(corner, 30, 20), [&] { return app->rect() == after; }, 3))
            << "round " << round << ": the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));

        std::optional<ScreenImage> shot;
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] {
            shot = app->shot();
            return app->drawnForItsSize() && shot && shot->width() == platform::Width(after);
        })) << "the window was not drawn whole at its new size";
        const long long since = MillisecondsBetween(*shown, Clock::now());
        figure("drawn at the new size after the greeting", since);
        const ScreenImage client = shot->crop(app->layout().client);
        EXPECT_EQ(client.width(), platform::Width(after) - 12);
        if (since >= kConclusiveMs)
            continue;
        concluded = true;
        EXPECT_TRUE(client.all(kWhite)) << "the size change left the client area as "
                                        << NameOf(KelvaroInstance::Classify(client));
    }
    ASSERT_TRUE(concluded) << "no round sized the window within " << kConclusiveMs << " ms of a greeting";
    // The greeting comes back, in the larger window.
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
}

TEST_P(MoveSizeTest, MinimiseButtonIconifiesAndRestoringKeepsTheBlinkPhase)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    const std::optional<Clock::time_point> firstGreeting = app->waitForGreeting(Greeting::Shown, Deadline(kPatience));
    ASSERT_TRUE(firstGreeting);

    observer().click(app->rootPoint(app->layout().minButton));
    if (!withWindowManager()) {
        // Minimised without a manager is unmapped, and only a manager (or a
        // close) brings it back.
        EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !observer().viewable(window); }));
        EXPECT_TRUE(observer().exists(window));
        EXPECT_FALSE(app->process().exitStatus());
        observer().sendDeleteWindow(window);
        expectCleanExit(*app, Clock::now(), "exit after closing a minimised window");
        return;
    }
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().wmState(window) == 3; }))
        << "WM_STATE is " << observer().wmState(window);
    EXPECT_FALSE(observer().viewable(window));
    // Asleep in the taskbar for a tick or two, then restored from it.
    std::this_thread::sleep_for(milliseconds(700));
    EXPECT_FALSE(app->process().exitStatus());
    observer().requestActivate(window);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience),
                          [&] { return observer().wmState(window) == 1 && observer().viewable(window); }));
    EXPECT_EQ(app->rect(), kStartRect);

    // The greeting returns at odd ticks only: a whole number of seconds after
    // the first one, give or take a quarter of a second of lateness.
    const std::vector<KelvaroInstance::Change> changes = app->watchGreeting(Deadline(milliseconds(2600)));
    int greetings = 0;
    for (std::size_t i = 1; i < changes.size(); ++i) {
        if (changes[i].greeting != Greeting::Shown)
            continue;
        ++greetings;
        const long long phase = MillisecondsBetween(*firstGreeting, changes[i].at) % 1000;
        figure("greeting after restore, phase against the first", phase);
        EXPECT_TRUE(phase < 250 || phase > 750) << "a greeting " << phase << " ms into the second: an even tick";
    }
    EXPECT_GE(greetings, 1) << "no greeting after the restore";
}

enum class MaximiseWay { MaximiseButton, CaptionDoubleClick };

const char* NameOf(MaximiseWay way)
{
    return way == MaximiseWay::MaximiseButton ? "maximise_button" : "caption_double_click";
}

using MaximiseCase = std::tuple<WindowManager, MaximiseWay>;

class MaximiseTest : public E2eTest, public ::testing::WithParamInterface<MaximiseCase> {
protected:
    void SetUp() override { startDisplay(std::get<0>(GetParam())); }

    void toggle(KelvaroInstance& app)
    {
        if (std::get<1>(GetParam()) == MaximiseWay::MaximiseButton) {
            observer().click(app.rootPoint(app.layout().maxButton));
            return;
        }
        const POINT caption = app.captionGrabPoint();
        observer().click(caption);
        observer().click(caption);
    }
};

TEST_P(MaximiseTest, FillsTheWorkAreaAndRestores)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    const RECT full = withWindowManager() ? observer().workArea() : observer().screenRect();

    toggle(*app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == full; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    if (withWindowManager()) {
        EXPECT_TRUE(observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_VERT"));
        EXPECT_TRUE(observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience))) << "no greeting in the maximised window";

    toggle(*app);
    bool restored = WaitUntil(Deadline(std::chrono::milliseconds(1500)), [&] { return app->rect() == kStartRect; });
    if (!restored && std::get<1>(GetParam()) == MaximiseWay::CaptionDoubleClick && withWindowManager()) {
        // openbox's click-to-focus grab now and then keeps the second press
        // of a synthetic double-click from reaching the program at all (seen
        // by tracing the program's input); one more double-click tells that
        // apart from a program that does not restore.
        figure("double-click sent again", 1);
        toggle(*app);
        restored = WaitUntil(Deadline(kPatience), [&] { return app->rect() == kStartRect; });
    }
    ASSERT_TRUE(restored) << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    if (withWindowManager()) {
        EXPECT_FALSE(observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_VERT"));
        EXPECT_FALSE(observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    }
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
}

std::string MaximiseName(const ::testing::TestParamInfo<MaximiseCase>& info)
{
    return std::string(NameOf(std::get<0>(info.param))) + "_" + NameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Managers, MoveSizeTest, ::testing::Values(WindowManager::None, WindowManager::Openbox),
                         ManagerName);
INSTANTIATE_TEST_SUITE_P(Ways, MaximiseTest,
                         ::testing::Combine(::testing::Values(WindowManager::None, WindowManager::Openbox),
                                            ::testing::Values(MaximiseWay::MaximiseButton,
                                                              MaximiseWay::CaptionDoubleClick)),
                         MaximiseName);

} // namespace
} // namespace kelvaro::e2e
