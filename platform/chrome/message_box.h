// The message box's own window class and the boxes it has open.
#pragma once

#include <string>
#include <vector>

#include "platform/api/message_box_api.h"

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
