// The user's moves and sizes, minimising and maximising, done with the
// pointer on the frame the platform draws: handed to openbox through EWMH
// where it runs, done by the program itself on a bare server.

#include "desktop_case.h"
#include "platform/api/rect.h"

namespace kelvaro::e2e {
namespace {

using platform::FrameState;


class MoveSizeTest : public DesktopTest<> {
protected:
    void SetUp() override
    {
        if (!TraitsOf(GetParam()).pointerInput)
            GTEST_SKIP() << NameOf(GetParam()) << " takes no test pointer input";
        DesktopTest::SetUp();
    }
};

POINT Plus(POINT p, LONG dx, LONG dy) { return POINT{p.x + dx, p.y + dy}; }

// A window drawn whole at its current size, its caption active while the
// keys go to it and inactive while they do not.
bool DrawnWhole(XObserver& observer, KelvaroInstance& app)
{
    return app.drawnForItsSize() && app.captionColour() == (observer.keysGoTo(app.window()) ? kNavy : kInactiveGrey);
}

TEST_P(MoveSizeTest, DraggingTheCaptionMovesTheWindow)
{
    if (!traits().takesTestPointer)
        GTEST_SKIP() << NameOf(manager()) << " never sees the test's pointer, so the move handed to it is not made";
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const RECT start = app->rect().value_or(RECT{});
    // A tiling manager keeps the window in its tile.
    const RECT moved = traits().moves ? platform::Offset(start, 120, 90) : start;
    const POINT grab = app->captionGrabPoint();
    const bool arrived = drag(grab, Plus(grab, 120, 90), [&] { return app->rect() == moved; });
    ASSERT_TRUE(arrived || !traits().moves)
        << "the window ended at " << ::testing::PrintToString(app->rect().value_or(RECT{}));

    // Let go, the manager lets go of the pointer too; a drag that goes on
    // would keep it. A manager running behind the pointer may still be
    // taking the motion before the release, so the window is judged once it
    // has caught up with where it was let go.
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !observer().pointerGrabbed(); }))
        << "the pointer is still grabbed after the release";
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == moved; }))
        << "let go at " << ::testing::PrintToString(moved) << ", the window is at "
        << ::testing::PrintToString(app->rect().value_or(RECT{}));

    // It stays, the same size, and is drawn and blinks where it went: no
    // drag goes on after the release, whatever the pointer does.
    observer().movePointer(POINT{600, 500});
    observer().movePointer(POINT{620, 530});
    EXPECT_FALSE(WaitUntil(Deadline(milliseconds(300)), [&] { return app->rect() != moved; }))
        << "moved on to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    expectSettled(*app, "the drag");
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return DrawnWhole(observer(), *app); }));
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
    const RECT start = app->rect().value_or(RECT{});
    observer().click(app->captionGrabPoint());
    std::this_thread::sleep_for(milliseconds(200));
    observer().movePointer(POINT{400, 300});
    observer().movePointer(POINT{410, 310});
    EXPECT_FALSE(WaitUntil(Deadline(milliseconds(500)), [&] { return app->rect() != start; }))
        << "the window followed the pointer to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    expectSettled(*app, "a click on the caption");
    // The program still gets its clicks: the close button works. The
    // pointer leaves by way of the middle of the screen: a screen edge or
    // corner may be a manager's hot spot (kwin pushes the pointer back off
    // it a moment later, and a click on its way would land there).
    observer().movePointer(POINT{640, 512});
    if (app->rect() == start) {
        observer().click(app->rootPoint(app->layout().closeButton));
        expectCleanExit(*app, Clock::now(), "exit after a caption click and the close button");
    }
}

