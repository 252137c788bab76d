// The system colours of the running desktop: its scheme, classic or high
// contrast as the desktop's settings ask, followed while the program runs.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/system_colors.h"

namespace platform {

// The scheme in use; the classic one with no desktop.
ColorScheme CurrentColorScheme();
inline Pixel SysPixel(int index) { return SchemePixel(CurrentColorScheme(), index); }

} // namespace platform
