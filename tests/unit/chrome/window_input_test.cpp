// What the user can do to a window with the pointer and the keyboard when
// the platform handles it itself: move, size, the caption buttons, the
// caption's double-click, and the window manager's own changes.
#include <gtest/gtest.h>

#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/core/frame_layout.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"

using namespace testing_support;

namespace {

// Caption of the 75 px window that nothing lies over: the gap between the
// maximise and close buttons. The icon takes the caption's left end.
constexpr POINT kCaption{52, 13};

std::vector<WPARAM> g_commands;
std::vector<POINT> g_sizes;

LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND)
        g_commands.push_back(wParam & 0xFFF0);
    if (message == WM_SIZE)
        g_sizes.push_back(POINT{LOWORD(static_cast<UINT_PTR>(lParam)), HIWORD(static_cast<UINT_PTR>(lParam))});
    if (message == WM_NCDESTROY)
        PostQuitMessage(0);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_commands.clear();
        g_sizes.clear();
        hwnd = CreateTestWindow({"WindowInputTest", &RecordingProc});
        ASSERT_NE(hwnd, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
    }

    // Runs the loop until `end` ms, then stops it.
    void runUntil(long long end) { session.runUntil(ms(end)); }

    RECT rect() const
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }

    // The centre of a caption button, window coordinates.
    POINT buttonCentre(LRESULT hit) const
    {
        const platform::Window* window = const_cast<HeadlessSession&>(session).desktop().find(hwnd);
        RECT r = platform::CaptionButtonRect(
            platform::ComputeFrameLayout(SIZE{platform::Width(window->rect()), platform::Height(window->rect())},
                                         window->style(), window->exStyle(),
                                         window->maximized() ? platform::FrameState::Maximized
                                                             : platform::FrameState::Normal),
            hit);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    HeadlessSession session;
    HWND hwnd = nullptr;
};

TEST_F(WindowInputTest, DraggingTheCaptionMovesTheWindowWithoutAManager)
{
    session.backend().drag(ms(100), 1, kCaption, POINT{152, 63});
    runUntil(200);
    EXPECT_EQ(rect(), (RECT{125, 75, 200, 150}));
    EXPECT_EQ(session.backend().surface(1)->outer, (RECT{125, 75, 200, 150}));
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{SC_MOVE}));
}

TEST_F(WindowInputTest, DraggingABorderSizesItButNotBelowTheMinimum)
{
    // The bottom-right corner, out by 40 x 30.
    session.backend().drag(ms(100), 1, POINT{73, 73}, POINT{113, 103});
    // The left edge, in by far more than the window is wide.
    session.backend().drag(ms(300), 1, POINT{1, 50}, POINT{300, 50});
    RECT afterGrow{}, afterShrink{};
    session.backend().at(ms(200), [&] { afterGrow = rect(); });
    session.backend().at(ms(400), [&] { afterShrink = rect(); });
    runUntil(500);

    EXPECT_EQ(afterGrow, (RECT{25, 25, 140, 130}));
    const SIZE minimum = platform::MinimumTrackSize(WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE);
    EXPECT_EQ(afterShrink, (RECT{140 - minimum.cx, 25, 140, 130}));
    // The client area was sized and told so.
    ASSERT_FALSE(g_sizes.empty());
    EXPECT_EQ(g_sizes.back().x, minimum.cx - 12);
}

TEST_F(WindowInputTest, CaptionButtonsMinimiseMaximiseRestoreAndClose)
{
    const RECT screen = session.backend().workArea();
    bool zoomed = false, iconic = false;
    RECT maximised{};
    session.backend().click(ms(100), 1, buttonCentre(HTMAXBUTTON));
    session.backend().at(ms(150), [&] {
        zoomed = IsZoomed(hwnd);
        maximised = rect();
    });
    // The maximised window's restore button is where maximise was, on the wider caption.
    session.backend().at(ms(200), [&] { session.backend().click(ms(200), 1, buttonCentre(HTMAXBUTTON)); });
    session.backend().click(ms(300), 1, buttonCentre(HTMINBUTTON));
    session.backend().at(ms(350), [&] { iconic = IsIconic(hwnd); });
    session.backend().changeState(ms(400), 1, platform::SurfaceState::Normal);
    session.backend().click(ms(500), 1, buttonCentre(HTCLOSE));
    runUntil(5000);

    EXPECT_TRUE(zoomed);
    EXPECT_EQ(maximised, screen);
    EXPECT_TRUE(iconic);
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{SC_MAXIMIZE, SC_RESTORE, SC_MINIMIZE, SC_CLOSE}));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_LT(session.backend().now(), ms(600));
}

TEST_F(WindowInputTest, ReleasingOffTheButtonDoesNothing)
{
    const POINT close = buttonCentre(HTCLOSE);
    session.backend().drag(ms(100), 1, close, POINT{close.x - 40, close.y + 30});
    runUntil(300);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_TRUE(g_commands.empty());
    EXPECT_EQ(rect(), (RECT{25, 25, 100, 100}));
}