// A size change erases the whole client area (CS_HREDRAW | CS_VREDRAW), so
// a greeting on screen goes with it until the next tick that draws one.
TEST_P(MoveSizeTest, DraggingTheCornerSizesTheWindowAndErasesTheGreeting)
{
    if (!traits().sizes)
        GTEST_SKIP() << NameOf(manager()) << " keeps a tiled window the size of its tile";
    if (!traits().takesTestPointer)
        GTEST_SKIP() << NameOf(manager()) << " never sees the test's pointer, so the size handed to it is not made";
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
        // An outline is applied at the release: let go as soon as it is drawn.
        const milliseconds hold = traits().sizesByOutline ? milliseconds(100) : milliseconds(1500);
        ASSERT_TRUE(drag(corner, Plus(corner, 30, 20), [&] { return app->rect() == after; }, 3, hold))
            << "round " << round << ": the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));

        std::optional<ScreenImage> shot;
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] {
            // Drawn whole first, then the picture: one taken before might
            // show a frame of a size the manager passed through on the way.
            if (!DrawnWhole(observer(), *app))
                return false;
            shot = app->shot();
            return shot && shot->width() == platform::Width(after);
        })) << "the window was not drawn whole at its new size";
        const long long since = MillisecondsBetween(*shown, Clock::now());
        figure("drawn at the new size after the greeting", since);
        const ScreenImage client = shot->crop(app->layout().client);
        EXPECT_EQ(client.width(), platform::Width(after) - 12);
        expectSettled(*app, "sizing by the corner");
        if (since >= kConclusiveMs)
            continue;
        concluded = true;
        // White all over (a compositing manager may shift it by a step).
        const bool erased = client.countNear(kWhite, 4) == client.width() * client.height();
        EXPECT_TRUE(erased) << "the size change left the client area as "
                            << NameOf(KelvaroInstance::Classify(client)) << " (see "
                            << (erased ? "" : saveShot(*shot, std::string("sized_") + NameOf(manager()))) << ")";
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
    const RECT start = app->rect().value_or(RECT{});
    const std::optional<Clock::time_point> firstGreeting = app->waitForGreeting(Greeting::Shown, Deadline(kPatience));
    ASSERT_TRUE(firstGreeting);

    observer().click(app->rootPoint(app->layout().minButton));
    if (!withWindowManager()) {
        // Nothing else would bring it back, so it stays on screen as an
        // iconic title bar at the bottom-left; its restore button brings the
        // window back where it was.
        const RECT screen = observer().screenRect();
        const RECT bar{screen.left, screen.bottom - 26, screen.left + 160, screen.bottom};
        EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == bar && observer().viewable(window); }))
            << "minimised to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
        // It shows its caption and its three buttons.
        const platform::FrameLayout bars = app->layout(platform::FrameState::Minimized);
        const RECT band{bars.sysMenu.right, bars.caption.top, bars.minButton.left, bars.minButton.top};
        std::optional<ScreenImage> shot;
        const bool drawn = WaitUntil(Deadline(kPatience), [&] {
            shot = app->shot();
            if (!shot || shot->width() != 160)
                return false;
            const ScreenImage caption = shot->crop(band);
            bool buttons = true;
            for (const RECT& button : {bars.minButton, bars.maxButton, bars.closeButton})
                buttons = buttons && shot->crop(button).mostlyNear(kFaceGrey, 0.3);
            return (caption.mostlyNear(kInactiveGrey, 0.9) || caption.mostlyNear(kNavy, 0.9)) && buttons;
        });
        EXPECT_TRUE(drawn) << "the bar is not drawn as a title bar (see "
                           << (shot ? saveShot(*shot, "iconic_bar") : std::string("no picture")) << ")";
        expectSettled(*app, "minimised to the iconic bar");
        std::this_thread::sleep_for(milliseconds(700));
        EXPECT_FALSE(app->process().exitStatus());
        observer().click(app->rootPoint(app->layout(platform::FrameState::Minimized).minButton));
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == start; }))
            << "restored to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    } else {
        if (!traits().iconifies) {
            // The manager has no iconic state and refuses: the window stays as
            // it was, still the active one.
            EXPECT_FALSE(WaitUntil(Deadline(milliseconds(700)), [&] { return !observer().viewable(window); }));
            EXPECT_EQ(observer().wmState(window), 1);
            expectSettled(*app, "a refused minimise");
            EXPECT_EQ(app->captionColour(), std::optional<Rgb>(kNavy)) << "the caption went grey, the focus did not";
            return;
        }
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().wmState(window) == 3; }))
            << "WM_STATE is " << observer().wmState(window);
        if (traits().unmapsIconic) {
            EXPECT_FALSE(observer().viewable(window));
        }
        // Asleep in the taskbar for a tick or two, then restored from it: by
        // _NET_ACTIVE_WINDOW, or by a map request where the manager has no EWMH.
        std::this_thread::sleep_for(milliseconds(700));
        EXPECT_FALSE(app->process().exitStatus());
        if (withEwmh())
            observer().requestActivate(window);
        else
            observer().mapWindow(window);
        ASSERT_TRUE(WaitUntil(Deadline(kPatience),
                              [&] { return observer().wmState(window) == 1 && observer().viewable(window); }));
        EXPECT_EQ(app->rect(), start);
    }
    expectSettled(*app, "the restore");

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

