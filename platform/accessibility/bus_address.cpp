#include "platform/accessibility/bus_address.h"

namespace platform::accessibility {

bool IsLocalBusAddress(std::string_view address)
{
    if (address.empty() || address.size() > 1024)
        return false;
    for (const char c : address)
        if (c <= ' ' || c > '~')
            return false;
    while (!address.empty()) {
        const std::size_t end = address.find(';');
        std::string_view entry = address.substr(0, end);
        address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
        if (entry.empty())
            continue;  // a trailing ';' separates nothing
        if (!entry.starts_with("unix:"))
            return false;
        entry.remove_prefix(5);
        // key=value pairs: a path or an abstract name, and a guid at most.
        bool where = false;
        while (!entry.empty()) {
            const std::size_t comma = entry.find(',');
            const std::string_view pair = entry.substr(0, comma);
            entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
            const std::size_t equals = pair.find('=');
            if (equals == std::string_view::npos || equals + 1 == pair.size())
                return false;
            const std::string_view key = pair.substr(0, equals);
            if (key == "path" || key == "abstract")
                where = true;
            else if (key != "guid")
                return false;
        }
        if (!where)
            return false;
    }
    return true;
}

} // namespace platform::accessibility
