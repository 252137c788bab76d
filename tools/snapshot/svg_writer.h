// Icons as SVG, for the scalable size of a desktop icon theme: each pixel of
// the art stays a square, so the picture is the pixel art at any size.
#pragma once

#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/draw.h"

namespace snapshot {

// The SVG text of `image` with only its `opaque` pixels drawn, one
// rectangle a run of equal pixels in a row, in a view box of the image's
// size. `opaque` must be as large as `image`.
std::string IconSvg(const platform::Bitmap& image, const platform::MonoImage& opaque);

// Writes IconSvg to `path`; throws std::runtime_error, naming the file,
// when it cannot be written.
void WriteSvg(const std::string& path, const platform::Bitmap& image, const platform::MonoImage& opaque);

} // namespace snapshot
