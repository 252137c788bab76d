// GIF files read back through giflib's decoder, for the tests: what the
// writer promises (GIF89a, one global palette, full-screen frames) is
// checked, and a malformed file is an error.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace testing_support {

struct GifFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DecodedGifFrame {
    int delayCentiseconds = 0;
    int disposal = 0;
    bool hasGraphicControl = false;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB through the palette
};

struct DecodedGif {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette;
    bool loops = false;
    int loopCount = -1;
    std::vector<DecodedGifFrame> frames;
};

DecodedGif DecodeGif(const std::vector<std::uint8_t>& bytes);

} // namespace testing_support
