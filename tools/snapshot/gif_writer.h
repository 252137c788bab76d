// Animated GIFs of the project's pictures, written with giflib: one global
// palette built from the frames' colours, the frames with their delays, and
// the NETSCAPE2.0 extension so viewers loop the animation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"

namespace snapshot {

struct GifFrame {
    platform::Bitmap image;   // every frame has the size of the first
    int delayCentiseconds = 0; // how long the frame stays before the next
};

struct GifOptions {
    // How many times viewers play the animation; 0 loops for ever. Without
    // the extension a viewer plays it once.
    int loopCount = 0;
    bool writeLoopExtension = true;
};

// The whole file in memory. Throws std::invalid_argument when there are no
// frames, the frames differ in size, a side is outside 1..65535, a delay
// or the loop count is outside 0..65535, or the frames use more than 256
// colours between them; std::runtime_error when giflib fails.
std::vector<std::uint8_t> EncodeGif(const std::vector<GifFrame>& frames, const GifOptions& options = {});

// Encodes and writes `path`; throws std::runtime_error when the file cannot be written.
void WriteGif(const std::string& path, const std::vector<GifFrame>& frames, const GifOptions& options = {});

} // namespace snapshot
