// The message queue's retrieval order and the timers' schedule, driven on
// the virtual clock through the public API.
#include <gtest/gtest.h>

#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/class_api.h"
#include "platform/api/gdi_api.h"
#include "platform/api/message_api.h"
#include "platform/api/paint_api.h"
#include "platform/core/timer_table.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"

using namespace testing_support;

namespace {

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hwnd = CreateTestWindow();
        ASSERT_NE(hwnd, nullptr);
    }

    // Everything retrievable now, without letting the clock move.
    std::vector<MSG> Drain()
    {
        std::vector<MSG> taken;
        MSG msg;
        while (taken.size() < 100 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(msg);
            if (msg.message == WM_PAINT)
                ValidateRect(msg.hwnd, nullptr);
        }
        return taken;
    }

    // The times of the first `count` WM_TIMERs GetMessage returns.
    std::vector<long long> TickTimes(int count, platform::Instant workPerTick = {})
    {
        std::vector<long long> times;
        MSG msg;
        while (static_cast<int>(times.size()) < count && GetMessageA(&msg, nullptr, 0, 0) > 0) {
            if (msg.message == WM_TIMER) {
                times.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(session.backend().now()).count());
                session.backend().advanceTo(session.backend().now() + workPerTick);
            } else {
                DispatchMessageA(&msg);
            }
        }
        return times;
    }

    HeadlessSession session;
    HWND hwnd = nullptr;
};

TEST_F(QueueTest, RetrievalOrderIsPostedQuitInputPaintTimer)
{
    SetTimer(hwnd, 1, 100, nullptr);
    session.backend().advanceTo(ms(150));
    ShowWindow(hwnd, SW_SHOWNA);  // the window now owes a paint
    platform::BackendEvent key;
    key.type = platform::BackendEvent::Type::KeyPressed;
    key.surface = 1;
    key.virtualKey = 'A';
    session.backend().post(ms(150), key);
    PostMessageA(hwnd, WM_USER, 1, 0);
    PostMessageA(hwnd, WM_USER, 2, 0);
    PostQuitMessage(7);

    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 6u);
    EXPECT_EQ(taken[0].message, WM_USER);
    EXPECT_EQ(taken[0].wParam, 1u);
    EXPECT_EQ(taken[1].message, WM_USER);
    EXPECT_EQ(taken[1].wParam, 2u);
    EXPECT_EQ(taken[2].message, WM_QUIT);
    EXPECT_EQ(taken[2].wParam, 7u);
    EXPECT_EQ(taken[3].message, WM_KEYDOWN);
    EXPECT_EQ(taken[4].message, WM_PAINT);
    EXPECT_EQ(taken[5].message, WM_TIMER);
}

TEST_F(QueueTest, GetMessageReturnsZeroWithTheQuitCode)
{
    PostQuitMessage(42);
    MSG msg;
    EXPECT_EQ(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 42u);
}

TEST_F(QueueTest, AStalledThreadGetsOneTickNotABurst)
{
    SetTimer(hwnd, 1, 100, nullptr);
    session.backend().advanceTo(ms(3000));  // thirty periods with nobody reading
    std::vector<MSG> taken = Drain();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].message, WM_TIMER);
    // The next one is a full period after the stall ends, not at once.
    EXPECT_EQ(session.desktop().timers().nextDeadline(), ms(3100));
}

TEST_F(QueueTest, TicksKeepTheirPhaseOverManyPeriods)
{
    SetTimer(hwnd, 1, 500, nullptr);
    // Each tick costs 7 ms of work; the schedule must not slide by it.
    std::vector<long long> times = TickTimes(1000, ms(7));
    ASSERT_EQ(times.size(), 1000u);
    for (std::size_t k = 0; k < times.size(); ++k)
        ASSERT_EQ(times[k], 500 * static_cast<long long>(k + 1)) << "tick " << k;
}

TEST_F(QueueTest, SettingAnExistingIdReplacesAndRestartsIt)
{
    SetTimer(hwnd, 1, 500, nullptr);
    session.backend().advanceTo(ms(300));
    EXPECT_EQ(SetTimer(hwnd, 1, 200, nullptr), 1u);
    EXPECT_EQ(session.desktop().timers().size(), 1u);
    std::vector<long long> times = TickTimes(3);
    EXPECT_EQ(times, (std::vector<long long>{500, 700, 900}));
}

TEST_F(QueueTest, TimerEdgeCases)
{
    // Periods below 10 ms are raised to 10 ms.
    SetTimer(hwnd, 2, 1, nullptr);
    EXPECT_EQ(session.desktop().timers().find(hwnd, 2)->period, ms(10));
    // A timer on something that is not a window is refused.
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 100, nullptr), 0u);
    // Id 0 on a window gets an id of its own: the one returned, carried by
    // WM_TIMER and taken by KillTimer.
    const UINT_PTR given = SetTimer(hwnd, 0, 100, nullptr);
    EXPECT_NE(given, 0u);
    EXPECT_NE(given, 2u);
    EXPECT_NE(session.desktop().timers().find(hwnd, given), nullptr);
    EXPECT_EQ(session.desktop().timers().find(hwnd, 0), nullptr);
    EXPECT_TRUE(KillTimer(hwnd, given));
    EXPECT_TRUE(KillTimer(hwnd, 2));
    EXPECT_FALSE(KillTimer(hwnd, 2));
    // Destroying the window takes its timers with it.
    SetTimer(hwnd, 3, 100, nullptr);
    SetTimer(hwnd, 4, 100, nullptr);
    DestroyWindow(hwnd);
    EXPECT_TRUE(session.desktop().timers().empty());
}

