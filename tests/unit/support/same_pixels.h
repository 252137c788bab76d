// Pixel-for-pixel comparison of two pictures, for tests of what is shown.
#pragma once

#include "platform/gfx/bitmap.h"

namespace testing_support {

inline bool SamePixels(const platform::Bitmap& a, const platform::Bitmap& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.at(x, y) != b.at(x, y))
                return false;
    return true;
}

} // namespace testing_support
