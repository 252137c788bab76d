// Integer nearest-neighbour enlargement: each pixel becomes an N x N block,
// which keeps the pixel art of a 96-DPI window crisp on today's screens.
#pragma once

#include "platform/gfx/bitmap.h"
#include "platform/gfx/draw.h"

namespace snapshot {

// `factor` must be at least 1; throws std::invalid_argument otherwise.
platform::Bitmap ScaleNearest(const platform::Bitmap& image, int factor);
platform::MonoImage ScaleNearest(const platform::MonoImage& image, int factor);

} // namespace snapshot
