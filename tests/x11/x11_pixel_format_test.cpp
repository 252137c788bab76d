/*
 * Checks how pixels are packed for servers of different layouts and how long their rows are.
 * Format() builds each layout from its masks and byte order; a table then runs single pixels
 * through EncodeRow and compares the bytes, while the remaining checks cover which layouts match
 * the bitmap's own and how rows are padded.
 */
#include "platform/backends/x11/x11_pixel_format.h"

#include <bit>
#include <vector>

#include <gtest/gtest.h>

namespace platform::x11 {
namespace {

PixelFormat Format(int bitsPerPixel, std::uint32_t red, std::uint32_t green, std::uint32_t blue, bool lsbFirst)
{
    PixelFormat format;
    // The depth is the number of colour bits: the 565 masks join to 0xFFFF, giving 16, and the
    // 8-bit ones give 24 even in 32-bit pixels.
    format.depth = static_cast<std::uint8_t>(std::popcount(red | green | blue));
    format.bitsPerPixel = bitsPerPixel;
    format.redMask = red;
    format.greenMask = green;
    format.blueMask = blue;
    format.lsbFirst = lsbFirst;
    return format;
}

struct EncodeCase {
    const char* name;
    PixelFormat format;
    Pixel pixel;
    std::vector<std::uint8_t> bytes;
};

TEST(X11PixelFormat, PixelsAreEncodedInTheServersLayout)
{
    const bool little = std::endian::native == std::endian::little;
    const PixelFormat argbLsb = Format(32, 0xFF0000, 0x00FF00, 0x0000FF, true);
    const PixelFormat argbMsb = Format(32, 0xFF0000, 0x00FF00, 0x0000FF, false);
    const PixelFormat bgr32 = Format(32, 0x0000FF, 0x00FF00, 0xFF0000, true);
    const PixelFormat packed24 = Format(24, 0xFF0000, 0x00FF00, 0x0000FF, true);
    const PixelFormat rgb565 = Format(16, 0xF800, 0x07E0, 0x001F, true);
    const PixelFormat rgb565Msb = Format(16, 0xF800, 0x07E0, 0x001F, false);
    // Full red in 565 is 31 in the top five bits, 0xF800, hence 00 F8 with the low byte first and
    // F8 00 with the high byte first.
    const EncodeCase cases[] = {
        {"32-bit LSB first", argbLsb, 0x123456, {0x56, 0x34, 0x12, 0x00}},
        {"32-bit MSB first", argbMsb, 0x123456, {0x00, 0x12, 0x34, 0x56}},
        {"32-bit BGR masks", bgr32, 0x123456, {0x12, 0x34, 0x56, 0x00}},
        {"24-bit packed", packed24, 0x123456, {0x56, 0x34, 0x12}},
        {"565 red", rgb565, 0xFF0000, {0x00, 0xF8}},
        {"565 green", rgb565, 0x00FF00, {0xE0, 0x07}},
        {"565 blue", rgb565, 0x0000FF, {0x1F, 0x00}},
        {"565 white", rgb565, 0xFFFFFF, {0xFF, 0xFF}},
        {"565 black", rgb565, 0x000000, {0x00, 0x00}},
        {"565 MSB first", rgb565Msb, 0xFF0000, {0xF8, 0x00}},
    };
    for (const EncodeCase& c : cases) {
        // One byte more than the pixel needs, filled with 0xEE, reveals a write past the end.
        std::vector<std::uint8_t> out(c.bytes.size() + 1, 0xEE);
        EncodeRow(&c.pixel, 1, c.format, out.data());
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end() - 1), c.bytes) << c.name;
        EXPECT_EQ(out.back(), 0xEE) << c.name << ": wrote past the pixel";
    }
    // Of the two byte orders only the machine's own matches, so the expectations swap on a
    // big-endian host.
    EXPECT_EQ(MatchesBitmapLayout(argbLsb), little);
    EXPECT_EQ(MatchesBitmapLayout(argbMsb), !little);
    EXPECT_FALSE(MatchesBitmapLayout(bgr32));
    EXPECT_FALSE(MatchesBitmapLayout(packed24));
}

TEST(X11PixelFormat, RowsArePaddedToTheScanlineUnit)
{
    PixelFormat packed24 = Format(24, 0xFF0000, 0x00FF00, 0x0000FF, true);
    packed24.scanlinePad = 32;
    EXPECT_EQ(RowBytes(packed24, 3), 12u); // 9 bytes, padded to 12
    EXPECT_EQ(RowBytes(packed24, 4), 12u);
    PixelFormat rgb565 = Format(16, 0xF800, 0x07E0, 0x001F, true);
    rgb565.scanlinePad = 32;
    // One pixel takes 2 bytes and is padded to the 32-bit unit.
    EXPECT_EQ(RowBytes(rgb565, 1), 4u);
    // A default format has 4 bytes a pixel: 75 x 4 = 300, already a multiple of 4.
    EXPECT_EQ(RowBytes(PixelFormat{}, 75), 300u);
    EXPECT_EQ(RowBytes(PixelFormat{}, 0), 0u);
}

} // namespace
} // namespace platform::x11
