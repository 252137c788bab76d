// Several monitors, headless: (0, 0) is the primary monitor's top-left
// whatever the display's own coordinates, the metrics say what each
// monitor and all of them measure, a window maximises and minimises on the
// monitor that holds most of it, boxes and menus open on their owner's, and
// a change of the monitors refits what the platform placed itself.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "chrome_probe.h"
#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/message_box_api.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/system_metrics.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"
#include "platform/chrome/menu_description.h"

using namespace testing_support;
using platform::Monitor;
using platform::MonitorList;

namespace {

// A monitor whose work area is all of it.
Monitor Whole(RECT rect, bool primary = false) { return Monitor{rect, rect, primary}; }

// The display's coordinates are the server's: never negative, the primary
// anywhere. Everything the core sees is shifted by the primary's corner.
struct Layout {
    const char* name;
    MonitorList monitors;
    POINT primaryCorner;  // on the display
    RECT other;           // the other monitor, as the core sees it
    RECT virtualScreen;   // as the core sees it
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

const Layout kLayouts[] = {
    {"PrimaryRight",
     {Whole({0, 0, 1024, 768}), Whole({1024, 0, 2048, 768}, true)},
     {1024, 0},
     {-1024, 0, 0, 768},
     {-1024, 0, 1024, 768}},
    {"PrimaryLeft",
     {Whole({0, 0, 1024, 768}, true), Whole({1024, 0, 1920, 600})},
     {0, 0},
     {1024, 0, 1920, 600},
     {0, 0, 1920, 768}},
    {"Stacked",
     {Whole({0, 0, 1024, 768}), Whole({0, 768, 1280, 1792}, true)},
     {0, 768},
     {0, -768, 1024, 0},
     {0, -768, 1280, 1024}},
};

RECT RectOf(HWND hwnd)
{
    RECT r{};
    GetWindowRect(hwnd, &r);
    return r;
}

class MonitorLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(MonitorLayout, TheOriginIsThePrimarysCornerAndTheMetricsSpanAll)
{
    const Layout& layout = GetParam();
    HeadlessSession session(layout.monitors);
    const Monitor& primary = *platform::PrimaryMonitor(layout.monitors);
    HWND window = CreateTestWindow({"MonitorLayout"});
    ShowWindow(window, SW_SHOWNORMAL);

    // Created at (25, 25), it is on the primary monitor.
    EXPECT_EQ(RectOf(window), (RECT{25, 25, 100, 100}));
    const RECT shown = session.backend().surface(1)->outer;
    EXPECT_EQ(shown, platform::Offset(RECT{25, 25, 100, 100}, layout.primaryCorner.x, layout.primaryCorner.y));
    EXPECT_EQ(session.desktop().backend().displayRect(1, RectOf(window)), shown);

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), platform::Width(primary.rect));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), platform::Height(primary.rect));
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), layout.virtualScreen.left);
    EXPECT_EQ(GetSystemMetrics(SM_YVIRTUALSCREEN), layout.virtualScreen.top);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), platform::Width(layout.virtualScreen));
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), platform::Height(layout.virtualScreen));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);

    // One on the other monitor, maximised, fills that one alone.
    const RECT onOther{layout.other.left + 40, layout.other.top + 40, layout.other.left + 240,
                       layout.other.top + 190};
    // Dragged by its caption, it follows the pointer there: the pointer's
    // place on the display is shifted as the window's is.
    session.backend().drag(ms(10), 1, POINT{52, 13}, POINT{152, 63});
    session.runUntil(ms(100));
    EXPECT_EQ(RectOf(window), (RECT{125, 75, 200, 150}));

    HWND other = CreateTestWindow({"MonitorLayout", &DefaultProc, onOther});
    ShowWindow(other, SW_MAXIMIZE);
    EXPECT_EQ(RectOf(other), layout.other);
    const Monitor& otherOnDisplay = &layout.monitors[0] == &primary ? layout.monitors[1] : layout.monitors[0];
    EXPECT_EQ(session.backend().surface(2)->outer, otherOnDisplay.rect);
    ShowWindow(other, SW_RESTORE);
    EXPECT_EQ(RectOf(other), onOther);
}

