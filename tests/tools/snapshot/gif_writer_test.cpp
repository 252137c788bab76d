// The GIF writer, checked by reading its files back with giflib's decoder
// and, where it is installed, with ImageMagick's own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>

#include "gif_reader.h"
#include "temp_path.h"
#include "tools/snapshot/gif_writer.h"

using platform::Bitmap;
using platform::Pixel;
using snapshot::GifFrame;
using testing_support::DecodedGif;
using testing_support::DecodeGif;

namespace {

using PixelAt = std::function<Pixel(int x, int y)>;

Bitmap Paint(int width, int height, const PixelAt& color)
{
    Bitmap image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.at(x, y) = color(x, y);
    return image;
}

// Colours that differ in every channel, so a channel mix-up shows.
Pixel Shade(int i) { return static_cast<Pixel>(((i * 37) & 0xFF) << 16 | ((i * 91 + 7) & 0xFF) << 8 | (255 - i)); }

// A repeatable scatter of 256 colours: almost no string repeats, so the
// compressor's dictionary fills and is started over.
Pixel Noise(int x, int y)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 2654435761u ^ static_cast<std::uint32_t>(y) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return Shade(static_cast<int>(h & 0xFF));
}

void ExpectSamePixels(const std::vector<std::uint32_t>& decoded, const Bitmap& image)
{
    ASSERT_EQ(decoded.size(), static_cast<std::size_t>(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(decoded[static_cast<std::size_t>(y) * image.width() + x], image.at(x, y)) << x << "," << y;
}

struct RoundTripCase {
    const char* name;
    int width;
    int height;
    PixelAt color;
    int colours;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class GifRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(GifRoundTrip, DecodesToTheSamePixels)
{
    const RoundTripCase& c = GetParam();
    const Bitmap image = Paint(c.width, c.height, c.color);
    const DecodedGif gif = DecodeGif(snapshot::EncodeGif({GifFrame{image, 10}}));

    EXPECT_EQ(gif.width, c.width);
    EXPECT_EQ(gif.height, c.height);
    // The smallest power-of-two table that holds the colours, at least 2.
    std::size_t table = 2;
    while (table < static_cast<std::size_t>(c.colours))
        table *= 2;
    EXPECT_EQ(gif.palette.size(), table);
    ASSERT_EQ(gif.frames.size(), 1u);
    ExpectSamePixels(gif.frames[0].pixels, image);
}

INSTANTIATE_TEST_SUITE_P(
    Images, GifRoundTrip,
    ::testing::Values(
        RoundTripCase{"OnePixel", 1, 1, [](int, int) { return Pixel{0x123456}; }, 1},
        RoundTripCase{"Checkerboard", 7, 5, [](int x, int y) { return (x + y) % 2 ? Pixel{0xFFFFFF} : Pixel{0}; }, 2},
        RoundTripCase{"ThreeColoursNeedFourEntries", 9, 4, [](int x, int) { return Shade(x % 3); }, 3},
        // Long runs of one colour: codes for ever longer strings, reused.
        RoundTripCase{"UniformRows", 1000, 3, [](int, int y) { return Shade(y); }, 3},
        RoundTripCase{"SixteenColourGradient", 64, 64, [](int x, int y) { return Shade((x / 4 + y / 16) % 16); }, 16},
        // 200 x 200 of scattered colours: the compressor's table fills many times.
        RoundTripCase{"NoiseOf256Colours", 200, 200, Noise, 256}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GifWriter, CompressesRepetitivePictures)
{
    // A blank window picture is mostly one colour: LZW codes long strings,
    // so the file is a small fraction of one byte a pixel.
    const Bitmap image = Paint(300, 300, [](int x, int y) { return x < 24 || y < 100 ? Pixel{0x000080} : Pixel{0xFFFFFF}; });
    const std::vector<std::uint8_t> bytes = snapshot::EncodeGif({GifFrame{image, 0}});
    EXPECT_LT(bytes.size(), 300u * 300u / 20u);
    ExpectSamePixels(DecodeGif(bytes).frames.at(0).pixels, image);
}

TEST(GifWriter, AnimationKeepsFrameOrderDelaysAndLoops)
{
    const Bitmap a = Paint(6, 4, [](int x, int) { return x < 3 ? Pixel{0xFF0000} : Pixel{0x00FF00}; });
    const Bitmap b = Paint(6, 4, [](int, int y) { return y < 2 ? Pixel{0x0000FF} : Pixel{0xFF0000}; });
    const DecodedGif gif = DecodeGif(snapshot::EncodeGif({GifFrame{a, 50}, GifFrame{b, 25}, GifFrame{a, 7}}));

    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.loopCount, 0);  // for ever
    ASSERT_EQ(gif.frames.size(), 3u);
    const int delays[] = {50, 25, 7};
    const Bitmap* images[] = {&a, &b, &a};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(gif.frames[i].hasGraphicControl);
        EXPECT_EQ(gif.frames[i].delayCentiseconds, delays[i]);
        EXPECT_EQ(gif.frames[i].disposal, 1);  // left in place for the next frame to cover
        ExpectSamePixels(gif.frames[i].pixels, *images[i]);
    }
    // One palette for all frames: the three colours of both.
    EXPECT_EQ(gif.palette.size(), 4u);
}

TEST(GifWriter, LoopCountCanBeFinite)
{
    const Bitmap a(2, 2, 0x101010);
    const Bitmap b(2, 2, 0x202020);
    const DecodedGif gif = DecodeGif(snapshot::EncodeGif({GifFrame{a, 1}, GifFrame{b, 1}}, snapshot::GifOptions{3, true}));
    EXPECT_TRUE(gif.loops);
    EXPECT_EQ(gif.loopCount, 3);
}

TEST(GifWriter, RefusesWhatGifCannotHold)
{
    const Bitmap small(4, 4, 0);
    const Bitmap wide(5, 4, 0);
    const Bitmap many = Paint(17, 17, [](int x, int y) { return static_cast<Pixel>(y * 17 + x); });  // 289 colours
    const struct {
        const char* what;
        std::vector<GifFrame> frames;
    } cases[] = {
        {"no frames", {}},
        {"an empty frame", {GifFrame{Bitmap(), 0}}},
        {"frames of different sizes", {GifFrame{small, 0}, GifFrame{wide, 0}}},
        {"more than 256 colours", {GifFrame{many, 0}}},
        {"a negative delay", {GifFrame{small, -1}}},
        {"a delay past 65535", {GifFrame{small, 65536}}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(snapshot::EncodeGif(c.frames), std::invalid_argument) << c.what;
    EXPECT_THROW(snapshot::EncodeGif({GifFrame{small, 0}, GifFrame{small, 0}}, snapshot::GifOptions{65536, true}),
                 std::invalid_argument);
}

TEST(GifWriter, WriteReportsAFileThatCannotBeCreated)
{
    const std::string path = "/nonexistent-directory/blink.gif";
    try {
        snapshot::WriteGif(path, {GifFrame{Bitmap(1, 1, 0), 0}});
        FAIL() << "writing into a missing directory succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

// A second opinion from ImageMagick where it is installed: a decoder that
// shares none of our assumptions must read the same frames and delays.
TEST(GifWriter, ImageMagickReadsTheAnimation)
{
    // scripts/deps.sh test installs it; a machine without it says so.
    if (std::system("command -v identify >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ImageMagick's identify is not installed (scripts/deps.sh test installs it)";
    const std::string path = testing_support::UniqueTempPath("gif");
    const std::string listing = path + ".txt";
    snapshot::WriteGif(path, {GifFrame{Paint(30, 20, Noise), 50}, GifFrame{Bitmap(30, 20, 0xFFFFFF), 20}});
    ASSERT_EQ(std::system(("identify -format '%w %h %T\\n' '" + path + "' > '" + listing + "' 2>&1").c_str()), 0);
    std::ifstream in(listing);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "30 20 50\n30 20 20\n");
    std::remove(path.c_str());
    std::remove(listing.c_str());
}

} // namespace
