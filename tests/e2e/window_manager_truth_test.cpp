// What the program's window does where a manager other than openbox has
// the last word: GNOME-family managers that carry out a maximise of their
// own, twm that knows no EWMH and gives the focus by the pointer, i3 that
// refuses to iconify, and no manager at all. After each step the window is
// drawn for the size the server gave it, so the platform's idea of its
// rectangle is the server's.
#include <vector>

#include "desktop_case.h"
#include "keysyms.h"
#include "platform/api/rect.h"

namespace kelvaro::e2e {
namespace {

constexpr RECT kStartRect{25, 25, 100, 100};

void SkipUnlessInstalled(WindowManager manager)
{
    if (!IsInstalled(manager))
        GTEST_SKIP() << NameOf(manager) << " is not installed";
}

// ---------------------------------------------------------------------------
// Maximise and restore under managers that take a screen-sized request from
// an undecorated window for a full-screen one.

enum class MaximiseWay { Button, DoubleClick, Startup };

const Named<MaximiseWay> kMaximiseWays[] = {
    {MaximiseWay::Button, "button"},
    {MaximiseWay::DoubleClick, "double_click"},
    {MaximiseWay::Startup, "startup"},
};

const std::vector<WindowManager> kGnomeFamily{WindowManager::Metacity, WindowManager::Marco, WindowManager::Mutter};

class GnomeMaximiseTest : public DesktopTest<MaximiseWay> {
protected:
    void SetUp() override
    {
        SkipUnlessInstalled(desktop());
        if (!IsSkipped())
            DesktopTest::SetUp();
    }

};

TEST_P(GnomeMaximiseTest, MaximisesAndRestoresWithoutGoingFullScreen)
{
    const MaximiseWay way = variant();
    EnvironmentChanges changes;
    if (way == MaximiseWay::Startup)
        changes = {{"STARTUP_SHOW_WINDOW", std::string("SW_SHOWMAXIMIZED")}};
    KelvaroInstance* app = launchShown(changes);
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    const RECT full = observer().workArea();
    // Clicks go to a focused window: a click-to-focus manager holds the
    // first click on any other until it has focused it.
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }))
        << "the manager never focused the new window";
    if (way != MaximiseWay::Startup) {
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
        if (way == MaximiseWay::Button)
            observer().click(app->rootPoint(app->layout().maxButton));
        else
            observer().doubleClick(app->captionGrabPoint());
    }
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == full; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_TRUE(observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_HORZ"));
    EXPECT_FALSE(observer().hasNetWmState(window, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }))
        << "the maximised window is not drawn for its size";

    // The restore button sits where the layout of the maximised size puts it.
    const POINT restore = app->rootPoint(app->layout(platform::FrameState::Maximized).maxButton);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }));
    observer().click(restore);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kStartRect; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_FALSE(observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_VERT"));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }))
        << "the restored window is not drawn for its size";
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
}

INSTANTIATE_TEST_SUITE_P(Managers, GnomeMaximiseTest, EveryVariantOn(kGnomeFamily, kMaximiseWays),
                         DesktopCaseName<MaximiseWay>);

// ---------------------------------------------------------------------------
// One walk through every way the window changes, with the invariant checked
// after each step: the window is drawn for the size the server gave it.

class EveryPathTest : public DesktopTest<> {
protected:
    void SetUp() override
    {
        SkipUnlessInstalled(GetParam());
        if (!IsSkipped())
            DesktopTest::SetUp();
    }

    // After a step: the manager has let go of the pointer (a press while it
    // still holds it from a drag is the manager's, as it would be a user's),
    // and the window settles drawn for its size on the server.
    void expectSettled(KelvaroInstance& app, const char* step)
    {
        EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !observer().inputGrabbedElsewhere(); }))
            << "after " << step << " the pointer or keyboard stays grabbed";
        EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app.drawnForItsSize(); }))
            << "after " << step << " the window (" << ::testing::PrintToString(app.rect().value_or(RECT{}))
            << ") is not drawn for its size";
    }

    // Clicks go to a focused window; under twm the focus follows the pointer.
    void waitForFocus(KelvaroInstance& app)
    {
        if (GetParam() == WindowManager::Twm)
            observer().movePointer(app.rootPoint(app.layout().client));
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app.captionColour() == kNavy; }))
            << "the window never had the focus";
    }
};

