// The message box's description: what it says, its icon where it is drawn,
// and its one button, default, focused while the box is active and pressed
// while the pointer holds it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "headless_session.h"
#include "pointer_script.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/message_box_api.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/chrome/message_box_description.h"
#include "platform/core/desktop_colors.h"

using namespace testing_support;
using platform::BackendEvent;
using platform::DescribeMessageBox;
using platform::DescribeMessageBoxes;
using platform::MessageBoxDescription;

namespace {

POINT Center(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class MessageBoxDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = CreateTestWindow({"BoxDescribedOwner", &DefaultProc, RECT{100, 100, 400, 300}});
        ShowWindow(owner, SW_SHOWNORMAL);
    }

    // Shows a box of `type` at 10 ms and runs the loop until it is gone.
    void Show(UINT type)
    {
        session.backend().at(ms(10), [this, type] { MessageBoxA(owner, "Two\nlines", "Described", type); });
        session.backend().at(ms(5000), [] { PostQuitMessage(0); });
        MSG msg;
        while (GetMessageA(&msg, nullptr, 0, 0) > 0)
            DispatchMessageA(&msg);
    }

    // The box's surface: the second one made, after the owner's.
    static constexpr platform::SurfaceId kBoxSurface = kMainSurface + 1;

    void Pointer(Instant when, BackendEvent::Type type, POINT at)
    {
        PostPointer(session.backend(), when, kBoxSurface, type, at);
    }

    HeadlessSession session;
    HWND owner = nullptr;
};

TEST_F(MessageBoxDescriptionTest, SaysWhatTheBoxShowsAndWhereItsIconIs)
{
    std::optional<MessageBoxDescription> box;
    std::vector<MessageBoxDescription> all;
    platform::Pixel atIcon{};
    platform::Pixel face = platform::SysPixel(COLOR_BTNFACE);
    session.backend().at(ms(100), [&] {
        all = DescribeMessageBoxes();
        if (all.size() != 1)
            return;
        box = DescribeMessageBox(all[0].window);
        session.desktop().presentDamage();
        atIcon = session.backend().surface(kBoxSurface)->screen.at(Center(box->iconRect).x, Center(box->iconRect).y);
        PostMessageA(all[0].window, WM_CLOSE, 0, 0);
    });
    Show(MB_ICONSTOP);

    ASSERT_EQ(all.size(), 1u);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->owner, owner);
    EXPECT_EQ(box->caption, "Described");
    EXPECT_EQ(box->text, "Two\nlines");
    EXPECT_EQ(box->icon, MB_ICONSTOP);
    EXPECT_EQ(platform::Width(box->iconRect), 32);
    EXPECT_NE(atIcon, face) << "the icon is drawn where the description says";
    ASSERT_EQ(box->buttons.size(), 1u);
    EXPECT_EQ(box->buttons[0].text, "OK");
    EXPECT_EQ(box->buttons[0].command, IDOK);
    EXPECT_TRUE(box->buttons[0].isDefault);
    EXPECT_TRUE(box->buttons[0].focused);
    EXPECT_FALSE(box->buttons[0].pressed);
    EXPECT_TRUE(DescribeMessageBoxes().empty());
    EXPECT_FALSE(DescribeMessageBox(owner));
}

TEST_F(MessageBoxDescriptionTest, ABoxWithoutAnIconHasNone)
{
    std::optional<MessageBoxDescription> box;
    session.backend().at(ms(100), [&] {
        const std::vector<MessageBoxDescription> all = DescribeMessageBoxes();
        if (all.empty())
            return;
        box = all[0];
        PostMessageA(all[0].window, WM_CLOSE, 0, 0);
    });
    Show(MB_OK);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->icon, 0u);
    EXPECT_TRUE(platform::IsEmpty(box->iconRect));
}

// Pressed on the button, off it, back on and released: the button's rect is
// where the pointer presses it, and the release there ends the box.
TEST_F(MessageBoxDescriptionTest, TheButtonIsPressedWhileThePointerHoldsItThere)
{
    std::vector<bool> pressed;
    HWND boxWindow = nullptr;
    RECT button{};
    session.backend().at(ms(50), [&] {
        const std::vector<MessageBoxDescription> all = DescribeMessageBoxes();
        if (all.size() != 1)
            return;
        boxWindow = all[0].window;
        button = all[0].buttons[0].rect;
        Pointer(ms(60), BackendEvent::Type::PointerMoved, Center(button));
        Pointer(ms(60), BackendEvent::Type::ButtonPressed, Center(button));
        Pointer(ms(80), BackendEvent::Type::PointerMoved, POINT{button.left - 3, button.top - 3});
        Pointer(ms(100), BackendEvent::Type::PointerMoved, Center(button));
        Pointer(ms(120), BackendEvent::Type::ButtonReleased, Center(button));
    });
    for (int t : {70, 90, 110}) {
        session.backend().at(ms(t), [&] {
            const std::optional<MessageBoxDescription> box = DescribeMessageBox(boxWindow);
            pressed.push_back(box && box->buttons[0].pressed);
        });
    }
    bool openAfterRelease = true;
    session.backend().at(ms(130), [&] { openAfterRelease = !DescribeMessageBoxes().empty(); });
    Show(MB_ICONSTOP);

    ASSERT_NE(boxWindow, nullptr);
    EXPECT_EQ(pressed, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(openAfterRelease);
}

} // namespace
