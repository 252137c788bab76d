// The window menu of a captioned window: Restore, Move, Size, Minimize,
// Maximize and Close, as a popup of the platform's own.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/chrome/menu_text.h"
#include "platform/api/messages.h"
#include "platform/api/types.h"

namespace platform {

// Opens the menu of `window` with its top-left at `screen` and tracks it until
// an item is chosen or the menu is dismissed. A chosen item is posted to the
// window as WM_SYSCOMMAND, so the program can intercept it like any other.
// There is never more than one: opening another while one is open does nothing.
void ShowSystemMenu(HWND window, POINT screen, bool fromKeyboard);

struct MenuItem {
    // As a menu resource writes it ("&Close\tAlt+F4": the mnemonic letter
    // after '&', the shortcut after the tab), in English; the menu shows
    // its translation. Empty for the separator.
    std::string_view text;
    UINT command = 0;  // 0 for the separator
};

constexpr std::array<MenuItem, 7> kSystemMenuItems{{
    {"&Restore", SC_RESTORE},
    {"&Move", SC_MOVE},
    {"&Size", SC_SIZE},
    {"Mi&nimize", SC_MINIMIZE},
    {"Ma&ximize", SC_MAXIMIZE},
    {{}, 0},
    {"&Close\tAlt+F4", SC_CLOSE},
}};

struct MenuLayout {
    SIZE size{};
    std::array<RECT, kSystemMenuItems.size()> items{};  // window coordinates
};

// The open menu's state, on the stack of the ShowSystemMenu call.
struct MenuState {
    HWND owner = nullptr;
    HWND window = nullptr;
    std::array<MenuText, kSystemMenuItems.size()> texts;  // in the user's language
    MenuLayout layout;
    std::array<bool, kSystemMenuItems.size()> enabled{};
    int selected = -1;
    bool selectedByPointer = false;  // such a highlight goes when the pointer leaves the item
    // The release of the press that opened the menu must not choose the item
    // that happens to be under it: a release counts only once the pointer
    // moved or pressed since the menu opened.
    POINT pointerAtOpen{};
    bool pointerEngaged = false;
    bool looping = false;  // the menu's loop is running
    bool dismissed = false;
    int chosen = -1;
    std::optional<POINT> chosenAt;  // where the pointer chose it; none for a key

    bool finished() const { return dismissed || chosen >= 0; }
};

// The menu open on a desktop, which holds this as a part. Menus are never
// nested, so one is all there is.
struct SystemMenuSlot {
    MenuState* state = nullptr;
};

// The menu window class's name.
constexpr const char* kSystemMenuClass = "KelvaroSystemMenu";

} // namespace platform
