// Show states with and without a window manager. The suite runs twice, on a
// bare server and under openbox; each test skips the half that does not apply.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/keysym.h>

#include "platform/api/rect.h"
#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

constexpr std::uint32_t kToManager = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
constexpr int kNormalState = 1;
constexpr int kIconicState = 3;

class X11WindowManagerTest : public X11BackendTest {
protected:
    bool maximized(xcb_window_t w)
    {
        return observer_.hasNetWmState(w, "_NET_WM_STATE_MAXIMIZED_VERT") &&
               observer_.hasNetWmState(w, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    // The first StateChanged after the last match.
    std::optional<SurfaceState> nextState()
    {
        const std::optional<BackendEvent> event = waitFor(BackendEvent::Type::StateChanged);
        return event ? std::optional<SurfaceState>(event->state) : std::nullopt;
    }

    // What a pager or taskbar sends on the user's behalf.
    void userSetsMaximized(xcb_window_t w, bool on)
    {
        observer_.sendClientMessage(observer_.root(), kToManager, w, observer_.atom("_NET_WM_STATE"),
                                    {on ? 1u : 0u, observer_.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                                     observer_.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
    }
    void userMinimizes(xcb_window_t w)
    {
        observer_.sendClientMessage(observer_.root(), kToManager, w, observer_.atom("WM_CHANGE_STATE"),
                                    {kIconicState});
    }
    void userActivates(xcb_window_t w)
    {
        observer_.sendClientMessage(observer_.root(), kToManager, w, observer_.atom("_NET_ACTIVE_WINDOW"),
                                    {2, XCB_CURRENT_TIME, 0});
    }

    static constexpr RECT kRect{120, 90, 320, 240};
};

// Without a manager

TEST_F(X11WindowManagerTest, BareServerKeepsTheWindowMappedButWhenHidden)
{
    if (windowManagerRunning())
        GTEST_SKIP() << "needs a server without a window manager";
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::size_t before = settle();

    struct Step {
        SurfaceState state;
        bool viewable;
    };
    // Minimised, it stays mapped: nothing else could bring it back, so the
    // core shows it as an iconic bar.
    const Step steps[] = {
        {SurfaceState::Minimized, true}, {SurfaceState::Normal, true},  {SurfaceState::Maximized, true},
        {SurfaceState::Hidden, false},   {SurfaceState::Maximized, true}, {SurfaceState::Minimized, true},
        {SurfaceState::Hidden, false},   {SurfaceState::Minimized, true}, {SurfaceState::Normal, true},
    };
    for (const Step& step : steps) {
        backend_->setState(id, step.state, false);
        syncBackend();
        EXPECT_EQ(observer_.viewable(w), step.viewable) << "state " << int(step.state);
    }
    // Maximising is the core's own resize; the backend only maps.
    EXPECT_EQ(observer_.rootGeometry(w), kRect);
    drain();
    EXPECT_TRUE(received(BackendEvent::Type::StateChanged, before).empty())
        << "the core was told of states it set itself: " << Describe(received(BackendEvent::Type::StateChanged, before));
    EXPECT_FALSE(backend_->startMoveResize(id, MoveSizeEdge::Move, POINT{130, 100}, PointerButton::Left))
        << "without a manager the core moves the window itself";
}

TEST_F(X11WindowManagerTest, FirstShownMinimisedStartsIconicWhereAManagerIconifies)
{
    const SurfaceId id = create(kRect);
    backend_->setState(id, SurfaceState::Minimized, false);
    const xcb_window_t w = window(id);
    const bool managed = windowManagerRunning();
    if (managed) {
        EXPECT_TRUE(pumpUntil([&] { return observer_.wmState(w) == kIconicState; }));
    }
    drain();

    // Without a manager it is shown at once, as the core's iconic bar.
    const std::vector<std::uint32_t> hints = observer_.property(w, "WM_HINTS").cardinals();
    ASSERT_GE(hints.size(), 3u);
    EXPECT_EQ(hints[2], std::uint32_t(managed ? kIconicState : 1)) << "WM_HINTS initial_state";
    EXPECT_EQ(observer_.viewable(w), !managed);
    for (const BackendEvent& event : received(BackendEvent::Type::StateChanged))
        EXPECT_EQ(event.state, SurfaceState::Minimized);
}

TEST_F(X11WindowManagerTest, FollowsAManagerStartingAndLeaving)
{
    if (windowManagerRunning())
        GTEST_SKIP() << "needs a server without a window manager";
    if (access("/usr/bin/openbox", X_OK) != 0)
        GTEST_SKIP() << "openbox is not installed";
    const SurfaceId id = showNew(kRect);
    EXPECT_FALSE(backend_->hasWindowManager());

    const pid_t manager = fork();
    ASSERT_GE(manager, 0);
    if (manager == 0) {
        execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool noticed = pumpUntil([&] { return backend_->hasWindowManager(); }, 10s);
    // The manager takes the mapped window over; it stays where it was.
    const bool framed = noticed && pumpUntil([&] { return observer_.wmState(window(id)) == kNormalState; });
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
    ASSERT_TRUE(noticed) << "the backend never saw openbox start";
    EXPECT_TRUE(framed);

    EXPECT_TRUE(pumpUntil([&] { return !backend_->hasWindowManager(); })) << "the backend never saw openbox leave";
    EXPECT_EQ(backend_->workArea(), backend_->screenRect());
    drain();
    EXPECT_EQ(observer_.rootGeometry(window(id)), kRect);
    EXPECT_TRUE(observer_.viewable(window(id)));
}

// A manager that ends without a word (killed, crashed) while it holds a
// window iconic: the server maps the windows it had reparented, and the
// backend takes that for the restore it is, with no manager left to ask.
TEST_F(X11WindowManagerTest, AWindowIconicWhenTheManagerLeavesComesBack)
{
    if (windowManagerRunning())
        GTEST_SKIP() << "needs a server without a window manager";
    if (access("/usr/bin/openbox", X_OK) != 0)
        GTEST_SKIP() << "openbox is not installed";
    const SurfaceId id = showNew(kRect);
    const pid_t manager = fork();
    ASSERT_GE(manager, 0);
    if (manager == 0) {
        execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    const bool noticed = pumpUntil([&] { return backend_->hasWindowManager(); }, 10s) &&
                         pumpUntil([&] { return observer_.wmState(window(id)) == kNormalState; });
    bool iconic = false;
    if (noticed) {
        backend_->setState(id, SurfaceState::Minimized, false);
        iconic = pumpUntil(
            [&] { return observer_.wmState(window(id)) == kIconicState && !observer_.viewable(window(id)); });
    }
    const std::size_t from = settle();
    kill(manager, SIGKILL);
    waitpid(manager, nullptr, 0);
    ASSERT_TRUE(noticed) << "the backend never saw openbox start";
    ASSERT_TRUE(iconic) << "openbox did not iconify the window";

    EXPECT_TRUE(pumpUntil([&] { return !backend_->hasWindowManager() && observer_.viewable(window(id)); }))
        << "the window stayed off the screen";
    const std::optional<BackendEvent> restored =
        waitFor([](const BackendEvent& e) { return e.type == BackendEvent::Type::StateChanged; });
    ASSERT_TRUE(restored) << Describe(received(BackendEvent::Type::StateChanged, from));
    EXPECT_EQ(restored->state, SurfaceState::Normal);
}

// With a manager

TEST_F(X11WindowManagerTest, MinimiseAndRestoreGoThroughTheManager)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "needs a window manager";
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::size_t before = settle();

    backend_->setState(id, SurfaceState::Minimized, false);
    EXPECT_TRUE(pumpUntil([&] { return observer_.wmState(w) == kIconicState && !observer_.viewable(w); }));
    backend_->setState(id, SurfaceState::Normal, true);
    EXPECT_TRUE(pumpUntil([&] { return observer_.wmState(w) == kNormalState && observer_.viewable(w); }));
    drain();
    EXPECT_TRUE(received(BackendEvent::Type::StateChanged, before).empty())
        << "the core was told of states it set itself: " << Describe(received(BackendEvent::Type::StateChanged, before));
    EXPECT_EQ(observer_.rootGeometry(w), kRect) << "restoring put the window back where it was";
}

TEST_F(X11WindowManagerTest, MaximiseIsReportedWithTheManagersRectangle)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "needs a window manager";
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::size_t before = settle();

    backend_->setState(id, SurfaceState::Maximized, true);
    ASSERT_TRUE(pumpUntil([&] { return maximized(w); }));
    const RECT area = backend_->workArea();
    const auto filled = waitFor([&](const BackendEvent& e) {
        return e.type == BackendEvent::Type::Configured && Width(e.rect) > Width(area) / 2;
    });
    ASSERT_TRUE(filled) << "no Configured for the maximised window";
    drain();
    const std::vector<BackendEvent> configured = received(BackendEvent::Type::Configured, before);
    EXPECT_EQ(configured.back().rect, observer_.rootGeometry(w)) << "the last rectangle is the real one";
    EXPECT_EQ(Intersect(configured.back().rect, area), configured.back().rect) << "inside the work area";

    backend_->setState(id, SurfaceState::Normal, true);
    ASSERT_TRUE(pumpUntil([&] { return !maximized(w); }));
    ASSERT_TRUE(waitFor([](const BackendEvent& e) {
        return e.type == BackendEvent::Type::Configured && e.rect == kRect;
    })) << "restoring did not report the old rectangle";
    drain();
    EXPECT_TRUE(received(BackendEvent::Type::StateChanged, before).empty())
        << Describe(received(BackendEvent::Type::StateChanged, before));
}

TEST_F(X11WindowManagerTest, FirstShownMaximisedStartsMaximised)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "needs a window manager";
    const SurfaceId id = showNew(kRect, SurfaceState::Maximized);
    const xcb_window_t w = window(id);
    EXPECT_TRUE(pumpUntil([&] { return maximized(w); }));
    const auto filled = waitFor([&](const BackendEvent& e) {
        return e.type == BackendEvent::Type::Configured && e.rect == observer_.rootGeometry(w);
    });
    EXPECT_TRUE(filled);
    EXPECT_GT(Width(observer_.rootGeometry(w).value_or(RECT{})), Width(kRect));
    drain();
    for (const BackendEvent& event : received(BackendEvent::Type::StateChanged))
        EXPECT_EQ(event.state, SurfaceState::Maximized);
}

TEST_F(X11WindowManagerTest, TheUsersStateChangesAreReported)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "needs a window manager";
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    settle();

    userSetsMaximized(w, true);
    EXPECT_EQ(nextState(), SurfaceState::Maximized);
    userMinimizes(w);
    EXPECT_EQ(nextState(), SurfaceState::Minimized);
    // Restored from the taskbar, it comes back maximised.
    userActivates(w);
    EXPECT_EQ(nextState(), SurfaceState::Maximized);
    userSetsMaximized(w, false);
    EXPECT_EQ(nextState(), SurfaceState::Normal);
    const auto back = waitFor([](const BackendEvent& e) {
        return e.type == BackendEvent::Type::Configured && e.rect == kRect;
    });
    EXPECT_TRUE(back);
}

TEST_F(X11WindowManagerTest, HidingWithdrawsTheWindow)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "needs a window manager";
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::size_t before = settle();

    backend_->setState(id, SurfaceState::Hidden, false);
    EXPECT_TRUE(pumpUntil([&] { const int state = observer_.wmState(w); return state == -1 || state == 0; }))
        << "the manager still holds the window";
    EXPECT_FALSE(observer_.viewable(w));

    backend_->setState(id, SurfaceState::Normal, true);
    EXPECT_TRUE(pumpUntil([&] { return observer_.wmState(w) == kNormalState && observer_.viewable(w); }));
    drain();
    EXPECT_TRUE(received(BackendEvent::Type::StateChanged, before).empty())
        << Describe(received(BackendEvent::Type::StateChanged, before));
}

TEST_F(X11WindowManagerTest, DragIsHandedToTheManager)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "needs a window manager";
    if (!observer_.hasXTest())
        GTEST_SKIP() << "the server has no XTEST";
    const SurfaceId id = showNew(kRect);
    observer_.movePointer(POINT{kRect.left + 40, kRect.top + 10});
    settle();

    observer_.button(1, true);
    const auto press = waitFor(BackendEvent::Type::ButtonPressed);
    ASSERT_TRUE(press);
    ASSERT_TRUE(backend_->startMoveResize(id, MoveSizeEdge::Move, press->screenPosition, PointerButton::Left));
    syncBackend();
    // The manager needs the message before the pointer moves.
    const xcb_window_t w = window(id);
    pumpUntil([] { return false; }, 100ms);
    for (int step = 1; step <= 6; ++step)
        observer_.movePointer(POINT{kRect.left + 40 + step * 10, kRect.top + 10 + step * 5});
    observer_.button(1, false);

    const RECT moved = Offset(kRect, 60, 30);
    EXPECT_TRUE(pumpUntil([&] { return observer_.rootGeometry(w) == moved; })) << "the manager did not move it";
    EXPECT_TRUE(waitFor([&](const BackendEvent& e) {
        return e.type == BackendEvent::Type::Configured && e.rect == moved;
    })) << "the move was not reported";
}

} // namespace
} // namespace platform::x11::testing
