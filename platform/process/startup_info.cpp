#include "platform/process/startup_info.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "platform/api/window_styles.h"
#include "platform/text/quoted_value.h"

namespace platform {
namespace {

struct NamedCommand {
    std::string_view name;
    int value;
};

constexpr std::array<NamedCommand, 14> kNames{{
    {"SW_HIDE", SW_HIDE},
    {"SW_SHOWNORMAL", SW_SHOWNORMAL},
    {"SW_NORMAL", SW_NORMAL},
    {"SW_SHOWMINIMIZED", SW_SHOWMINIMIZED},
    {"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED},
    {"SW_MAXIMIZE", SW_MAXIMIZE},
    {"SW_SHOWNOACTIVATE", SW_SHOWNOACTIVATE},
    {"SW_SHOW", SW_SHOW},
    {"SW_MINIMIZE", SW_MINIMIZE},
    {"SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE},
    {"SW_SHOWNA", SW_SHOWNA},
    {"SW_RESTORE", SW_RESTORE},
    {"SW_SHOWDEFAULT", SW_SHOWDEFAULT},
    {"SW_FORCEMINIMIZE", SW_FORCEMINIMIZE},
}};

// ASCII only: the process takes the user's locale first, and in a Turkish
// one std::toupper leaves 'i' alone, so "sw_showminimized" would not match.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiUpper(a[i]) != AsciiUpper(b[i]))
            return false;
    }
    return true;
}

} // namespace

std::optional<int> ParseShowCommand(std::string_view text)
{
    if (!text.empty() && text.size() <= 2 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        int value = std::stoi(std::string(text));
        if (value >= SW_HIDE && value <= SW_FORCEMINIMIZE)
            return value;
        return std::nullopt;
    }
    for (const NamedCommand& named : kNames) {
        if (SameIgnoringCase(text, named.name))
            return named.value;
    }
    return std::nullopt;
}

STARTUPINFOA ReadStartupInfo()
{
    STARTUPINFOA info;
    // An empty value counts as absent, as it does for most variables.
    const char* value = std::getenv("STARTUP_SHOW_WINDOW");
    if (value == nullptr || *value == '\0')
        return info;
    if (std::optional<int> command = ParseShowCommand(value)) {
        info.dwFlags |= STARTF_USESHOWWINDOW;
        info.wShowWindow = static_cast<WORD>(*command);
        return info;
    }
    ReportError("ignoring STARTUP_SHOW_WINDOW=" + QuotedValue(value) +
                ": expected a number from 0 to 11 or an SW_ name such as SW_SHOWMINIMIZED");
    return info;
}

} // namespace platform
