// A small, strict GIF reader for the tests, written apart from the encoder
// so that the two cannot share a mistake. It understands what the encoder
// is meant to write (GIF89a, a global palette, full-screen frames) and
// rejects anything malformed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace testing_support {

struct GifFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct DecodedLzw {
    std::vector<std::uint8_t> indices;
    int clearCodes = 0;     // including the one that starts the stream
    int largestCodeSize = 0; // the widest code read, in bits
};

struct DecodedGifFrame {
    int delayCentiseconds = 0;
    int disposal = 0;
    bool hasGraphicControl = false;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB through the palette
    DecodedLzw lzw;
};

struct DecodedGif {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> palette;
    bool loops = false;
    int loopCount = -1;
    std::vector<DecodedGifFrame> frames;
};

// Decodes one LZW stream; `expected` is the number of indices it must hold.
DecodedLzw DecodeLzw(const std::vector<std::uint8_t>& data, int minCodeSize, std::size_t expected);

DecodedGif DecodeGif(const std::vector<std::uint8_t>& bytes);

} // namespace testing_support
