// The window menu's description: its items as a menu resource writes them,
// which of them can be chosen in each window state, which one is
// highlighted, and nothing once the menu is gone.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/chrome/menu_description.h"

using namespace testing_support;
using platform::DescribeOpenMenu;
using platform::MenuDescription;

namespace {

struct MnemonicCase {
    const char* label;
    char mnemonic;
    const char* text;
};

TEST(MenuDescription, MnemonicTextMarksTheFirstMnemonicAndDoublesAmpersands)
{
    const MnemonicCase cases[] = {
        {"Minimize", 'n', "Mi&nimize"},  // the first of two n's
        {"Close", 'C', "&Close"},
        {"Save & Quit", 'Q', "Save && &Quit"},
        {"Move", 'z', "Move"},  // a letter the label lacks marks nothing
        {"", 0, ""},
        {"A&B", 0, "A&&B"},
    };
    for (const MnemonicCase& c : cases)
        EXPECT_EQ(platform::MnemonicText(c.label, c.mnemonic), c.text) << c.label;
}

struct StateCase {
    const char* name;
    int show;
    std::vector<UINT> enabled;
};

const StateCase kStates[] = {
    {"Normal", SW_SHOWNORMAL, {SC_MOVE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_CLOSE}},
    {"Maximized", SW_SHOWMAXIMIZED, {SC_RESTORE, SC_MINIMIZE, SC_CLOSE}},
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

class MenuDescriptionStates : public ::testing::TestWithParam<StateCase> {};

// Opened from the keyboard, then Down once, then Escape.
TEST_P(MenuDescriptionStates, DescribesTheOpenMenuUntilItGoes)
{
    const StateCase& c = GetParam();
    HeadlessSession session;
    HWND owner = CreateTestWindow({"MenuDescribedOwner", &DefaultProc, RECT{100, 100, 300, 220}});
    ShowWindow(owner, c.show);

    std::optional<MenuDescription> opened, moved, closed;
    bool describedBeforeOpening = true;
    session.backend().at(ms(5), [&] { describedBeforeOpening = DescribeOpenMenu().has_value(); });
    session.backend().key(ms(10), kMainSurface, VK_SPACE, platform::kAlt);
    session.backend().at(ms(20), [&] { opened = DescribeOpenMenu(); });
    session.backend().key(ms(30), kMainSurface, VK_DOWN);
    session.backend().at(ms(40), [&] { moved = DescribeOpenMenu(); });
    session.backend().key(ms(50), kMainSurface, VK_ESCAPE);
    session.backend().at(ms(60), [&] { closed = DescribeOpenMenu(); });
    session.backend().at(ms(70), [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);

    EXPECT_FALSE(describedBeforeOpening);
    EXPECT_FALSE(closed);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(moved);
    EXPECT_EQ(opened->owner, owner);
    EXPECT_NE(opened->window, nullptr);

    struct Shown {
        const char* text;
        const char* accelerator;
        UINT command;
    };
    const Shown shown[] = {
        {"&Restore", "", SC_RESTORE}, {"&Move", "", SC_MOVE},         {"&Size", "", SC_SIZE},
        {"Mi&nimize", "", SC_MINIMIZE}, {"Ma&ximize", "", SC_MAXIMIZE}, {"", "", 0},
        {"&Close", "Alt+F4", SC_CLOSE},
    };
    ASSERT_EQ(opened->items.size(), std::size(shown));
    std::vector<UINT> enabled;
    LONG previousBottom = 0;
    for (std::size_t i = 0; i < opened->items.size(); ++i) {
        const platform::MenuItemDescription& item = opened->items[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(item.text, shown[i].text);
        EXPECT_EQ(item.accelerator, shown[i].accelerator);
        EXPECT_EQ(item.command, shown[i].command);
        EXPECT_EQ(item.separator, shown[i].command == 0);
        if (item.enabled)
            enabled.push_back(item.command);
        // Items stack top to bottom inside the menu window.
        EXPECT_GE(item.rect.top, previousBottom);
        EXPECT_LE(item.rect.bottom, platform::Height(opened->windowRect));
        previousBottom = item.rect.bottom;
    }
    EXPECT_EQ(enabled, c.enabled);
    // From the keyboard the first enabled item is highlighted; Down takes the next.
    EXPECT_EQ(opened->selectedCommand(), c.enabled[0]);
    EXPECT_EQ(moved->selectedCommand(), c.enabled[1]);
    EXPECT_TRUE(opened->item(c.enabled[0])->selected);
    EXPECT_EQ(opened->item(0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(MenuDescription, MenuDescriptionStates, ::testing::ValuesIn(kStates),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
