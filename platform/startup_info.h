// The show state the process was started with. Windows passes it in the
// start-up information; here it comes from STARTUP_SHOW_WINDOW, which holds a
// number 0-11 or an SW_ name.
#pragma once

#include <optional>
#include <string_view>

#include "platform/types.h"

constexpr DWORD STARTF_USESHOWWINDOW = 0x00000001;

struct STARTUPINFOA {
    DWORD cb = sizeof(STARTUPINFOA);
    DWORD dwFlags = 0;
    WORD wShowWindow = 0;
};

// A malformed value is reported once per call on standard error and then
// treated as absent, so the window still appears.
void GetStartupInfoA(STARTUPINFOA* info);

namespace platform {

// Parses "3", "SW_SHOWMAXIMIZED", "sw_showmaximized"; none for anything else.
std::optional<int> ParseShowCommand(std::string_view text);

// The start-up show command, if one was given and is well-formed. Only
// GetStartupInfoA warns about a malformed one, so the user hears it once.
std::optional<int> StartupShowCommand();

} // namespace platform