TEST_P(EveryPathTest, TheWindowIsDrawnForTheServersRectangleAfterEachStep)
{
    const WindowManager manager = GetParam();
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    expectSettled(*app, "showing");

    // Move by the caption.
    waitForFocus(*app);
    RECT before = app->rect().value_or(RECT{});
    const POINT grab = app->captionGrabPoint();
    ASSERT_TRUE(drag(grab, POINT{grab.x + 100, grab.y + 80}, [&] { return app->rect() != before; }));
    expectSettled(*app, "a move");

    // Size by the corner.
    waitForFocus(*app);
    before = app->rect().value_or(RECT{});
    const POINT corner = app->rootPoint(POINT{platform::Width(before) - 2, platform::Height(before) - 2});
    ASSERT_TRUE(drag(corner, POINT{corner.x + 50, corner.y + 30},
                     [&] { return platform::Width(app->rect().value_or(RECT{})) != platform::Width(before); }));
    expectSettled(*app, "a size");
    const RECT normal = app->rect().value_or(RECT{});

    // Maximise and restore, by the button and by the caption.
    for (const bool button : {true, false}) {
        waitForFocus(*app);
        if (button) {
            observer().click(app->rootPoint(app->layout().maxButton));
        } else {
            observer().doubleClick(app->captionGrabPoint());
        }
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return platform::Width(app->rect().value_or(RECT{})) > 600; }))
            << (button ? "the maximise button" : "a double-click") << " did not maximise";
        expectSettled(*app, button ? "the maximise button" : "a double-click to maximise");
        waitForFocus(*app);
        if (button) {
            observer().click(app->rootPoint(app->layout(platform::FrameState::Maximized).maxButton));
        } else {
            observer().doubleClick(app->captionGrabPoint());
        }
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == normal; }))
            << "restored to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
        expectSettled(*app, button ? "the restore button" : "a double-click to restore");
    }

    // Minimise and restore, where a manager can bring it back.
    if (manager != WindowManager::None) {
        waitForFocus(*app);
        observer().click(app->rootPoint(app->layout().minButton));
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().wmState(window) == 3; }));
        if (FollowsEwmh(manager)) {
            observer().requestActivate(window);
        } else {
            xcb_map_window(observer().connection(), window);
            observer().sync();
        }
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().viewable(window); }));
        EXPECT_EQ(app->rect(), normal);
        expectSettled(*app, "a restore from minimised");
    }
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
}

// mutter is left out: it drops a handed-over move or size now and then,
// with this platform as before it (see the maximise and synced-resize cases).
INSTANTIATE_TEST_SUITE_P(Managers, EveryPathTest,
                         ::testing::Values(WindowManager::None, WindowManager::Metacity, WindowManager::Marco,
                                           WindowManager::Twm, WindowManager::Kwin),
                         ManagerName);

// ---------------------------------------------------------------------------
// Managers that resize in step with the program's painting wait, at each
// step, for the counter the window names to reach the value they asked for.

class SyncedResizeTest : public DesktopTest<> {
protected:
    void SetUp() override
    {
        SkipUnlessInstalled(GetParam());
        if (!IsSkipped())
            DesktopTest::SetUp();
    }
};

TEST_P(SyncedResizeTest, TheCornerDragIsPaintedStepByStep)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }));
    // kwin asks once when it takes the window; mutter only when it resizes.
    const std::optional<std::int64_t> start = observer().syncCounterValue(window);
    ASSERT_TRUE(start) << "the window names no counter";
    const RECT before = app->rect().value_or(RECT{});
    const RECT after{before.left, before.top, before.right + 60, before.bottom + 40};
    const POINT corner = app->rootPoint(POINT{platform::Width(before) - 2, platform::Height(before) - 2});
    ASSERT_TRUE(drag(corner, POINT{corner.x + 60, corner.y + 40}, [&] { return app->rect() == after; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_GT(observer().syncCounterValue(window).value_or(0), *start) << "the manager's requests went unanswered";
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
}

INSTANTIATE_TEST_SUITE_P(Managers, SyncedResizeTest, ::testing::Values(WindowManager::Mutter, WindowManager::Kwin),
                         ManagerName);

// ---------------------------------------------------------------------------
// twm: an ICCCM manager. Minimised is iconic, never withdrawn.

class TwmTest : public E2eTest {
protected:
    void SetUp() override
    {
        SkipUnlessInstalled(WindowManager::Twm);
        if (!IsSkipped())
            startDisplay(WindowManager::Twm);
    }

    // What twm's icon or icon manager does to restore: the window is mapped
    // again, which twm takes as a request to deiconify.
    void deiconify(xcb_window_t window)
    {
        xcb_map_window(observer().connection(), window);
        observer().sync();
    }
};

TEST_F(TwmTest, TheMinimiseButtonIconifiesAndTheWindowComesBack)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    const RECT before = app->rect().value_or(RECT{});
    observer().click(app->rootPoint(app->layout().minButton));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().wmState(window) == 3; }))
        << "WM_STATE is " << observer().wmState(window) << ": withdrawn, not iconic";
    EXPECT_FALSE(observer().viewable(window));

    deiconify(window);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().viewable(window); }))
        << "the window never came back";
    EXPECT_EQ(app->rect(), before);
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
}

