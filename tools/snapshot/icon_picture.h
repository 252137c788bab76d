// The platform's default application icon as a desktop theme wants it: a
// square picture of a given size with transparency from the icon's mask.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/draw.h"

namespace snapshot {

struct IconPicture {
    platform::Bitmap color;
    platform::MonoImage opaque;
};

// 16 and 32 are the platform's small and large icons pixel for pixel; 48 is
// the large one enlarged by nearest neighbour. Throws std::invalid_argument
// for any other size.
IconPicture ApplicationIconPicture(int size);

} // namespace snapshot
