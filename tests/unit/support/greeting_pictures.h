// What the main window's client area must show, for the tests that watch the
// blink: white, with a text drawn at its top-left.
#pragma once

#include "platform/api/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"

namespace testing_support {

constexpr platform::Pixel kWhite = 0xFFFFFF;
constexpr RECT kClient{6, 25, 69, 69};  // the 75 x 75 window's client area, window coordinates

// The client area as it must look with `text` drawn at its top-left on white.
inline platform::Bitmap ExpectedClient(const char* text, SIZE size = SIZE{63, 44})
{
    platform::Bitmap expected(size.cx, size.cy, kWhite);
    platform::SystemFont().drawText(expected, 0, 0, text, 0x000000, kWhite, expected.bounds());
    return expected;
}

} // namespace testing_support
