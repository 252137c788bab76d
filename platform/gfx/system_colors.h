// The system colours: the classic scheme at its Win32 indices.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/api/types.h"

COLORREF GetSysColor(int index);

namespace platform {

inline Pixel SysPixel(int index) { return PixelFromColorref(GetSysColor(index)); }

} // namespace platform
