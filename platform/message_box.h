// The message box: a modal window of the platform's own with an icon, the
// text and an OK button. Enter, Escape, Space, Alt+F4 and a click on OK
// dismiss it. Its loop keeps dispatching the thread's messages, timers
// included, and ends early on WM_QUIT, which it posts again for the caller.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace platform {

// The boxes on screen now, outermost first, for tests and tools.
struct MessageBoxInfo {
    HWND window = nullptr;
    std::string caption;
    std::string text;
    UINT type = 0;
};
std::vector<MessageBoxInfo> OpenMessageBoxes();

// The message box window class's name.
constexpr const char* kMessageBoxClass = "KelvaroMessageBox";

} // namespace platform
