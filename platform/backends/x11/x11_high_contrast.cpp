#include "platform/backends/x11/x11_high_contrast.h"

#include <algorithm>
#include <cctype>

namespace platform::x11 {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

ColorScheme ColorSchemeOfTheme(std::string_view themeName)
{
    if (SameIgnoringCase(themeName, "HighContrast"))
        return ColorScheme::HighContrastBlack;
    if (SameIgnoringCase(themeName, "HighContrastInverse"))
        return ColorScheme::HighContrastWhite;
    return ColorScheme::Classic;
}

} // namespace platform::x11
