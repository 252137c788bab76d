#include "platform/core/desktop_colors.h"

#include "platform/api/gdi_api.h"
#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"

namespace platform {

ColorScheme CurrentColorScheme()
{
    return Desktop::exists() ? Desktop::get().colorScheme() : ColorScheme::Classic;
}

} // namespace platform

COLORREF GetSysColor(int index) { return platform::SchemeColor(platform::CurrentColorScheme(), index); }

HBRUSH GetSysColorBrush(int index)
{
    // A system colour brush is the colour's index + 1, as a class background
    // names it, so it paints in whatever scheme is in use when it is used.
    if (index < 0 || index >= COLOR_COUNT)
        return nullptr;
    return reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(index) + 1);
}
