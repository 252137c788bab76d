#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace platform {

std::string ProgramName()
{
    const char* name = program_invocation_short_name;
    return (name != nullptr && *name != '\0') ? name : "kelvaro";
}

void ReportError(const std::string& message)
{
    std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), message.c_str());
    std::fflush(stderr);
}

void Fatal(const std::string& message)
{
    ReportError(message);
    std::exit(EXIT_FAILURE);
}

} // namespace platform
