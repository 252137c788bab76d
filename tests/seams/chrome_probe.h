// What the platform's own modal windows show, read through the platform's
// description API on the running desktop: for tests and the fuzzer, which
// must find a box or a menu item without a screen to look at.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/api/types.h"
#include "platform/chrome/message_box_description.h"

namespace seams {

// The boxes on screen now, outermost first.
std::vector<platform::MessageBoxDescription> OpenMessageBoxes();

// How many windows of the class `className` the desktop has, whatever
// state their owners keep: a box or menu whose state is gone must have
// taken its window with it.
std::size_t WindowsOfClass(const char* className);

// The window menu on screen now, or null.
HWND OpenSystemMenu();
// Where the item that posts `command` lies in the open menu, in the menu
// window's coordinates; empty when no menu is open or it has no such item.
RECT SystemMenuItemRect(UINT command);
// The command of the highlighted item of the open menu, or 0 for none.
UINT SystemMenuSelection();

} // namespace seams
