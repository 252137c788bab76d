// The caption's description: which buttons a window's caption has in each
// state, that each one lies where the hit test finds it, and that a held
// press shows as the frame draws it.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "headless_session.h"
#include "pointer_script.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/chrome/caption_description.h"

using namespace testing_support;
using platform::BackendEvent;
using platform::CaptionButton;
using platform::CaptionDescription;
using platform::DescribeCaption;

namespace {

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

struct Expected {
    CaptionButton button;
    UINT command;  // 0: shown greyed
};

struct CaptionCase {
    const char* name;
    DWORD style;
    int show;
    std::vector<Expected> buttons;  // left to right
};

const CaptionCase kCaptionCases[] = {
    {"Normal",
     WS_OVERLAPPEDWINDOW,
     SW_SHOWNORMAL,
     {{CaptionButton::SysMenu, SC_MOUSEMENU},
      {CaptionButton::Minimize, SC_MINIMIZE},
      {CaptionButton::Maximize, SC_MAXIMIZE},
      {CaptionButton::Close, SC_CLOSE}}},
    {"MaximizedRestores",
     WS_OVERLAPPEDWINDOW,
     SW_SHOWMAXIMIZED,
     {{CaptionButton::SysMenu, SC_MOUSEMENU},
      {CaptionButton::Minimize, SC_MINIMIZE},
      {CaptionButton::Maximize, SC_RESTORE},
      {CaptionButton::Close, SC_CLOSE}}},
    {"MinimizeBoxAloneGreysMaximize",
     WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
     SW_SHOWNORMAL,
     {{CaptionButton::SysMenu, SC_MOUSEMENU},
      {CaptionButton::Minimize, SC_MINIMIZE},
      {CaptionButton::Maximize, 0},
      {CaptionButton::Close, SC_CLOSE}}},
    {"CloseOnly", WS_CAPTION | WS_SYSMENU, SW_SHOWNORMAL,
     {{CaptionButton::SysMenu, SC_MOUSEMENU}, {CaptionButton::Close, SC_CLOSE}}},
};

void PrintTo(const CaptionCase& c, std::ostream* os) { *os << c.name; }

class CaptionButtons : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(CaptionButtons, AreTheOnesShownWhereTheHitTestFindsThem)
{
    const CaptionCase& c = GetParam();
    HeadlessSession session;
    HWND window = CreateTestWindow({"CaptionDescribed", &DefaultProc, RECT{25, 25, 100, 100}, c.style});
    ShowWindow(window, c.show);

    const std::optional<CaptionDescription> caption = DescribeCaption(window);
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->window, window);
    RECT outer;
    GetWindowRect(window, &outer);
    EXPECT_EQ(caption->windowRect, outer);
    ASSERT_EQ(caption->buttons.size(), c.buttons.size());
    LONG previousLeft = -1;
    for (std::size_t i = 0; i < c.buttons.size(); ++i) {
        const platform::CaptionButtonDescription& b = caption->buttons[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(b.button, c.buttons[i].button);
        EXPECT_EQ(b.command, c.buttons[i].command);
        EXPECT_EQ(b.enabled, c.buttons[i].command != 0);
        EXPECT_FALSE(b.pressed || b.held);
        EXPECT_GT(b.rect.left, previousLeft);
        previousLeft = b.rect.left;
        // The icon's centre may lie under a button in a short caption; a
        // button's centre is always its own.
        if (b.button != CaptionButton::SysMenu) {
            const POINT p = Center(b.rect);
            EXPECT_EQ(SendMessageA(window, WM_NCHITTEST, 0, MAKELPARAM(outer.left + p.x, outer.top + p.y)), b.hit);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CaptionDescription, CaptionButtons, ::testing::ValuesIn(kCaptionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaptionDescription, NoneForAWindowWithoutACaptionOrNoWindow)
{
    HeadlessSession session;
    HWND popup = CreateTestWindow({"CaptionlessPopup", &DefaultProc, RECT{10, 10, 60, 60}, WS_POPUP, 0});
    EXPECT_FALSE(DescribeCaption(popup));
    EXPECT_FALSE(DescribeCaption(nullptr));
    EXPECT_FALSE(DescribeCaption(reinterpret_cast<HWND>(0x1234)));
}

// A press on the close button, then the pointer leaves it before the button
// comes up: held all along, pressed and hot only while the pointer is on it,
// and nothing held after the release.
TEST(CaptionDescription, FollowsAHeldPress)
{
    HeadlessSession session;
    HWND window = CreateTestWindow({"CaptionPressed", &DefaultProc, RECT{25, 25, 100, 100}});
    ShowWindow(window, SW_SHOWNORMAL);
    const RECT close = DescribeCaption(window)->find(CaptionButton::Close)->rect;
    const POINT onClose = Center(close);
    const POINT inClient{20, 50};

    auto pointer = [&](Instant when, BackendEvent::Type type, POINT at) {
        PostPointer(session.backend(), when, kMainSurface, type, at);
    };
    struct Seen {
        bool held = false, pressed = false, hot = false;
    };
    std::vector<Seen> seen;
    auto look = [&](Instant when) {
        session.backend().at(when, [&] {
            const std::optional<platform::CaptionDescription> caption = DescribeCaption(window);
            const platform::CaptionButtonDescription* b = caption->find(CaptionButton::Close);
            seen.push_back({b->held, b->pressed, b->hot});
        });
    };
    pointer(ms(10), BackendEvent::Type::PointerMoved, onClose);
    look(ms(15));
    pointer(ms(20), BackendEvent::Type::ButtonPressed, onClose);
    look(ms(30));
    pointer(ms(40), BackendEvent::Type::PointerMoved, inClient);
    look(ms(50));
    pointer(ms(60), BackendEvent::Type::ButtonReleased, inClient);
    look(ms(70));
    session.backend().at(ms(80), [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);

    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(!seen[0].held && !seen[0].pressed && seen[0].hot) << "pointed at";
    EXPECT_TRUE(seen[1].held && seen[1].pressed && seen[1].hot) << "pressed";
    EXPECT_TRUE(seen[2].held && !seen[2].pressed && !seen[2].hot) << "held, pointer away";
    EXPECT_TRUE(!seen[3].held && !seen[3].pressed && !seen[3].hot) << "released away";
    EXPECT_TRUE(IsWindow(window)) << "a release away from the button does not close";
}

} // namespace
