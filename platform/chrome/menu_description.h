// What the open window menu shows, read from the state and layout that draw
// it: for assistive tools and probes, which must find an item, its text and
// whether it can be chosen without looking at the menu's pixels.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/api/types.h"

namespace platform {

struct MenuItemDescription {
    // The label as a menu resource writes it, in the user's language and
    // UTF-8: '&' before the mnemonic, a literal '&' doubled. Empty for the
    // separator.
    std::string text;
    std::string accelerator;  // the shortcut shown at the right; empty for none
    UINT command = 0;         // the WM_SYSCOMMAND it posts; 0 for the separator
    bool separator = false;
    bool enabled = false;   // greyed items are not
    bool selected = false;  // highlighted, by the pointer or the arrow keys
    RECT rect{};            // the menu window's coordinates
};

struct MenuDescription {
    HWND window = nullptr;  // the menu's own popup
    HWND owner = nullptr;   // the window whose menu it is
    RECT windowRect{};      // screen coordinates
    std::vector<MenuItemDescription> items;  // top to bottom

    // The item that posts `command`, if the menu has one; it points into
    // this description.
    const MenuItemDescription* item(UINT command) const;
    // The command of the highlighted item; 0 for none.
    UINT selectedCommand() const;
};

// The window menu open on the running desktop; none while no menu is open
// or its window is not there yet (or gone already).
std::optional<MenuDescription> DescribeOpenMenu();

// `label` with '&' before the first `mnemonic` and a literal '&' doubled.
std::string MnemonicText(std::string_view label, char mnemonic);

} // namespace platform
