// A display whose window manager carries out show states and decides the
// keyboard focus: the core asks, and takes as true only what the display
// reports. After every step the window's rectangle is the display's.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/core/frame_layout.h"

using namespace testing_support;
using platform::SurfaceState;

namespace {

constexpr RECT kStart{25, 25, 100, 100};

class ManagedDisplayTest : public ::testing::Test {
public:
    void SetUp() override
    {
        session.backend().setWindowManager(true);
        session.backend().setPlacesWindows(true);
        session.backend().setReportsFocus(true);
        hwnd = CreateTestWindow({"ManagedDisplayTest"});
        ASSERT_NE(hwnd, nullptr);
    }

    void runUntil(long long end) { session.runUntil(ms(end)); }

    RECT rect() const
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }
    RECT displayed() { return session.backend().surface(kMainSurface)->outer; }

    // The caption's maximise/restore button, window coordinates.
    POINT maxButton() const
    {
        const platform::Window* window = const_cast<HeadlessSession&>(session).desktop().find(hwnd);
        const RECT r = platform::CaptionButtonRect(window->layout(), HTMAXBUTTON);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    void focus(long long at, bool focused)
    {
        session.backend().post(ms(at), platform::BackendEvent::focusChanged(kMainSurface, focused));
    }

    HeadlessSession session;
    HWND hwnd = nullptr;
};

// Every way of maximising and restoring asks for the state only; the size
// comes with the manager's configure, and a state that comes back other
// than asked leaves the window where the manager has it.
TEST_F(ManagedDisplayTest, StatesAreAskedForAndTheirRectanglesTaken)
{
    struct Path {
        const char* name;
        std::function<void(ManagedDisplayTest&, long long)> maximise;
    };
    const Path paths[] = {
        {"maximise button", [](ManagedDisplayTest& t, long long at) {
             t.session.backend().click(ms(at), kMainSurface, t.maxButton());
         }},
        {"caption double-click", [](ManagedDisplayTest& t, long long at) {
             t.session.backend().click(ms(at), kMainSurface, POINT{30, 12});
             t.session.backend().click(ms(at + 50), kMainSurface, POINT{30, 12});
         }},
        {"ShowWindow", [](ManagedDisplayTest& t, long long at) {
             t.session.backend().at(ms(at), [&t] { ShowWindow(t.hwnd, SW_SHOWMAXIMIZED); });
         }},
    };
    const RECT area = session.backend().workArea();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    long long t = 100;
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        std::vector<RECT> seen;
        const auto check = [&](long long at) {
            session.backend().at(ms(at), [&] {
                seen.push_back(rect());
                EXPECT_EQ(rect(), displayed()) << "at " << at;
            });
        };
        path.maximise(*this, t);
        check(t + 100);
        // The manager maximises it.
        session.backend().configure(ms(t + 150), kMainSurface, area);
        session.backend().changeState(ms(t + 150), kMainSurface, SurfaceState::Maximized);
        check(t + 200);
        // Restored by the button, the manager puts it back.
        session.backend().at(ms(t + 250), [this, t] { session.backend().click(ms(t + 250), kMainSurface, maxButton()); });
        check(t + 300);
        session.backend().configure(ms(t + 350), kMainSurface, kStart);
        session.backend().changeState(ms(t + 350), kMainSurface, SurfaceState::Normal);
        check(t + 400);
        // Asked again, the manager answers with a state that is not
        // maximised and no configure: the window stays as it is.
        path.maximise(*this, t + 500);
        session.backend().changeState(ms(t + 700), kMainSurface, SurfaceState::Normal);
        check(t + 800);
        runUntil(t + 900);
        // Restoring may ask for the normal rectangle; nothing else is asked.
        for (const RECT& asked : session.backend().geometryRequests())
            EXPECT_EQ(asked, kStart) << "the core asked for a rectangle of its own";
        ASSERT_EQ(seen.size(), 5u);
        EXPECT_EQ(seen[1], area);
        EXPECT_EQ(seen[3], kStart);
        EXPECT_EQ(seen[4], kStart) << "a refused maximise took some rectangle of the core's own";
        EXPECT_FALSE(IsZoomed(hwnd));
        t += 1000;
    }
}

