// The program's name as the user started it: the one source for the prefix
// of messages on standard error, the application object's default name and
// the X11 instance name. Inline, so every layer that needs it has it
// without linking one above it.
#pragma once

#include <cerrno>
#include <string>

namespace platform {

inline std::string ProgramName()
{
    const char* name = program_invocation_short_name;
    return (name != nullptr && *name != '\0') ? name : "kelvaro";
}

} // namespace platform
