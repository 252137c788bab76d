#include "tools/snapshot/desktop_scene.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/desktop_colors.h"
#include "platform/api/window_styles.h"

namespace snapshot {

platform::Bitmap WindowOnDesktop(const platform::Bitmap& window, const RECT& outer)
{
    return WindowsOnDesktop(window, outer, {});
}

platform::Bitmap WindowsOnDesktop(const platform::Bitmap& window, const RECT& outer,
                                  const std::vector<PlacedWindow>& over)
{
    if (outer.left < 0 || outer.top < 0)
        throw std::invalid_argument("the window starts off the screen; no desktop patch can show it");
    LONG right = outer.left + window.width();
    LONG bottom = outer.top + window.height();
    for (const PlacedWindow& w : over) {
        if (w.outer.left < 0 || w.outer.top < 0)
            throw std::invalid_argument("a window starts off the screen; no desktop patch can show it");
        right = std::max<LONG>(right, w.outer.left + w.pixels->width());
        bottom = std::max<LONG>(bottom, w.outer.top + w.pixels->height());
    }
    platform::Bitmap scene(right + outer.left, bottom + outer.top, platform::SysPixel(COLOR_BACKGROUND));
    scene.copyFrom(window, window.bounds(), outer.left, outer.top);
    for (const PlacedWindow& w : over)
        scene.copyFrom(*w.pixels, w.pixels->bounds(), w.outer.left, w.outer.top);
    return scene;
}

} // namespace snapshot
