// The window on a patch of the classic desktop, at its own screen position,
// for pictures that show where the program puts its window.
#pragma once

#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/api/types.h"

namespace snapshot {

// A desktop background in COLOR_BACKGROUND (the classic teal) with the same
// margin right and below the window as the window has left and above, so
// the window at (25, 25), 75 x 75, sits in the middle of 125 x 125. The
// window is drawn at `outer.left, outer.top`; `outer` must not start left
// of or above the screen's origin.
platform::Bitmap WindowOnDesktop(const platform::Bitmap& window, const RECT& outer);

// The same with windows over it (a menu, a message box), each at its own
// screen position: the patch grows right and down to hold them all.
struct PlacedWindow {
    const platform::Bitmap* pixels = nullptr;
    RECT outer{};
};
platform::Bitmap WindowsOnDesktop(const platform::Bitmap& window, const RECT& outer,
                                  const std::vector<PlacedWindow>& over);

} // namespace snapshot
