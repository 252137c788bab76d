// The window menu of a captioned window: Restore, Move, Size, Minimize,
// Maximize and Close, as a popup of the platform's own.
#pragma once

#include "platform/api/types.h"

namespace platform {

// Opens the menu of `window` with its top-left at `screen` and tracks it until
// an item is chosen or the menu is dismissed. A chosen item is posted to the
// window as WM_SYSCOMMAND, so the program can intercept it like any other.
void ShowSystemMenu(HWND window, POINT screen, bool fromKeyboard);

// The menu on screen now, or null; for tests and tools. There is never more
// than one: opening another while one is open does nothing.
HWND OpenSystemMenu();
// Where the item that posts `command` lies in the open menu, in the menu
// window's coordinates; empty when no menu is open or it has no such item.
RECT SystemMenuItemRect(UINT command);
// The command of the highlighted item of the open menu, or 0 for none.
UINT SystemMenuSelection();

// The menu window class's name.
constexpr const char* kSystemMenuClass = "KelvaroSystemMenu";

} // namespace platform