TEST_F(QueueTest, TimersOfSeveralWindowsComeInDeadlineOrder)
{
    HWND other = CreateTestWindow();
    SetTimer(hwnd, 1, 300, nullptr);
    SetTimer(other, 1, 200, nullptr);
    MSG msg;
    std::vector<std::pair<HWND, long long>> seen;
    while (seen.size() < 4 && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_TIMER)
            seen.emplace_back(msg.hwnd,
                              std::chrono::duration_cast<std::chrono::milliseconds>(session.backend().now()).count());
    }
    // At 600 both are due: the older timer goes first.
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, long long>>{{other, 200}, {hwnd, 300}, {other, 400}, {hwnd, 600}}));
}

TEST_F(QueueTest, AnIdleLoopSleepsOncePerTick)
{
    SetTimer(hwnd, 1, 500, nullptr);
    ShowWindow(hwnd, SW_SHOWNA);
    TickTimes(20);
    // One sleep per tick; the first paint is made before the first sleep.
    EXPECT_EQ(session.backend().sleepCount(), 20u);
}

TEST_F(QueueTest, DamageReachesTheDisplayInOneStepWhenTheLoopGoesIdle)
{
    ShowWindow(hwnd, SW_SHOWNA);
    SetTimer(hwnd, 1, 100, nullptr);
    const auto* surface = session.backend().surface(session.desktop().find(hwnd)->surface());
    ASSERT_NE(surface, nullptr);
    // Looking at the queue paints what is owed but shows nothing yet.
    Drain();
    HDC dc = GetDC(hwnd);
    TextOutA(dc, 0, 0, "x", 1);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(surface->presentCount, 0u);
    EXPECT_EQ(session.backend().sleepCount(), 0u);
    // Going idle presents the frame, the erase and the text together, then sleeps.
    MSG msg;
    ASSERT_GT(GetMessageA(&msg, nullptr, 0, 0), 0);
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_EQ(surface->presentCount, 1u);
    EXPECT_EQ(session.backend().sleepCount(), 1u);
}

int g_procCalls = 0;
void CountingTimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_procCalls; }

TEST_F(QueueTest, OnlyTheCallbackATimerWasSetWithIsCalled)
{
    g_procCalls = 0;
    SetTimer(hwnd, 5, 100, &CountingTimerProc);
    MSG msg;
    while (g_procCalls < 2 && GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    EXPECT_EQ(g_procCalls, 2);
    EXPECT_EQ(session.backend().now(), ms(200));
    // A posted WM_TIMER whose lParam is no registered callback is not called.
    MSG forged{};
    forged.hwnd = hwnd;
    forged.message = WM_TIMER;
    forged.wParam = 5;
    forged.lParam = 0x1234;
    EXPECT_EQ(DispatchMessageA(&forged), 0);
    forged.lParam = reinterpret_cast<LPARAM>(&CountingTimerProc);
    forged.wParam = 6;  // a callback, but not of this timer
    DispatchMessageA(&forged);
    EXPECT_EQ(g_procCalls, 2);
}

TEST(WindowClassTest, UnregisteringTakesTheNameAndLeavesWindowsOfTheClassWorking)
{
    HeadlessSession session;
    HWND window = CreateTestWindow({"Unregistered"});
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(UnregisterClassA(nullptr, nullptr));
    EXPECT_FALSE(UnregisterClassA("NoSuchClass", nullptr));
    EXPECT_TRUE(UnregisterClassA("UNREGISTERED", nullptr));  // names ignore case
    WNDCLASSA info;
    EXPECT_FALSE(GetClassInfoA(nullptr, "Unregistered", &info));
    // The window keeps its copy of the class: it still paints and closes.
    EXPECT_TRUE(InvalidateRect(window, nullptr, TRUE));
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    // The name is free again, for a class with another procedure.
    EXPECT_NE(CreateTestWindow({"Unregistered"}), nullptr);
}

TEST_F(QueueTest, ForgedHandlesAreRefusedNotFollowed)
{
    const HWND forged[] = {reinterpret_cast<HWND>(1), reinterpret_cast<HWND>(0x10011),
                           reinterpret_cast<HWND>(~std::uintptr_t{0})};
    for (HWND bad : forged) {
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_FALSE(PostMessageA(bad, WM_USER, 0, 0));
        EXPECT_EQ(SendMessageA(bad, WM_CLOSE, 0, 0), 0);
        EXPECT_EQ(DefWindowProcA(bad, WM_CLOSE, 0, 0), 0);
        EXPECT_FALSE(DestroyWindow(bad));
        EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
        MSG msg;
        EXPECT_EQ(GetMessageA(&msg, bad, 0, 0), -1);
    }
    EXPECT_TRUE(IsWindow(hwnd));
}

} // namespace
