// What an open message box shows, read from the same state and layout that
// draw it: for assistive tools and probes, which must find a box, its text
// and its buttons without looking at its pixels.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/api/types.h"

namespace platform {

struct MessageBoxButtonDescription {
    std::string text;      // the label, as drawn
    int command = 0;       // what MessageBoxA returns when it is chosen (IDOK)
    bool isDefault = false;  // Enter chooses it
    bool focused = false;    // it has the keyboard: its box is the active window
    bool pressed = false;    // drawn pushed in: the pointer holds it
    RECT rect{};             // the box window's coordinates (outer top-left at 0, 0)
};

struct MessageBoxDescription {
    HWND window = nullptr;
    HWND owner = nullptr;  // null for a box of no window
    RECT windowRect{};     // screen coordinates
    std::string caption;
    std::string text;
    bool unicode = false;  // the text is UTF-8 (MessageBoxW), else bytes in the code page
    UINT type = 0;     // the MB_ flags it was shown with
    UINT icon = 0;     // its MB_ICON bits; 0 when it shows none
    RECT iconRect{};   // the box window's coordinates; empty without an icon
    std::vector<MessageBoxButtonDescription> buttons;
};

// The boxes open on the running desktop, outermost first; none without a
// desktop.
std::vector<MessageBoxDescription> DescribeMessageBoxes();

// The open box whose window is `window`, if it is one.
std::optional<MessageBoxDescription> DescribeMessageBox(HWND window);

} // namespace platform