// Whether a panel along the bottom of the screen reserves a strip of it,
// so that the work area is less than the monitor.
enum class Panel { None, Bottom };

struct Maximise {
    MaximiseWay way;
    Panel panel;
};

const Named<Maximise> kMaximises[] = {
    {{MaximiseWay::MaximiseButton, Panel::None}, "maximise_button"},
    {{MaximiseWay::MaximiseButton, Panel::Bottom}, "maximise_button_with_panel"},
    {{MaximiseWay::CaptionDoubleClick, Panel::None}, "caption_double_click"},
    {{MaximiseWay::CaptionDoubleClick, Panel::Bottom}, "caption_double_click_with_panel"},
};

constexpr int kPanelHeight = 32;

class MaximiseTest : public DesktopTest<Maximise> {
protected:
    void SetUp() override
    {
        if (!TraitsOf(desktop()).pointerInput)
            GTEST_SKIP() << NameOf(desktop()) << " takes no test pointer input";
        DesktopTest::SetUp();
        if (server() && variant().panel == Panel::Bottom)
            observer().createPanel(kPanelHeight);
    }

    void toggle(KelvaroInstance& app)
    {
        if (variant().way == MaximiseWay::MaximiseButton)
            observer().click(app.rootPoint(app.layout().maxButton));
        else
            observer().doubleClick(app.captionGrabPoint());
    }

    // What a maximised window covers: the work area the manager gives, the
    // screen without a manager or without EWMH (no work area to tell).
    RECT fullArea()
    {
        if (traits().maximisedArea)
            return *traits().maximisedArea;
        if (!withEwmh())
            return observer().screenRect();
        // A manager takes a moment to take a new panel's strut into its
        // work area.
        if (variant().panel == Panel::Bottom)
            WaitUntil(Deadline(kPatience),
                      [&] { return observer().workArea().bottom == observer().screenRect().bottom - kPanelHeight; });
        return observer().workArea();
    }
};

TEST_P(MaximiseTest, FillsTheWorkAreaAndRestores)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    const RECT start = app->rect().value_or(RECT{});
    // A user clicks a window that did not get the focus first (a manager
    // may keep it from a new window), so both clicks of a double-click
    // reach a focused window.
    if (!WaitUntil(Deadline(milliseconds(1500)), [&] { return observer().keysGoTo(window); }))
        observer().click(app->rootPoint(app->layout().client));
    expectSettled(*app, "the first show");
    const RECT full = fullArea();

    toggle(*app);
    if (!traits().maximises) {
        // The manager has no maximised state; whatever it does with the
        // request, the program follows it, there and back.
        expectSettled(*app, "a maximise the manager has no state for");
        toggle(*app);
        expectSettled(*app, "a second maximise the manager has no state for");
        EXPECT_FALSE(app->process().exitStatus());
        return;
    }
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == full; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{})) << ", the work area "
        << ::testing::PrintToString(full);
    if (withEwmh()) {
        EXPECT_TRUE(reachesMaximisedState(window, true));
    }
    expectSettled(*app, "maximising");
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return DrawnWhole(observer(), *app); }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience))) << "no greeting in the maximised window";

    toggle(*app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == start; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    if (withEwmh()) {
        EXPECT_TRUE(reachesMaximisedState(window, false));
    }
    expectSettled(*app, "restoring");
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return DrawnWhole(observer(), *app); }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
}

INSTANTIATE_TEST_SUITE_P(Managers, MoveSizeTest, ::testing::ValuesIn(MatrixManagers()), ManagerName);
INSTANTIATE_TEST_SUITE_P(Ways, MaximiseTest, EveryVariantOn(MatrixManagers(), kMaximises), DesktopCaseName<Maximise>);

} // namespace
} // namespace kelvaro::e2e
