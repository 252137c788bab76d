#include "platform/gfx/draw.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/api/rect.h"
#include "platform/gfx/system_colors.h"
#include "platform/api/window_styles.h"

namespace platform {
namespace {

Pixel ClassicPixel(int index) { return SchemePixel(ColorScheme::Classic, index); }

constexpr Pixel kSentinel = 0x123456;

// Counts pixels outside `allowed` that are no longer the sentinel.
int WrittenOutside(const Bitmap& b, const RECT& allowed)
{
    int n = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            n += !Contains(allowed, POINT{x, y}) && b.at(x, y) != kSentinel;
    return n;
}

TEST(Lines, LeaveOutTheirEndAndStayInsideClipAndBitmap)
{
    Bitmap b(10, 10, kSentinel);
    DrawHorizontalLine(b, 2, 6, 3, 0xFF0000, b.bounds());
    EXPECT_EQ(b.at(2, 3), 0xFF0000u);
    EXPECT_EQ(b.at(5, 3), 0xFF0000u);
    EXPECT_EQ(b.at(6, 3), kSentinel);
    EXPECT_EQ(WrittenOutside(b, RECT{2, 3, 6, 4}), 0);

    Bitmap c(10, 10, kSentinel);
    DrawVerticalLine(c, 4, -20, 30, 0x00FF00, RECT{0, 2, 10, 5});
    EXPECT_EQ(c.at(4, 2), 0x00FF00u);
    EXPECT_EQ(c.at(4, 4), 0x00FF00u);
    EXPECT_EQ(WrittenOutside(c, RECT{4, 2, 5, 5}), 0);

    // Entirely off the bitmap: nothing happens, nothing breaks.
    DrawHorizontalLine(c, -50, -10, -3, 0, RECT{-100, -100, 100, 100});
    DrawVerticalLine(c, 10, 0, 10, 0, RECT{-100, -100, 100, 100});
    EXPECT_EQ(WrittenOutside(c, RECT{4, 2, 5, 5}), 0);
}

TEST(DrawBevel, GivesTheFarCornersToTheBottomRightColour)
{
    Bitmap b(6, 5, kSentinel);
    DrawBevel(b, b.bounds(), 0xAAAAAA, 0x222222, b.bounds());
    EXPECT_EQ(b.at(0, 0), 0xAAAAAAu);
    EXPECT_EQ(b.at(4, 0), 0xAAAAAAu);
    EXPECT_EQ(b.at(0, 3), 0xAAAAAAu);
    EXPECT_EQ(b.at(5, 0), 0x222222u);  // top-right
    EXPECT_EQ(b.at(0, 4), 0x222222u);  // bottom-left
    EXPECT_EQ(b.at(5, 4), 0x222222u);
    EXPECT_EQ(b.at(2, 2), kSentinel);
}

struct EdgeCase {
    const char* name;
    Edge edge;
    int outerTopLeft;
    int outerBottomRight;
    int innerTopLeft;  // -1: a single ring
    int innerBottomRight;
};

class EdgeColours : public testing::TestWithParam<EdgeCase> {};

TEST_P(EdgeColours, DrawsItsRingsAndReturnsTheInside)
{
    const EdgeCase& c = GetParam();
    Bitmap b(12, 10, kSentinel);
    const RECT rect{1, 1, 11, 9};
    const RECT inside = DrawEdge(b, rect, c.edge, ColorScheme::Classic, b.bounds());
    EXPECT_EQ(b.at(1, 1), ClassicPixel(c.outerTopLeft));
    EXPECT_EQ(b.at(10, 8), ClassicPixel(c.outerBottomRight));
    EXPECT_EQ(b.at(10, 1), ClassicPixel(c.outerBottomRight));
    if (c.innerTopLeft < 0) {
        EXPECT_EQ(inside, (RECT{2, 2, 10, 8}));
    } else {
        EXPECT_EQ(b.at(2, 2), ClassicPixel(c.innerTopLeft));
        EXPECT_EQ(b.at(9, 7), ClassicPixel(c.innerBottomRight));
        EXPECT_EQ(inside, (RECT{3, 3, 9, 7}));
    }
    // Nothing inside the rings and nothing outside the rectangle is touched.
    EXPECT_EQ(b.at(inside.left, inside.top), kSentinel);
    EXPECT_EQ(WrittenOutside(b, rect), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, EdgeColours,
    testing::Values(
        EdgeCase{"Raised", Edge::Raised, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
        EdgeCase{"Sunken", Edge::Sunken, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        EdgeCase{"ButtonRaised", Edge::ButtonRaised, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT,
                 COLOR_BTNSHADOW},
        EdgeCase{"ButtonPushed", Edge::ButtonPushed, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW,
                 COLOR_3DLIGHT},
        EdgeCase{"RaisedOuter", Edge::RaisedOuter, COLOR_3DLIGHT, COLOR_3DDKSHADOW, -1, -1},
        EdgeCase{"SunkenInner", Edge::SunkenInner, COLOR_3DDKSHADOW, COLOR_3DLIGHT, -1, -1}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// An edge cut by the clip draws exactly its pixels inside the clip: the same
// as drawing it whole and keeping only the clipped part.
TEST(DrawEdge, ClipKeepsExactlyTheClippedPart)
{
    const RECT rect{2, 2, 18, 14};
    Bitmap whole(20, 16, kSentinel);
    DrawEdge(whole, rect, Edge::Sunken, ColorScheme::Classic, whole.bounds());
    for (RECT clip : {RECT{0, 0, 9, 16}, RECT{5, 5, 20, 7}, RECT{17, 13, 30, 30}, RECT{-5, -5, 3, 3}}) {
        Bitmap clipped(20, 16, kSentinel);
        DrawEdge(clipped, rect, Edge::Sunken, ColorScheme::Classic, clip);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(clipped.at(x, y), Contains(clip, POINT{x, y}) ? whole.at(x, y) : kSentinel)
                    << x << "," << y << " clip " << clip.left << "," << clip.top;
    }
}

TEST(DrawEdge, RectangleHangingOffTheBitmapIsDrawnWhereItShows)
{
    Bitmap b(8, 8, kSentinel);
    DrawEdge(b, RECT{-3, -3, 5, 5}, Edge::Raised, ColorScheme::Classic, RECT{-100, -100, 100, 100});
    EXPECT_EQ(b.at(4, 0), ClassicPixel(COLOR_3DDKSHADOW));  // right side, outer ring
    EXPECT_EQ(b.at(3, 0), ClassicPixel(COLOR_BTNSHADOW));   // right side, inner ring
    EXPECT_EQ(b.at(0, 4), ClassicPixel(COLOR_3DDKSHADOW));
    EXPECT_EQ(WrittenOutside(b, RECT{0, 0, 5, 5}), 0);
}

TEST(DrawPushButton, FillsTheFaceAndShiftsContentWhenPressed)
{
    Bitmap b(16, 14, kSentinel);
    const RECT up = DrawPushButton(b, b.bounds(), ButtonState::Normal, ColorScheme::Classic, b.bounds());
    EXPECT_EQ(up, (RECT{2, 2, 14, 12}));
    EXPECT_EQ(b.at(7, 7), ClassicPixel(COLOR_BTNFACE));
    EXPECT_EQ(b.at(0, 0), ClassicPixel(COLOR_BTNHIGHLIGHT));

    const RECT down = DrawPushButton(b, b.bounds(), ButtonState::Pressed, ColorScheme::Classic, b.bounds());
    EXPECT_EQ(down, (RECT{3, 3, 15, 13}));
    EXPECT_EQ(b.at(0, 0), ClassicPixel(COLOR_3DDKSHADOW));

    const RECT def = DrawPushButton(b, b.bounds(), ButtonState::Default, ColorScheme::Classic, b.bounds());
    EXPECT_EQ(def, (RECT{3, 3, 13, 11}));
    EXPECT_EQ(b.at(15, 0), ClassicPixel(COLOR_WINDOWFRAME));
    EXPECT_EQ(b.at(1, 1), ClassicPixel(COLOR_BTNHIGHLIGHT));
}

TEST(MonoImage, RowsOfTextBecomePixelsPaddedToTheWidestRow)
{
    const MonoImage image = MonoImage::FromRows({"#.#", "", " x"});
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 3);
    EXPECT_TRUE(image.at(0, 0));
    EXPECT_FALSE(image.at(1, 0));
    EXPECT_TRUE(image.at(2, 0));
    EXPECT_FALSE(image.at(2, 1));
    EXPECT_FALSE(image.at(0, 2));
    EXPECT_TRUE(image.at(1, 2));
    EXPECT_FALSE(image.at(2, 2));
}

TEST(DrawMonoImage, SetsOnlyInkPixelsInsideTheClip)
{
    const MonoImage image = MonoImage::FromRows({"##", "#.", "##"});
    Bitmap b(6, 6, kSentinel);
    DrawMonoImage(b, -1, 2, image, 0xFF, RECT{0, 0, 6, 4});
    EXPECT_EQ(b.at(0, 2), 0xFFu);
    EXPECT_EQ(b.at(0, 3), kSentinel);  // an off pixel
    EXPECT_EQ(b.at(0, 4), kSentinel);  // below the clip
    EXPECT_EQ(WrittenOutside(b, RECT{0, 2, 1, 3}), 0);
}

TEST(DrawMaskedImage, CopiesMaskedPixelsAndIgnoresWhatTheMaskDoesNotCover)
{
    Bitmap image(3, 3, 0x00AA00);
    image.at(1, 1) = 0x0000AA;
    const MonoImage mask = MonoImage::FromRows({"#.", "##"});  // smaller than the image
    Bitmap b(5, 5, kSentinel);
    DrawMaskedImage(b, 1, 1, image, mask, b.bounds());
    EXPECT_EQ(b.at(1, 1), 0x00AA00u);
    EXPECT_EQ(b.at(2, 1), kSentinel);
    EXPECT_EQ(b.at(2, 2), 0x0000AAu);
    EXPECT_EQ(b.at(3, 3), kSentinel);
    EXPECT_EQ(WrittenOutside(b, RECT{1, 1, 3, 3}), 0);

    Bitmap opaque(5, 5, kSentinel);
    DrawImage(opaque, 3, 3, image, RECT{0, 0, 4, 5});
    EXPECT_EQ(opaque.at(3, 3), 0x00AA00u);
    EXPECT_EQ(opaque.at(3, 4), 0x00AA00u);
    EXPECT_EQ(WrittenOutside(opaque, RECT{3, 3, 4, 5}), 0);
}

} // namespace
} // namespace platform
