// The process around the platform: its name in messages, and the way out
// when the display is gone.
#pragma once

#include <string>

namespace platform {

// The program's name as the user typed it, for messages on standard error.
std::string ProgramName();

// Prints one line "<program>: <message>" on standard error.
void ReportError(const std::string& message);

// Reports and ends the process with a failure status. Used when carrying on
// would only hang or crash, such as after the display connection is lost.
[[noreturn]] void Fatal(const std::string& message);

} // namespace platform
