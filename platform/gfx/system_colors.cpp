#include "platform/gfx/system_colors.h"

#include <array>

#include "platform/api/window_styles.h"

namespace platform {

namespace {

using Scheme = std::array<COLORREF, COLOR_COUNT>;

constexpr Scheme kClassicScheme = [] {
    Scheme c{};
    c[COLOR_SCROLLBAR] = RGB(192, 192, 192);
    c[COLOR_BACKGROUND] = RGB(0, 128, 128);
    c[COLOR_ACTIVECAPTION] = RGB(0, 0, 128);
    c[COLOR_INACTIVECAPTION] = RGB(128, 128, 128);
    c[COLOR_MENU] = RGB(192, 192, 192);
    c[COLOR_WINDOW] = RGB(255, 255, 255);
    c[COLOR_WINDOWFRAME] = RGB(0, 0, 0);
    c[COLOR_MENUTEXT] = RGB(0, 0, 0);
    c[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
    c[COLOR_CAPTIONTEXT] = RGB(255, 255, 255);
    c[COLOR_ACTIVEBORDER] = RGB(192, 192, 192);
    c[COLOR_INACTIVEBORDER] = RGB(192, 192, 192);
    c[COLOR_APPWORKSPACE] = RGB(128, 128, 128);
    c[COLOR_HIGHLIGHT] = RGB(0, 0, 128);
    c[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    c[COLOR_BTNFACE] = RGB(192, 192, 192);
    c[COLOR_BTNSHADOW] = RGB(128, 128, 128);
    c[COLOR_GRAYTEXT] = RGB(128, 128, 128);
    c[COLOR_BTNTEXT] = RGB(0, 0, 0);
    c[COLOR_INACTIVECAPTIONTEXT] = RGB(192, 192, 192);
    c[COLOR_BTNHIGHLIGHT] = RGB(255, 255, 255);
    c[COLOR_3DDKSHADOW] = RGB(0, 0, 0);
    c[COLOR_3DLIGHT] = RGB(223, 223, 223);
    return c;
}();

// "High Contrast Black": black faces and windows, white text and edges, a
// purple active caption and a green inactive one, yellow sizing borders.
constexpr Scheme kHighContrastBlack = [] {
    Scheme c{};
    c[COLOR_SCROLLBAR] = RGB(0, 0, 0);
    c[COLOR_BACKGROUND] = RGB(0, 0, 0);
    c[COLOR_ACTIVECAPTION] = RGB(128, 0, 128);
    c[COLOR_INACTIVECAPTION] = RGB(0, 128, 0);
    c[COLOR_MENU] = RGB(0, 0, 0);
    c[COLOR_WINDOW] = RGB(0, 0, 0);
    c[COLOR_WINDOWFRAME] = RGB(255, 255, 255);
    c[COLOR_MENUTEXT] = RGB(255, 255, 255);
    c[COLOR_WINDOWTEXT] = RGB(255, 255, 255);
    c[COLOR_CAPTIONTEXT] = RGB(255, 255, 255);
    c[COLOR_ACTIVEBORDER] = RGB(255, 255, 0);
    c[COLOR_INACTIVEBORDER] = RGB(0, 128, 0);
    c[COLOR_APPWORKSPACE] = RGB(0, 0, 0);
    c[COLOR_HIGHLIGHT] = RGB(128, 0, 128);
    c[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    c[COLOR_BTNFACE] = RGB(0, 0, 0);
    c[COLOR_BTNSHADOW] = RGB(128, 128, 128);
    c[COLOR_GRAYTEXT] = RGB(0, 255, 0);
    c[COLOR_BTNTEXT] = RGB(255, 255, 255);
    c[COLOR_INACTIVECAPTIONTEXT] = RGB(255, 255, 255);
    c[COLOR_BTNHIGHLIGHT] = RGB(255, 255, 255);
    c[COLOR_3DDKSHADOW] = RGB(255, 255, 255);
    c[COLOR_3DLIGHT] = RGB(192, 192, 192);
    return c;
}();

// "High Contrast White": the inverse, black text and edges on white, a
// black active caption.
constexpr Scheme kHighContrastWhite = [] {
    Scheme c{};
    c[COLOR_SCROLLBAR] = RGB(255, 255, 255);
    c[COLOR_BACKGROUND] = RGB(255, 255, 255);
    c[COLOR_ACTIVECAPTION] = RGB(0, 0, 0);
    c[COLOR_INACTIVECAPTION] = RGB(255, 255, 255);
    c[COLOR_MENU] = RGB(255, 255, 255);
    c[COLOR_WINDOW] = RGB(255, 255, 255);
    c[COLOR_WINDOWFRAME] = RGB(0, 0, 0);
    c[COLOR_MENUTEXT] = RGB(0, 0, 0);
    c[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
    c[COLOR_CAPTIONTEXT] = RGB(255, 255, 255);
    c[COLOR_ACTIVEBORDER] = RGB(128, 128, 128);
    c[COLOR_INACTIVEBORDER] = RGB(192, 192, 192);
    c[COLOR_APPWORKSPACE] = RGB(128, 128, 128);
    c[COLOR_HIGHLIGHT] = RGB(0, 0, 0);
    c[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    c[COLOR_BTNFACE] = RGB(255, 255, 255);
    c[COLOR_BTNSHADOW] = RGB(128, 128, 128);
    c[COLOR_GRAYTEXT] = RGB(0, 128, 0);
    c[COLOR_BTNTEXT] = RGB(0, 0, 0);
    c[COLOR_INACTIVECAPTIONTEXT] = RGB(0, 0, 0);
    c[COLOR_BTNHIGHLIGHT] = RGB(0, 0, 0);
    c[COLOR_3DDKSHADOW] = RGB(0, 0, 0);
    c[COLOR_3DLIGHT] = RGB(192, 192, 192);
    return c;
}();

const Scheme& SchemeTable(ColorScheme scheme)
{
    switch (scheme) {
    case ColorScheme::HighContrastBlack:
        return kHighContrastBlack;
    case ColorScheme::HighContrastWhite:
        return kHighContrastWhite;
    case ColorScheme::Classic:
        break;
    }
    return kClassicScheme;
}

} // namespace

COLORREF SchemeColor(ColorScheme scheme, int index)
{
    if (index < 0 || index >= COLOR_COUNT)
        return 0;
    return SchemeTable(scheme)[static_cast<std::size_t>(index)];
}

} // namespace platform
