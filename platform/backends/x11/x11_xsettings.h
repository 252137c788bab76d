// The XSETTINGS wire format: the _XSETTINGS_SETTINGS property a desktop's
// settings manager keeps on its window, decoded into named entries. Another
// client writes it, so every read is checked against the data's end.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace platform::x11 {

struct XSetting {
    enum class Type { Integer, String, Color };
    Type type = Type::Integer;
    std::int32_t integer = 0;
    std::string text;                       // for a string
    std::array<std::uint16_t, 4> color{};   // red, green, blue, alpha
};

// By name; where a name comes twice, the first entry stands.
using XSettings = std::map<std::string, XSetting, std::less<>>;

// None when the data breaks the format anywhere: a setting read from a
// broken block could be any bytes.
std::optional<XSettings> DecodeXSettings(std::span<const std::uint8_t> property);

} // namespace platform::x11
