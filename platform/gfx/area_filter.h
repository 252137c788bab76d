// Resampling by area (a box filter): each target pixel is the average of
// the source it covers, each source pixel weighted by how much of it lies
// under the target pixel. Reducing whole-scale blocks this way shows a
// picture at a fractional scale with no uneven pixel doubling and no blur
// wider than one target pixel. All four bytes of a pixel are averaged
// alike, so icons keep their alpha.
#pragma once

#include "platform/gfx/bitmap.h"

namespace platform {

// How much of the source one target pixel covers across and down:
// `source` / `target` source pixels (4 / 3 reduces 200 % to 150 %; 4 / 6
// shows 100 % at 150 %). Both at least 1.
struct AreaRatio {
    int source = 1;
    int target = 1;
};

// The target pixels whose average reads any of `sourceArea` of a
// `sourceSize` image: what to redo when that much of the source changed.
// Clipped to `targetSize`.
RECT AreaFilterReach(const RECT& sourceArea, AreaRatio ratio, SIZE sourceSize, SIZE targetSize);

// Writes `targetArea` (clipped to `target`) of `target` from `source`.
// Target pixel x covers source [x * s / t, (x + 1) * s / t); what falls
// beyond the source's edge does not count, and a target pixel wholly beyond
// it repeats the edge, so a target a little larger than the source times
// the ratio (a window the display sized so) is filled to its edges.
// Nothing else of `target` is touched.
void AreaFilter(const Bitmap& source, AreaRatio ratio, const RECT& targetArea, Bitmap& target);

// All of `image` resampled to `size`.
Bitmap AreaFiltered(const Bitmap& image, AreaRatio ratio, SIZE size);

} // namespace platform
