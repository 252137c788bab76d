// The window menu of a captioned window: Restore, Move, Size, Minimize,
// Maximize and Close, as a popup of the platform's own.
#pragma once

#include "platform/types.h"

namespace platform {

// Opens the menu of `window` with its top-left at `screen` and tracks it until
// an item is chosen or the menu is dismissed. A chosen item is posted to the
// window as WM_SYSCOMMAND, so the program can intercept it like any other.
void ShowSystemMenu(HWND window, POINT screen, bool fromKeyboard);

} // namespace platform
