// Looking at the queue without removing is not a tick: a due timer stays
// due, keeps its phase, and comes once when it is taken.
#include <gtest/gtest.h>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/window_api.h"

using namespace testing_support;

namespace {

TEST(PeekMessage, WithoutRemovingLeavesATimersTickDue)
{
    HeadlessSession session;
    HWND hwnd = CreateTestWindow();
    ASSERT_EQ(SetTimer(hwnd, 1, 100, nullptr), 1u);
    session.backend().advanceTo(ms(150));

    MSG msg{};
    for (int look = 0; look < 3; ++look) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) << "look " << look;
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_EQ(msg.hwnd, hwnd);
    }
    // Filtered looks are looks too.
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);

    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) << "one tick, taken once";

    // The looks did not reload it: the next tick is at 200 ms, not 250.
    session.backend().advanceTo(ms(199));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
    session.backend().advanceTo(ms(200));
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

} // namespace
