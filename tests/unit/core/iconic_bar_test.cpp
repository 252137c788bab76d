// A minimised window with no window manager: an iconic title bar at the
// bottom-left of the screen, several in a row, restored from its buttons or
// a double-click to where it was. With a manager nothing of this happens.
#include <gtest/gtest.h>

#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"
#include "platform/core/frame_layout.h"
#include "platform/gfx/system_colors.h"

using namespace testing_support;
using platform::ColorScheme;
using platform::SchemePixel;

namespace {

// The 1024 x 768 headless screen's bottom row of bars.
constexpr RECT Bar(int slot) { return RECT{160 * slot, 768 - 26, 160 * slot + 160, 768}; }

RECT RectOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

void RunUntil(HeadlessSession& session, long long end)
{
    session.backend().at(ms(end), [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
}

// The centre of a part of the bar, in its window coordinates.
POINT BarPoint(LRESULT hit)
{
    const platform::FrameLayout layout = platform::ComputeFrameLayout(
        SIZE{160, 26}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, platform::FrameState::Minimized);
    const RECT r = hit == HTCAPTION ? layout.title : platform::CaptionButtonRect(layout, hit);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST(IconicBar, MinimisedWindowsLineUpAtTheBottomLeftAndFreePlacesAreTakenAgain)
{
    HeadlessSession session;
    std::vector<HWND> windows;
    for (int i = 0; i < 3; ++i) {
        windows.push_back(CreateTestWindow({"IconicBarRow", &DefaultProc, RECT{25 + 10 * i, 25, 100 + 10 * i, 100}}));
        ShowWindow(windows.back(), SW_SHOWNORMAL);
        ShowWindow(windows.back(), SW_MINIMIZE);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RectOf(windows[i]), Bar(i)) << i;
        const auto* surface = session.backend().surface(static_cast<platform::SurfaceId>(i + 1));
        EXPECT_EQ(surface->outer, Bar(i));
        EXPECT_EQ(surface->state, platform::SurfaceState::Minimized);
        EXPECT_TRUE(IsIconic(windows[i]));
    }
    ShowWindow(windows[1], SW_RESTORE);
    EXPECT_EQ(RectOf(windows[1]), (RECT{35, 25, 110, 100}));
    HWND fourth = CreateTestWindow({"IconicBarRow"});
    ShowWindow(fourth, SW_SHOWMINIMIZED);
    EXPECT_EQ(RectOf(fourth), Bar(1));
    ShowWindow(windows[1], SW_MINIMIZE);
    EXPECT_EQ(RectOf(windows[1]), Bar(3));
}

TEST(IconicBar, ShowsTheCaptionAndItsThreeButtons)
{
    HeadlessSession session;
    HWND hwnd = CreateTestWindow({"IconicBarLook"});
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(hwnd, SW_MINIMIZE);
    session.desktop().presentDamage();
    const platform::Bitmap& screen = session.backend().surface(kMainSurface)->screen;
    ASSERT_EQ(screen.width(), 160);
    ASSERT_EQ(screen.height(), 26);
    const platform::FrameLayout& layout = session.desktop().find(hwnd)->layout();
    // Minimising gave activation away: the caption is the inactive one, and
    // the title has room in it.
    const platform::Pixel caption = SchemePixel(ColorScheme::Classic, COLOR_INACTIVECAPTION);
    int captionPixels = 0;
    for (LONG x = layout.caption.left; x < layout.caption.right; ++x)
        captionPixels += screen.at(x, layout.caption.top + 1) == caption ? 1 : 0;
    EXPECT_GT(captionPixels, 60);
    EXPECT_GT(platform::Width(layout.title), 40);
    // Three raised buttons at the right end: restore, maximise, close.
    for (LRESULT hit : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
        const RECT b = platform::CaptionButtonRect(layout, hit);
        ASSERT_FALSE(platform::IsEmpty(b)) << hit;
        EXPECT_EQ(screen.at(b.left, b.top), SchemePixel(ColorScheme::Classic, COLOR_BTNHIGHLIGHT)) << hit;
        EXPECT_EQ(screen.at(b.right - 1, b.bottom - 1), SchemePixel(ColorScheme::Classic, COLOR_3DDKSHADOW)) << hit;
    }
    EXPECT_EQ(platform::CaptionButtonCommand(layout, HTMINBUTTON), SC_RESTORE);
}

TEST(IconicBar, ItsButtonsAndADoubleClickDoWhatTheySay)
{
    struct Case {
        const char* name;
        LRESULT part;
        bool doubleClick;
        RECT after;     // the window's rectangle once handled
        bool alive;
    };
    const Case cases[] = {
        {"restore button", HTMINBUTTON, false, RECT{25, 25, 100, 100}, true},
        {"double-click on the caption", HTCAPTION, true, RECT{25, 25, 100, 100}, true},
        {"maximise button", HTMAXBUTTON, false, RECT{0, 0, 1024, 768}, true},
        {"close button", HTCLOSE, false, RECT{}, false},
        // A single click only activates it; it stays a bar.
        {"click on the caption", HTCAPTION, false, Bar(0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessSession session;
        HWND hwnd = CreateTestWindow({"IconicBarButtons"});
        ShowWindow(hwnd, SW_SHOWNORMAL);
        ShowWindow(hwnd, SW_MINIMIZE);
        ASSERT_EQ(RectOf(hwnd), Bar(0));
        session.backend().click(ms(100), kMainSurface, BarPoint(c.part));
        if (c.doubleClick)
            session.backend().click(ms(200), kMainSurface, BarPoint(c.part));
        RunUntil(session, 400);
        EXPECT_EQ(IsWindow(hwnd) != FALSE, c.alive);
        if (c.alive) {
            EXPECT_EQ(RectOf(hwnd), c.after);
        }
    }
}

TEST(IconicBar, OnAScaledDesktopItIsTheScaledBarAtTheScreensCorner)
{
    HeadlessSession session(ms(600'000), 2);
    HWND hwnd = CreateTestWindow({"IconicBarScaled"});
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_EQ(RectOf(hwnd), Bar(0));
    EXPECT_EQ(session.backend().surface(kMainSurface)->outer, (RECT{0, 1536 - 52, 320, 1536}));
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_EQ(session.backend().surface(kMainSurface)->outer, (RECT{50, 50, 200, 200}));
}

TEST(IconicBar, WithAWindowManagerMinimisingLeavesThePlaceAlone)
{
    HeadlessSession session;
    session.backend().setWindowManager(true);
    HWND hwnd = CreateTestWindow({"IconicBarManaged"});
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(RectOf(hwnd), (RECT{25, 25, 100, 100}));
    EXPECT_EQ(session.backend().surface(kMainSurface)->outer, (RECT{25, 25, 100, 100}));
}

} // namespace
