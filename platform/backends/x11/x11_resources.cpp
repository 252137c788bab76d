#include "platform/backends/x11/x11_resources.h"

namespace platform::x11 {

std::string_view TrimmedResourceText(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::optional<std::string_view> ResourceValue(std::string_view resources, std::string_view name)
{
    std::optional<std::string_view> value;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        const std::string_view line = resources.substr(0, end);
        resources.remove_prefix(end == std::string_view::npos ? resources.size() : end + 1);
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && TrimmedResourceText(line.substr(0, colon)) == name)
            value = TrimmedResourceText(line.substr(colon + 1));
    }
    return value;
}

} // namespace platform::x11
