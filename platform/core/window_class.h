// The platform's record of a registered window class.
#pragma once

#include <string>

#include "platform/api/class_api.h"

namespace platform {

struct WindowClass {
    std::string name;  // compared without regard to case, as Win32 does
    WNDCLASSA attributes;
    WORD atom = 0;
};

const WindowClass* FindWindowClass(const char* name);

} // namespace platform
