// The message box: modal over its owner, dismissed by the keys and the
// click a user would use, and a loop that keeps the thread's messages going.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "headless_session.h"
#include "test_window.h"
#include "platform/core/desktop.h"
#include "platform/api/message_api.h"
#include "platform/api/message_box_api.h"
#include "chrome_probe.h"
#include "platform/core/frame_layout.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/core/window_geometry.h"
#include "platform/api/window_styles.h"

using namespace testing_support;

namespace {

int g_ownerTicks = 0;

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        ++g_ownerTicks;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_ownerTicks = 0;
        owner = CreateTestWindow({"MessageBoxOwner", &OwnerProc, RECT{100, 100, 400, 300}});
        ShowWindow(owner, SW_SHOWNORMAL);
    }

    // Opens a box at 10 ms, runs `whileOpen` at 100 ms, and returns what
    // MessageBoxA returned and when.
    int showBox(std::function<void(const platform::MessageBoxDescription&)> whileOpen)
    {
        int result = -1;
        session.backend().at(ms(100), [&] {
            auto open = seams::OpenMessageBoxes();
            ASSERT_EQ(open.size(), 1u);
            whileOpen(open[0]);
        });
        session.backend().at(ms(10), [&] {
            result = MessageBoxA(owner, "A required resource was unavailable.", "kelvaro", MB_ICONSTOP);
            closedAt = session.backend().now();
        });
        session.backend().at(ms(5000), [] { PostQuitMessage(9); });
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageA(&msg);
        }
        return result;
    }

    // The OK button's centre, in the box's window coordinates.
    static POINT okButton(HWND box)
    {
        const std::optional<platform::MessageBoxDescription> described = platform::DescribeMessageBox(box);
        EXPECT_TRUE(described && described->buttons.size() == 1);
        if (!described || described->buttons.empty())
            return POINT{-1, -1};
        const RECT& ok = described->buttons[0].rect;
        return POINT{ok.left + platform::Width(ok) / 2, ok.top + platform::Height(ok) / 2};
    }

    HeadlessSession session;
    HWND owner = nullptr;
    platform::Instant closedAt{};
};

class MessageBoxDismissal : public MessageBoxTest, public ::testing::WithParamInterface<int> {};

TEST_P(MessageBoxDismissal, EachWayEndsTheBoxAtOnce)
{
    const int way = GetParam();
    const int result = showBox([&](const platform::MessageBoxDescription& box) {
        switch (way) {
        case 0:
            session.backend().key(ms(200), 2, VK_RETURN);
            break;
        case 1:
            session.backend().key(ms(200), 2, VK_ESCAPE);
            break;
        case 2:
            session.backend().key(ms(200), 2, VK_SPACE);
            break;
        case 3:
            session.backend().key(ms(200), 2, VK_F4, platform::kAlt);
            break;
        case 4:
            session.backend().click(ms(200), 2, okButton(box.window));
            break;
        case 5:
            session.backend().requestClose(ms(200), 2);
            break;
        }
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(closedAt, ms(200));
    EXPECT_TRUE(seams::OpenMessageBoxes().empty());
    EXPECT_TRUE(IsWindowEnabled(owner));
}

std::string WayName(const ::testing::TestParamInfo<int>& info)
{
    static const char* const names[] = {"Enter", "Escape", "Space", "AltF4", "ClickOK", "WindowManagerClose"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Ways, MessageBoxDismissal, ::testing::Range(0, 6), WayName);

TEST_F(MessageBoxTest, AClickBesideTheButtonAndOtherKeysDoNothing)
{
    showBox([&](const platform::MessageBoxDescription& box) {
        POINT ok = okButton(box.window);
        session.backend().click(ms(200), 2, POINT{ok.x - 60, ok.y});
        session.backend().key(ms(250), 2, 'A');
        session.backend().at(ms(300), [&] { EXPECT_EQ(seams::OpenMessageBoxes().size(), 1u); });
        session.backend().key(ms(400), 2, VK_RETURN);
    });
    EXPECT_EQ(closedAt, ms(400));
}

TEST_F(MessageBoxTest, ItIsModalOverItsOwnerAndTheThreadKeepsRunning)
{
    SetTimer(owner, 1, 50, nullptr);
    bool ownerEnabled = true;
    HWND active = nullptr;
    RECT boxRect{};
    std::string caption, text;
    showBox([&](const platform::MessageBoxDescription& box) {
        ownerEnabled = IsWindowEnabled(owner);
        active = GetActiveWindow();
        GetWindowRect(box.window, &boxRect);
        caption = box.caption;
        text = box.text;
        // The owner's close button does nothing while the box is up.
        session.backend().requestClose(ms(150), 1);
        session.backend().key(ms(300), 2, VK_RETURN);
    });
    EXPECT_FALSE(ownerEnabled);
    EXPECT_NE(active, owner);
    EXPECT_EQ(caption, "kelvaro");
    EXPECT_EQ(text, "A required resource was unavailable.");
    // Centred over the owner.
    EXPECT_NEAR((boxRect.left + boxRect.right) / 2, 250, 1);
    EXPECT_NEAR((boxRect.top + boxRect.bottom) / 2, 200, 1);
    // Ticks went on while it was open (10 .. 300 ms at 50 ms).
    EXPECT_GE(g_ownerTicks, 5);
    EXPECT_TRUE(IsWindow(owner));
    EXPECT_EQ(GetActiveWindow(), owner);
}

TEST_F(MessageBoxTest, AQuitWhileOpenEndsTheBoxAndReachesTheOuterLoop)
{
    MSG msg;
    int result = -1;
    session.backend().at(ms(100), [] { PostQuitMessage(5); });
    session.backend().at(ms(10), [&] { result = MessageBoxA(owner, "x", "y", MB_ICONSTOP); });
    int quitCode = -1;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
    quitCode = static_cast<int>(msg.wParam);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(quitCode, 5);
    EXPECT_TRUE(seams::OpenMessageBoxes().empty());
    EXPECT_EQ(session.backend().now(), ms(100));
}

} // namespace
