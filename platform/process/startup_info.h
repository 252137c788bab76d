// The start-up information the process reads from its environment: the show
// state, from STARTUP_SHOW_WINDOW, which holds a number 0-11 or an SW_ name.
#pragma once

#include <optional>
#include <string_view>

#include "platform/api/process_api.h"

namespace platform {

// Parses "3", "SW_SHOWMAXIMIZED", "sw_showmaximized"; none for anything else.
std::optional<int> ParseShowCommand(std::string_view text);

// The start-up information from the environment. A malformed show state is
// reported on standard error and then treated as absent, so the window
// still appears; the process reads this once.
STARTUPINFOA ReadStartupInfo();

} // namespace platform
