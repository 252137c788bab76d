// The X resources desktops publish in the root's RESOURCE_MANAGER property:
// "name: value" lines, which other clients write, so every reader takes
// them through this one parser.
#pragma once

#include <optional>
#include <string_view>

namespace platform::x11 {

// `text` without the blanks (spaces, tabs, carriage returns) at its ends.
std::string_view TrimmedResourceText(std::string_view text);

// The value of `name` in the text of RESOURCE_MANAGER, trimmed; the last
// line that names it wins. None when no line names it.
std::optional<std::string_view> ResourceValue(std::string_view resources, std::string_view name);

} // namespace platform::x11