INSTANTIATE_TEST_SUITE_P(Monitors, MonitorLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Monitors, AtAScaleTheOriginIsShiftedOnTheDisplayBeforeDividing)
{
    // The desktop at twice 96 DPI, the primary on the right.
    HeadlessSession session(MonitorList{Whole({0, 0, 2048, 1536}), Whole({2048, 0, 4096, 1536}, true)}, 2);
    HWND window = CreateTestWindow({"ScaledMonitors"});
    ShowWindow(window, SW_SHOWNORMAL);
    EXPECT_EQ(session.backend().surface(1)->outer, (RECT{2098, 50, 2248, 200}));
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1024);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 2048);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);

    // The pointer 20 display pixels into the window is 10 logical ones in.
    session.backend().move(ms(10), 1, POINT{20, 20});
    session.runUntil(ms(20));
    EXPECT_EQ(session.desktop().pointerPosition(), (POINT{35, 35}));
    session.desktop().backend().warpPointer(POINT{-10, 10});
    ASSERT_FALSE(session.backend().pointerWarps().empty());
    EXPECT_EQ(session.backend().pointerWarps().back(), (POINT{2048 - 19, 21}));

    HWND left = CreateTestWindow({"ScaledMonitors", &DefaultProc, RECT{-500, 100, -300, 300}});
    ShowWindow(left, SW_SHOWMAXIMIZED);
    EXPECT_EQ(RectOf(left), (RECT{-1024, 0, 0, 768}));
    EXPECT_EQ(session.backend().surface(2)->outer, (RECT{0, 0, 2048, 1536}));
}

TEST(Monitors, AtAFractionalScaleAWindowMaximisedOnAnotherMonitorFillsItToTheEdge)
{
    // 1366 display pixels are no whole number of logical ones at 1.5: the
    // left monitor is the 910 logical pixels wholly inside it, and a window
    // maximised there is shown on the whole monitor, not one pixel short.
    HeadlessSession session(MonitorList{Whole({0, 0, 1366, 768}), Whole({1366, 0, 2902, 1152}, true)},
                            platform::ScaleFactor::FromQuarters(6));
    HWND window = CreateTestWindow({"FractionalMonitors", &DefaultProc, RECT{-500, 100, -300, 300}});
    ShowWindow(window, SW_SHOWMAXIMIZED);
    EXPECT_EQ(RectOf(window), (RECT{-910, 0, 0, 512}));
    EXPECT_EQ(session.backend().surface(1)->outer, (RECT{0, 0, 1366, 768}));
}

// Two monitors side by side, the primary on the right with a task bar of
// 30 pixels at its bottom, and a gap of 100 pixels before a third, smaller
// one further right.
MonitorList PrimaryRightWithTaskBar()
{
    return MonitorList{Whole({0, 0, 1024, 768}), Monitor{{1024, 0, 2048, 768}, {1024, 0, 2048, 738}, true},
                       Whole({2148, 0, 2788, 480})};
}

TEST(Monitors, MaximiseFillsTheWorkAreaOfTheMonitorThatHoldsMostOfTheWindow)
{
    struct Case {
        const char* name;
        RECT window;    // as the core sees it: the primary at (0, 0)
        RECT expected;  // the work area it maximises to
    };
    const RECT left{-1024, 0, 0, 768};
    const RECT primary{0, 0, 1024, 738};
    const RECT third{1124, 0, 1764, 480};
    const Case cases[] = {
        {"on the primary", {25, 25, 100, 100}, primary},
        {"on the left one", {-500, 100, -300, 300}, left},
        {"across, more on the left", {-150, 100, 50, 300}, left},
        {"across, more on the primary", {-50, 100, 150, 300}, primary},
        {"in the gap, nearer the third", {1070, 50, 1120, 100}, third},
        {"in the gap, nearer the primary", {1026, 50, 1070, 100}, primary},
        {"above everything", {-800, -400, -700, -300}, left},
    };
    for (const Case& c : cases) {
        HeadlessSession session(PrimaryRightWithTaskBar());
        HWND window = CreateTestWindow({"MaximiseOnMonitor", &DefaultProc, c.window});
        ShowWindow(window, SW_SHOWMAXIMIZED);
        EXPECT_EQ(RectOf(window), c.expected) << c.name;
    }
}

TEST(Monitors, AnIconicBarGoesToTheBottomLeftOfItsWindowsMonitor)
{
    HeadlessSession session(PrimaryRightWithTaskBar());
    HWND onLeft = CreateTestWindow({"IconicOnMonitor", &DefaultProc, RECT{-500, 100, -300, 300}});
    HWND onPrimary = CreateTestWindow({"IconicOnMonitor", &DefaultProc, RECT{25, 25, 100, 100}});
    for (HWND window : {onLeft, onPrimary}) {
        ShowWindow(window, SW_SHOWNORMAL);
        ShowWindow(window, SW_MINIMIZE);
    }
    EXPECT_EQ(RectOf(onLeft), (RECT{-1024, 768 - 26, -1024 + 160, 768}));
    EXPECT_EQ(RectOf(onPrimary), (RECT{0, 738 - 26, 160, 738}));
    ShowWindow(onLeft, SW_RESTORE);
    EXPECT_EQ(RectOf(onLeft), (RECT{-500, 100, -300, 300}));
}

