// The PNG writer, read back with libpng.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "png_reader.h"
#include "temp_path.h"
#include "tools/snapshot/png_writer.h"

using platform::Bitmap;
using platform::MonoImage;
using platform::Pixel;
using testing_support::ReadPngFile;

namespace {

class PngWriterTest : public ::testing::Test {
protected:
    void TearDown() override { std::remove(path.c_str()); }

    // Every pixel different in every channel, so a swapped channel, a
    // transposed row or an off-by-one shows.
    static Bitmap Distinct(int width, int height)
    {
        Bitmap image(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.at(x, y) = static_cast<Pixel>((x * 40 + 3) << 16 | (y * 60 + 5) << 8 | (x * 7 + y * 11));
        return image;
    }

    const std::string path = testing_support::UniqueTempPath("png");
};

TEST_F(PngWriterTest, OpaquePictureReadsBackPixelForPixel)
{
    const Bitmap image = Distinct(5, 3);
    snapshot::WritePng(path, image);

    const auto png = ReadPngFile(path);
    ASSERT_EQ(png.width, 5);
    ASSERT_EQ(png.height, 3);
    EXPECT_FALSE(png.hasAlpha);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(png.at(x, y), 0xFF000000u | image.at(x, y)) << x << "," << y;
}

TEST_F(PngWriterTest, MaskBecomesAlpha)
{
    const Bitmap image = Distinct(4, 3);
    const MonoImage mask = MonoImage::FromRows({"X..X", ".XX.", "...."});
    snapshot::WritePng(path, image, mask);

    const auto png = ReadPngFile(path);
    ASSERT_EQ(png.width, 4);
    ASSERT_EQ(png.height, 3);
    EXPECT_TRUE(png.hasAlpha);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            if (mask.at(x, y))
                EXPECT_EQ(png.at(x, y), 0xFF000000u | image.at(x, y)) << x << "," << y;
            else
                EXPECT_EQ(png.at(x, y) >> 24, 0u) << x << "," << y;
        }
    }
}

TEST_F(PngWriterTest, RefusesBadInput)
{
    EXPECT_THROW(snapshot::WritePng(path, Bitmap()), std::invalid_argument);
    EXPECT_THROW(snapshot::WritePng(path, Bitmap(4, 4, 0), MonoImage(4, 3)), std::invalid_argument);
}

TEST_F(PngWriterTest, ReportsAFileThatCannotBeCreated)
{
    const std::string missing = "/nonexistent-directory/kelvaro.png";
    try {
        snapshot::WritePng(missing, Bitmap(2, 2, 0));
        FAIL() << "writing into a missing directory succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
}

} // namespace
