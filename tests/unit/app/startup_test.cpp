// The program's start: the main window InitInstance makes, the show state it
// is shown with, and the classes the framework reports for its objects.
#include <gtest/gtest.h>

#include "app/blink_app.h"
#include "frame/blink_frame.h"
#include "headless_session.h"
#include "platform/core/desktop.h"
#include "platform/api/rect.h"
#include "platform/gfx/icons.h"

using namespace testing_support;

namespace {

class StartupTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The frame deletes itself when its window goes.
        if (CWnd* main = theApp.m_pMainWnd)
            main->DestroyWindow();
        theApp.m_pMainWnd = nullptr;
    }

    HeadlessSession session;
};

TEST_F(StartupTest, InitInstanceCreatesShowsAndStartsTheMainWindow)
{
    theApp.m_nCmdShow = SW_SHOWNORMAL;
    ASSERT_TRUE(theApp.InitInstance());

    auto* frame = dynamic_cast<CBlinkFrame*>(theApp.m_pMainWnd);
    ASSERT_NE(frame, nullptr);
    HWND hwnd = frame->m_hWnd;
    ASSERT_TRUE(IsWindow(hwnd));

    char title[32];
    GetWindowTextA(hwnd, title, sizeof title);
    EXPECT_STREQ(title, "Kelvaro");
    const DWORD style = static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_STYLE));
    EXPECT_EQ(style & ~WS_VISIBLE, WS_OVERLAPPEDWINDOW);
    EXPECT_TRUE(style & WS_VISIBLE);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrA(hwnd, GWL_EXSTYLE)), WS_EX_CLIENTEDGE);

    RECT rect;
    GetWindowRect(hwnd, &rect);
    EXPECT_EQ(rect, (RECT{25, 25, 100, 100}));
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client, (RECT{0, 0, 63, 44}));

    const platform::TimerEntry* timer = session.desktop().timers().find(hwnd, 1);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->period, ms(500));
    EXPECT_EQ(timer->proc, nullptr);
    EXPECT_EQ(session.desktop().timers().size(), 1u);

    EXPECT_TRUE(frame->m_strText == "Hello World");
    EXPECT_EQ(frame->m_strText.GetLength(), 11);

    // The display has the window where the program put it, with its title.
    const auto* surface = session.backend().surface(kMainSurface);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->outer, (RECT{25, 25, 100, 100}));
    EXPECT_EQ(surface->title, "Kelvaro");
    EXPECT_EQ(surface->state, platform::SurfaceState::Normal);
}

TEST_F(StartupTest, TheCaptionShowsTheFrameClasssSmallIcon)
{
    theApp.m_nCmdShow = SW_SHOWNORMAL;
    ASSERT_TRUE(theApp.InitInstance());
    session.desktop().presentDamage();
    const platform::Bitmap& shown = session.backend().surface(kMainSurface)->screen;
    // The default application icon at the caption's left end, up to where
    // the minimise button lies over it.
    const platform::Icon& icon = platform::ApplicationIcon(platform::IconSize::Small);
    int opaque = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < 14; ++x)
            if (icon.mask.at(x, y)) {
                ++opaque;
                EXPECT_EQ(shown.at(5 + x, 5 + y), icon.color.at(x, y)) << x << "," << y;
            }
    EXPECT_GT(opaque, 100);
}