TEST(Monitors, TheMessageBoxAndTheWindowMenuOpenOnTheirOwnersMonitor)
{
    HeadlessSession session(PrimaryRightWithTaskBar());
    // Its owner near the left monitor's left edge: centred on it, the box
    // would reach past that edge and is kept on the owner's monitor.
    HWND owner = CreateTestWindow({"BoxOwnerOnMonitor", &DefaultProc, RECT{-1020, 300, -960, 360}});
    ShowWindow(owner, SW_SHOWNORMAL);
    RECT box{};
    std::optional<platform::MenuDescription> menu;
    session.backend().at(ms(10), [&] { MessageBoxA(owner, "Text", "Caption", MB_ICONSTOP | MB_OK); });
    session.backend().at(ms(50), [&] {
        const auto boxes = seams::OpenMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        box = RectOf(boxes.front().window);
    });
    session.backend().key(ms(60), 2, VK_RETURN);
    // The menu asked for at the left monitor's bottom-right corner, where
    // the primary begins, is kept whole on the owner's monitor.
    session.backend().at(ms(100), [&] { PostMessageA(owner, WM_SYSCOMMAND, SC_KEYMENU, MAKELPARAM(-10, 760)); });
    session.backend().at(ms(150), [&] { menu = platform::DescribeOpenMenu(); });
    session.backend().at(ms(160), [&] {
        if (HWND open = seams::OpenSystemMenu())
            PostMessageA(open, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    session.runUntil(ms(300));

    EXPECT_EQ(box.left, -1024) << "kept on the owner's monitor, at its left edge";
    EXPECT_NEAR((box.top + box.bottom) / 2, 330, 1) << "centred on the owner's height";
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->windowRect.right, 0);
    EXPECT_EQ(menu->windowRect.bottom, 768);
}

// Records WM_DISPLAYCHANGE.
LPARAM g_displayChange = 0;
int g_displayChanges = 0;
LRESULT DisplayChangeProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DISPLAYCHANGE) {
        g_displayChange = lParam;
        ++g_displayChanges;
    }
    return DefaultProc(hwnd, message, wParam, lParam);
}

const MonitorList kTwoSideBySide{Whole({0, 0, 1024, 768}), Whole({1024, 0, 2048, 768}, true)};
// The dock left: the screen shrinks to 640 x 480, the primary with it.
const MonitorList kShrunk{Whole({0, 0, 640, 480}, true)};

TEST(Monitors, ADisplayChangeRefitsWhatThePlatformPlacedAndBringsBackAWindowOnNoMonitor)
{
    HeadlessSession session(kTwoSideBySide);
    g_displayChange = 0;
    HWND maximised = CreateTestWindow({"DisplayChange", &DisplayChangeProc, RECT{25, 25, 100, 100}});
    HWND onLeft = CreateTestWindow({"DisplayChange", &DisplayChangeProc, RECT{-600, 500, -400, 700}});
    HWND offAll = CreateTestWindow({"DisplayChange", &DisplayChangeProc, RECT{700, 300, 900, 450}});
    HWND restoresOffAll = CreateTestWindow({"DisplayChange", &DisplayChangeProc, RECT{800, 600, 1000, 700}});
    ShowWindow(maximised, SW_SHOWMAXIMIZED);
    for (HWND normal : {onLeft, offAll})
        ShowWindow(normal, SW_SHOWNORMAL);
    ShowWindow(restoresOffAll, SW_SHOWMAXIMIZED);
    ASSERT_EQ(RectOf(maximised), (RECT{0, 0, 1024, 768}));
    session.backend().changeMonitors(ms(100), kShrunk);
    session.runUntil(ms(200));

    // The left monitor is the primary now: what was (-600, 500) is (424, 500).
    EXPECT_EQ(RectOf(maximised), (RECT{0, 0, 640, 480})) << "refitted to the one monitor left";
    EXPECT_EQ(session.backend().surface(1)->outer, (RECT{0, 0, 640, 480}));
    EXPECT_EQ(RectOf(onLeft), (RECT{424, 280, 624, 480})) << "moved up just enough to be whole";
    EXPECT_EQ(RectOf(offAll), (RECT{440, 300, 640, 450})) << "left on no monitor: onto the nearest";
    EXPECT_EQ(g_displayChange, MAKELPARAM(640, 480));
    ShowWindow(restoresOffAll, SW_RESTORE);
    EXPECT_EQ(RectOf(restoresOffAll), (RECT{440, 380, 640, 480})) << "restored onto a monitor";
}