TEST_F(WindowInputTest, DoubleClickOnTheCaptionMaximisesThenRestores)
{
    session.backend().click(ms(100), 1, kCaption);
    session.backend().click(ms(200), 1, kCaption);
    session.backend().at(ms(300), [&] { EXPECT_TRUE(IsZoomed(hwnd)); });
    session.backend().click(ms(400), 1, POINT{200, 12});
    session.backend().click(ms(500), 1, POINT{200, 12});
    // Two clicks further apart than the double-click time are two clicks.
    session.backend().click(ms(1000), 1, kCaption);
    session.backend().click(ms(1600), 1, kCaption);
    runUntil(2000);
    EXPECT_FALSE(IsZoomed(hwnd));
    EXPECT_EQ(rect(), (RECT{25, 25, 100, 100}));
    EXPECT_EQ(g_commands, (std::vector<WPARAM>{SC_MOVE, SC_MAXIMIZE, SC_RESTORE, SC_MOVE, SC_MOVE}));
}

TEST_F(WindowInputTest, TheWindowFollowsWhatTheWindowManagerDid)
{
    session.backend().configure(ms(100), 1, RECT{200, 100, 300, 180});
    session.backend().changeState(ms(200), 1, platform::SurfaceState::Maximized);
    session.backend().configure(ms(200), 1, session.backend().workArea());
    session.backend().changeState(ms(300), 1, platform::SurfaceState::Normal);
    RECT moved{}, maximised{};
    bool zoomed = false;
    session.backend().at(ms(150), [&] { moved = rect(); });
    session.backend().at(ms(250), [&] {
        maximised = rect();
        zoomed = IsZoomed(hwnd);
    });
    runUntil(400);
    EXPECT_EQ(moved, (RECT{200, 100, 300, 180}));
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(maximised, session.backend().workArea());
    EXPECT_FALSE(IsZoomed(hwnd));
    EXPECT_EQ(rect(), (RECT{200, 100, 300, 180}));
}

TEST_F(WindowInputTest, AMoveHandedToAWindowManagerIsNotTrackedHere)
{
    session.backend().setWindowManager(true);
    session.backend().drag(ms(100), 1, kCaption, POINT{152, 63});
    runUntil(200);
    // The manager moves it and says so with a configure; until then it stays.
    EXPECT_EQ(rect(), (RECT{25, 25, 100, 100}));
    EXPECT_EQ(session.backend().moveResizeRequests(), 1u);
}

TEST_F(WindowInputTest, ClicksOnTheCaptionAreNotHandedToTheManagerAsMoves)
{
    // A manager told to move on a press may get the release too late and
    // go on moving; so only a drag past the threshold is handed over.
    session.backend().setWindowManager(true);
    session.backend().click(ms(100), 1, kCaption);
    session.backend().drag(ms(700), 1, kCaption, POINT{54, 16});  // a wobble within the threshold
    session.backend().click(ms(1400), 1, kCaption);
    session.backend().click(ms(1500), 1, kCaption);
    runUntil(1600);
    EXPECT_EQ(session.backend().moveResizeRequests(), 0u);
    EXPECT_TRUE(IsZoomed(hwnd));  // the double-click still maximises
}

struct ShowCall {
    int command;
    bool visible, iconic, zoomed, active;
};

TEST_F(WindowInputTest, ShowWindowCommandsFromANormalWindow)
{
    const ShowCall calls[] = {
        {SW_HIDE, false, false, false, false},         {SW_SHOWNORMAL, true, false, false, true},
        {SW_SHOWMINIMIZED, true, true, false, true},   {SW_RESTORE, true, false, false, true},
        {SW_SHOWMAXIMIZED, true, false, true, true},   {SW_MINIMIZE, true, true, false, false},
        {SW_RESTORE, true, false, true, true},  // back to maximised: it was maximised when minimised
        {SW_SHOWNORMAL, true, false, false, true},     {SW_MINIMIZE, true, true, false, false},
        {SW_SHOWNOACTIVATE, true, false, false, false}, {SW_SHOWMINNOACTIVE, true, true, false, false},
        {SW_SHOWNA, true, true, false, false},         {SW_SHOW, true, true, false, true},
        {SW_FORCEMINIMIZE, true, true, false, false},
    };
    bool wasVisible = true;
    for (const ShowCall& call : calls) {
        SCOPED_TRACE(call.command);
        EXPECT_EQ(ShowWindow(hwnd, call.command) != 0, wasVisible);
        EXPECT_EQ(IsWindowVisible(hwnd) != 0, call.visible);
        EXPECT_EQ(IsIconic(hwnd) != 0, call.iconic);
        EXPECT_EQ(IsZoomed(hwnd) != 0, call.zoomed);
        EXPECT_EQ(GetActiveWindow() == hwnd, call.active);
        wasVisible = call.visible;
    }
    // The normal rectangle survives all of it.
    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_EQ(rect(), (RECT{25, 25, 100, 100}));
    // A command outside 0-11 changes nothing.
    EXPECT_TRUE(ShowWindow(hwnd, 12));
    EXPECT_TRUE(IsWindowVisible(hwnd));
    EXPECT_FALSE(IsIconic(hwnd));
}

} // namespace
