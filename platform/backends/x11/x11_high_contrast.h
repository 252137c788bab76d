// Which system colours a desktop's theme asks for. The settings managers of
// GNOME, MATE, Cinnamon and Xfce publish the theme as XSETTINGS
// Net/ThemeName; their high-contrast themes are "HighContrast" and
// "HighContrastInverse".
#pragma once

#include <string_view>

#include "platform/gfx/system_colors.h"

namespace platform::x11 {

// High Contrast Black for "HighContrast", High Contrast White for
// "HighContrastInverse", in any case; classic for every other theme.
ColorScheme ColorSchemeOfTheme(std::string_view themeName);

} // namespace platform::x11
