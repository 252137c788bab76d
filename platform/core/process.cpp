#include "platform/api/process_api.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/desktop.h"

namespace platform {

void ReportError(std::string_view message)
{
    std::fprintf(stderr, "%s: %.*s\n", ProgramName().c_str(), static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
}

void Fatal(const std::string& message)
{
    ReportError(message);
    std::exit(EXIT_FAILURE);
}

std::string LastErrorText()
{
    return Desktop::exists() ? Desktop::get().lastError() : std::string("the platform is not running");
}

} // namespace platform

void GetStartupInfoA(STARTUPINFOA* info)
{
    if (info == nullptr)
        return;
    *info = platform::Desktop::exists() ? platform::Desktop::get().startupInfo() : STARTUPINFOA{};
}
