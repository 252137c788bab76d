// The system colour schemes at their Win32 indices: the classic one, and the
// two high-contrast ones a desktop's accessibility setting asks for. Which
// scheme is in use is the desktop's to know; drawing is told it.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/api/types.h"

namespace platform {

enum class ColorScheme {
    Classic,
    HighContrastBlack,  // white and bright colours on black
    HighContrastWhite,  // black on white
};

// 0 for an index that names no system colour.
COLORREF SchemeColor(ColorScheme scheme, int index);
inline Pixel SchemePixel(ColorScheme scheme, int index) { return PixelFromColorref(SchemeColor(scheme, index)); }

} // namespace platform