TEST_F(TwmTest, StartedMinimisedItIsAnIcon)
{
    KelvaroInstance* app = launch({{"STARTUP_SHOW_WINDOW", std::string("SW_SHOWMINIMIZED")}});
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForWindow(Deadline(kPatience)));
    const xcb_window_t window = app->window();
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().wmState(window) == 3; }))
        << "WM_STATE is " << observer().wmState(window);
    deiconify(window);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().viewable(window); }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
}

// twm gives the keys to the window under the pointer: the caption is active
// while they go there, and only then.
TEST_F(TwmTest, TheCaptionFollowsTheFocus)
{
    observer().movePointer(POINT{600, 600});
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kInactiveGrey; }))
        << "active though the keys go elsewhere";

    observer().movePointer(app->rootPoint(app->layout().client));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }))
        << "the pointer brought the focus, the caption stayed inactive";
    observer().movePointer(POINT{600, 600});
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kInactiveGrey; }))
        << "the focus left, the caption stayed active";
}

// ---------------------------------------------------------------------------
// i3 refuses to iconify: the window stays, keeps the focus, and Alt+F4 still
// closes it.

TEST_F(E2eTest, UnderI3AMinimiseRefusedLeavesTheWindowActive)
{
    SkipUnlessInstalled(WindowManager::I3Floating);
    if (IsSkipped())
        return;
    startDisplay(WindowManager::I3Floating);
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }));
    observer().click(app->rootPoint(app->layout().minButton));
    // Past the platform's wait for the manager's answer.
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_TRUE(observer().viewable(window));
    EXPECT_EQ(observer().inputFocus(), window);
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }))
        << "the caption went inactive while the window kept the focus";
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(observer().chord({keysym::kAltLeft, keysym::kF4}));
    expectCleanExit(*app, sent, "exit after Alt+F4 under i3");
}

// ---------------------------------------------------------------------------
// No manager, but another client owns WM_S0 and announces it, as any client
// can: the minimise button still gives the iconic bar, since nobody would
// answer a request to iconify.

TEST_F(E2eTest, AForgedManagerSelectionLeavesTheIconicBar)
{
    startDisplay(WindowManager::None);
    ASSERT_TRUE(server());
    std::string error;
    const std::unique_ptr<XObserver> forger = XObserver::Connect(server()->display(), error);
    ASSERT_TRUE(forger) << error;
    const xcb_window_t root = forger->root();
    const xcb_window_t owner = forger->createProbeWindow();
    const xcb_atom_t selection = forger->atom("WM_S0");
    xcb_set_selection_owner(forger->connection(), owner, selection, XCB_CURRENT_TIME);
    forger->sendClientMessage(root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, root, forger->atom("MANAGER"),
                              {XCB_CURRENT_TIME, selection, owner, 0, 0});
    forger->sync();

    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    observer().click(app->rootPoint(app->layout().minButton));
    const RECT screen = observer().screenRect();
    const RECT bar{screen.left, screen.bottom - 26, screen.left + 160, screen.bottom};
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == bar && observer().viewable(window); }))
        << "minimised to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    expectSettled(*app, "minimised to the iconic bar beside a forged manager selection");
    const Clock::time_point sent = Clock::now();
    observer().sendDeleteWindow(window);
    expectCleanExit(*app, sent, "exit after WM_DELETE_WINDOW");
}

// ---------------------------------------------------------------------------
// No manager: a click activates the window, as a manager would have.

TEST_F(E2eTest, WithoutAManagerAClickTakesTheFocus)
{
    startDisplay(WindowManager::None);
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }));

    // Another client takes the focus.
    const xcb_window_t other = observer().createProbeWindow();
    observer().setInputFocus(other);
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kInactiveGrey; }))
        << "the focus went elsewhere, the caption stayed active";

    observer().click(app->rootPoint(app->layout().client));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().inputFocus() == window; }))
        << "the click did not take the focus";
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }));
    const Clock::time_point sent = Clock::now();
    ASSERT_TRUE(observer().chord({keysym::kAltLeft, keysym::kF4}));
    expectCleanExit(*app, sent, "exit after a click and Alt+F4");
}

} // namespace
} // namespace kelvaro::e2e