TEST_F(ManagedDisplayTest, ActivationFollowsTheFocusTheDisplayGives)
{
    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_EQ(GetActiveWindow(), nullptr) << "active before the focus came";
    EXPECT_FALSE(session.backend().focusRequests().empty()) << "showing did not ask for the focus";

    bool activeOnFocus = false, activeAfterMinimise = false, activeAfterRefusal = false, activeAfterLoss = true;
    focus(100, true);
    session.backend().at(ms(150), [&] { activeOnFocus = GetActiveWindow() == hwnd; });
    // Minimising asks the manager; until the focus goes, the window is active.
    session.backend().at(ms(200), [&] { ShowWindow(hwnd, SW_MINIMIZE); });
    session.backend().at(ms(250), [&] { activeAfterMinimise = GetActiveWindow() == hwnd; });
    // A manager that refuses to iconify (i3) leaves it normal and focused.
    session.backend().changeState(ms(1300), kMainSurface, SurfaceState::Normal);
    session.backend().at(ms(1350), [&] {
        activeAfterRefusal = GetActiveWindow() == hwnd && session.desktop().find(hwnd)->captionActive();
    });
    focus(1400, false);
    session.backend().at(ms(1450), [&] { activeAfterLoss = GetActiveWindow() == hwnd; });
    runUntil(1500);
    EXPECT_TRUE(activeOnFocus);
    EXPECT_TRUE(activeAfterMinimise);
    EXPECT_TRUE(activeAfterRefusal) << "the caption went inactive while the window kept the focus";
    EXPECT_FALSE(activeAfterLoss);

    // A click on the caption or the client area moves the focus by itself
    // where the display decides it; the caption changes only when it comes.
    session.backend().click(ms(1600), kMainSurface, POINT{30, 50});
    session.backend().click(ms(1700), kMainSurface, POINT{30, 12});
    bool activeBeforeFocus = true;
    session.backend().at(ms(1750), [&] { activeBeforeFocus = GetActiveWindow() == hwnd; });
    runUntil(1800);
    EXPECT_FALSE(activeBeforeFocus);
}

// A state the display's manager never carried out, where the display finds
// there is no manager after all: the core does it as it does with none, an
// iconic bar at the bottom-left or the work area, and shows it.
TEST_F(ManagedDisplayTest, AStateNobodyCarriedOutIsDoneByTheCore)
{
    struct Case {
        const char* name;
        int show;                 // what the program asks for
        SurfaceState unanswered;  // what the display says nobody did
        RECT expected;
    };
    const Case cases[] = {
        {"minimised", SW_MINIMIZE, SurfaceState::Minimized, RECT{0, 768 - 26, 160, 768}},
        {"maximised", SW_SHOWMAXIMIZED, SurfaceState::Maximized, RECT{0, 0, 1024, 768}},
        // The program restored it meanwhile: the old request is no news.
        {"restored since", SW_MINIMIZE, SurfaceState::Maximized, kStart},
    };
    long long t = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.backend().setWindowManager(true);
        session.backend().setPlacesWindows(true);
        session.backend().at(ms(t + 10), [this] { ShowWindow(hwnd, SW_SHOWNORMAL); });
        session.backend().at(ms(t + 20), [this, c] { ShowWindow(hwnd, c.show); });
        // The manager's rectangle for the window was never sent: it is still where it was.
        std::size_t presents = 0;
        session.backend().at(ms(t + 100), [&] {
            EXPECT_EQ(rect(), kStart);
            presents = session.backend().surface(kMainSurface)->presentCount;
            session.backend().setWindowManager(false);
            session.backend().setPlacesWindows(false);
        });
        session.backend().post(ms(t + 100), platform::BackendEvent::stateUnanswered(kMainSurface, c.unanswered));
        runUntil(t + 300);
        EXPECT_EQ(rect(), c.expected);
        EXPECT_EQ(displayed(), c.expected);
        if (c.expected != kStart) {
            EXPECT_GT(session.backend().surface(kMainSurface)->presentCount, presents) << "not shown again";
        }
        ShowWindow(hwnd, SW_RESTORE);
        runUntil(t + 400);
        EXPECT_EQ(rect(), kStart) << "the restore lost the normal rectangle";
        t += 1000;
    }
}

// With nobody else deciding the focus, a click in the client area activates.
TEST(UnmanagedDisplay, AClickActivatesItsWindow)
{
    HeadlessSession session;
    HWND first = CreateTestWindow({"UnmanagedFirst"});
    HWND second = CreateTestWindow({"UnmanagedSecond", &DefaultProc, RECT{200, 200, 300, 300}});
    ShowWindow(first, SW_SHOWNORMAL);
    ShowWindow(second, SW_SHOWNORMAL);
    ASSERT_EQ(GetActiveWindow(), second);
    session.backend().click(ms(100), kMainSurface, POINT{30, 50});
    session.runUntil(ms(200));
    EXPECT_EQ(GetActiveWindow(), first);
}

} // namespace
