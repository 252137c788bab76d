// PNG files through libpng's simplified interface: opaque pictures of a
// window, and icons whose mask becomes the alpha channel.
#pragma once

#include <string>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/draw.h"

namespace snapshot {

// Writes `image` as 8-bit RGB. Throws std::runtime_error, naming the file,
// when it cannot be written.
void WritePng(const std::string& path, const platform::Bitmap& image);

// Writes `image` as 8-bit RGBA: pixels whose `opaque` bit is on get alpha
// 255, the others are fully transparent (and black, so no stray colour
// shows when a viewer ignores alpha). `opaque` must be as large as `image`.
void WritePng(const std::string& path, const platform::Bitmap& image, const platform::MonoImage& opaque);

} // namespace snapshot
