// Whole-factor enlargement by nearest neighbour: each pixel becomes an
// N x N block, so 96-DPI pixel art stays crisp on a denser screen.
#pragma once

#include "platform/gfx/bitmap.h"

namespace platform {

// Where the blocks of `area` of a `sourceSize` image land in a target of
// `targetSize` enlarged by `factor`: `area` times `factor`, except that the
// image's last column and row reach the target's far edges, and clipped to
// the target. A target a little larger than the image times the factor (a
// window the display sized to no multiple of it) is so filled to its edges.
RECT EnlargedArea(const RECT& area, SIZE sourceSize, SIZE targetSize, int factor);

// Writes the blocks of `area` of `source` (clipped to it) into `target`, at
// EnlargedArea. Nothing else of `target` is touched, so a caller can keep an
// enlarged copy current by its damage. A factor below 1 writes nothing.
void ScaleBlocks(const Bitmap& source, const RECT& area, int factor, Bitmap& target);

// All of `image` enlarged by `factor` (at least 1).
Bitmap ScaledBlocks(const Bitmap& image, int factor);

} // namespace platform