TEST_F(StartupTest, TheDefaultFrameClassHasTheFrameworksAttributes)
{
    theApp.m_nCmdShow = SW_SHOWNORMAL;
    ASSERT_TRUE(theApp.InitInstance());
    HWND hwnd = theApp.m_pMainWnd->m_hWnd;
    const platform::Window* window = session.desktop().find(hwnd);
    ASSERT_NE(window, nullptr);
    const WNDCLASSA& wc = window->windowClass().attributes;
    EXPECT_EQ(wc.style, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    EXPECT_EQ(wc.hbrBackground, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    EXPECT_EQ(wc.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_EQ(wc.hIcon, LoadIconA(nullptr, IDI_APPLICATION));
}

TEST_F(StartupTest, ObjectsReportTheFrameworksRuntimeClasses)
{
    EXPECT_EQ(theApp.GetRuntimeClass(), RUNTIME_CLASS(CWinApp));
    EXPECT_TRUE(theApp.IsKindOf(RUNTIME_CLASS(CWinThread)));
    EXPECT_FALSE(theApp.IsKindOf(RUNTIME_CLASS(CWnd)));

    theApp.m_nCmdShow = SW_SHOWNORMAL;
    ASSERT_TRUE(theApp.InitInstance());
    CWnd* frame = theApp.m_pMainWnd;
    EXPECT_EQ(frame->GetRuntimeClass(), RUNTIME_CLASS(CFrameWnd));
    EXPECT_STREQ(frame->GetRuntimeClass()->m_lpszClassName, "CFrameWnd");
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(frame->IsKindOf(RUNTIME_CLASS(CCmdTarget)));
    EXPECT_FALSE(frame->IsKindOf(RUNTIME_CLASS(CWinApp)));
}

// What the window looks like after start-up for each start-up show state.
struct ShowCase {
    const char* env;  // null: not set
    int cmdShow;
    bool visible;
    bool iconic;
    bool zoomed;
    bool active;
    bool warns;
};

std::ostream& operator<<(std::ostream& os, const ShowCase& c) { return os << (c.env ? c.env : "(unset)"); }

class StartupShowState : public ::testing::TestWithParam<ShowCase> {};

TEST_P(StartupShowState, TheWindowTakesTheStateThePprocessWasStartedWith)
{
    const ShowCase& c = GetParam();
    ScopedEnv env("STARTUP_SHOW_WINDOW", c.env);
    HeadlessSession session;
    struct Seen {
        int cmdShow = -1;
        bool visible = false, iconic = false, zoomed = false, active = false;
        platform::SurfaceState surface = platform::SurfaceState::Hidden;
    } seen;
    session.backend().at(ms(1), [&] {
        HWND hwnd = theApp.m_pMainWnd->m_hWnd;
        seen.cmdShow = theApp.m_nCmdShow;
        seen.visible = IsWindowVisible(hwnd);
        seen.iconic = IsIconic(hwnd);
        seen.zoomed = IsZoomed(hwnd);
        seen.active = GetActiveWindow() == hwnd;
        seen.surface = session.backend().surface(kMainSurface)->state;
    });
    session.backend().requestClose(ms(2), kMainSurface);

    ::testing::internal::CaptureStderr();
    const int status = session.runProgram();
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen.cmdShow, c.cmdShow);
    EXPECT_EQ(seen.visible, c.visible);
    EXPECT_EQ(seen.iconic, c.iconic);
    EXPECT_EQ(seen.zoomed, c.zoomed);
    EXPECT_EQ(seen.active, c.active);
    const auto expectedSurface = !c.visible ? platform::SurfaceState::Hidden
                                 : c.iconic ? platform::SurfaceState::Minimized
                                 : c.zoomed ? platform::SurfaceState::Maximized
                                            : platform::SurfaceState::Normal;
    EXPECT_EQ(seen.surface, expectedSurface);
    if (c.warns) {
        EXPECT_NE(err.find("STARTUP_SHOW_WINDOW"), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    AllStates, StartupShowState,
    ::testing::Values(
        //        env       cmdShow visible iconic zoomed active warns
        ShowCase{nullptr, 10, true, false, false, true, false},
        ShowCase{"", 10, true, false, false, true, false},
        ShowCase{"0", 0, false, false, false, false, false},
        ShowCase{"1", 1, true, false, false, true, false},
        ShowCase{"2", 2, true, true, false, true, false},
        ShowCase{"3", 3, true, false, true, true, false},
        ShowCase{"4", 4, true, false, false, false, false},
        ShowCase{"5", 5, true, false, false, true, false},
        ShowCase{"6", 6, true, true, false, false, false},
        ShowCase{"7", 7, true, true, false, false, false},
        ShowCase{"8", 8, true, false, false, false, false},
        ShowCase{"9", 9, true, false, false, true, false},
        ShowCase{"10", 10, true, false, false, true, false},
        ShowCase{"11", 11, true, true, false, false, false},
        ShowCase{"SW_SHOWMAXIMIZED", 3, true, false, true, true, false},
        ShowCase{"sw_showminnoactive", 7, true, true, false, false, false},
        ShowCase{"SW_HIDE", 0, false, false, false, false, false},
        ShowCase{"12", 10, true, false, false, true, true},
        ShowCase{"-1", 10, true, false, false, true, true},
        ShowCase{" 3", 10, true, false, false, true, true},
        ShowCase{"maximized", 10, true, false, false, true, true},
        ShowCase{"SW_SHOWMAXIMIZEDX", 10, true, false, false, true, true}));

} // namespace
