#include "tools/snapshot/desktop_scene.h"

#include <stdexcept>

#include "platform/core/desktop_colors.h"
#include "platform/api/window_styles.h"

namespace snapshot {

platform::Bitmap WindowOnDesktop(const platform::Bitmap& window, const RECT& outer)
{
    if (outer.left < 0 || outer.top < 0)
        throw std::invalid_argument("the window starts off the screen; no desktop patch can show it");
    platform::Bitmap scene(outer.left + window.width() + outer.left, outer.top + window.height() + outer.top,
                           platform::SysPixel(COLOR_BACKGROUND));
    scene.copyFrom(window, window.bounds(), outer.left, outer.top);
    return scene;
}

} // namespace snapshot