TEST(Monitors, AWorkAreaThatChangesAloneRefitsAMaximisedWindowButIsNoDisplayChange)
{
    HeadlessSession session(kTwoSideBySide);
    g_displayChanges = 0;
    HWND window = CreateTestWindow({"WorkAreaChange", &DisplayChangeProc});
    ShowWindow(window, SW_SHOWMAXIMIZED);
    session.backend().changeMonitors(ms(100), kShrunk);
    // Then a panel of 40 pixels appears along the top of the one monitor.
    session.backend().changeMonitors(ms(200), {Monitor{{0, 0, 640, 480}, {0, 40, 640, 480}, true}});
    session.runUntil(ms(300));
    EXPECT_EQ(g_displayChanges, 1) << "the monitors changed once; a work area is no display change";
    EXPECT_EQ(RectOf(window), (RECT{0, 40, 640, 480})) << "refitted below the panel";
}

TEST(Monitors, ANewPrimaryMovesTheOriginAndWindowsStayWhereTheyAreOnTheDisplay)
{
    HeadlessSession session(kTwoSideBySide);
    HWND window = CreateTestWindow({"NewPrimary"});
    HWND maximised = CreateTestWindow({"NewPrimary"});
    ShowWindow(window, SW_SHOWNORMAL);
    ShowWindow(maximised, SW_SHOWMAXIMIZED);
    const RECT onDisplay = session.backend().surface(1)->outer;
    session.backend().changeMonitors(ms(100), {Whole({0, 0, 1024, 768}, true), Whole({1024, 0, 2048, 768})});
    session.runUntil(ms(200));
    EXPECT_EQ(session.backend().surface(1)->outer, onDisplay);
    EXPECT_EQ(RectOf(window), (RECT{1049, 25, 1124, 100}));
    EXPECT_EQ(RectOf(maximised), (RECT{1024, 0, 2048, 768})) << "still filling the monitor it was on";
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    // Restored where it was on that monitor, not on the new primary.
    ShowWindow(maximised, SW_RESTORE);
    EXPECT_EQ(RectOf(maximised), (RECT{1049, 25, 1124, 100}));
}

TEST(Monitors, WithAManagerThatPlacesWindowsTheCoreTakesWhatItReports)
{
    HeadlessSession session(kTwoSideBySide);
    session.backend().setPlacesWindows(true);
    session.backend().setWindowManager(true);
    HWND window = CreateTestWindow({"ManagerRefits"});
    ShowWindow(window, SW_SHOWMAXIMIZED);
    // The manager maximised it to the primary, and refits it after the change.
    session.backend().configure(ms(10), 1, RECT{1024, 0, 2048, 768});
    session.backend().changeMonitors(ms(100), kShrunk);
    session.backend().configure(ms(110), 1, RECT{0, 0, 640, 480});
    const std::size_t asked = session.backend().geometryRequests().size();
    session.runUntil(ms(200));
    EXPECT_EQ(session.backend().geometryRequests().size(), asked) << "nothing asked on top of the manager";
    EXPECT_EQ(RectOf(window), (RECT{0, 0, 640, 480}));
    EXPECT_TRUE(IsZoomed(window));
}

// A maximise a manager took and never carried out, with the manager gone
// by then: the core does it on the window's own monitor, as it maximises
// with no manager at all.
TEST(MonitorsWithoutAnAnswer, AMaximiseNobodyCarriedOutFillsTheWindowsMonitor)
{
    HeadlessSession session(MonitorList{Whole({0, 0, 1024, 768}, true), Whole({1024, 0, 1920, 600})});
    session.backend().setWindowManager(true);
    session.backend().setPlacesWindows(true);
    HWND window = CreateTestWindow({"UnansweredMaximise", &DefaultProc, RECT{1100, 25, 1175, 100}});
    session.backend().at(ms(10), [&] { ShowWindow(window, SW_SHOWNORMAL); });
    session.backend().at(ms(20), [&] { ShowWindow(window, SW_SHOWMAXIMIZED); });
    session.backend().at(ms(100), [&] {
        session.backend().setWindowManager(false);
        session.backend().setPlacesWindows(false);
    });
    session.backend().post(ms(100),
                           platform::BackendEvent::stateUnanswered(kMainSurface, platform::SurfaceState::Maximized));
    session.runUntil(ms(300));
    EXPECT_EQ(RectOf(window), (RECT{1024, 0, 1920, 600}));
    EXPECT_TRUE(IsZoomed(window));
}

} // namespace
