#include "platform/gfx/font.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/rect.h"

namespace platform {
namespace {

constexpr Pixel kOld = 0x123456;
constexpr Pixel kInk = 0x000000;
constexpr Pixel kPaper = 0xFFFFFF;
constexpr const char* kGreeting = "Hello World";

const BitmapFont& Font() { return SystemFont(); }

std::vector<Pixel> Pixels(const Bitmap& b)
{
    return std::vector<Pixel>(b.data(), b.data() + static_cast<std::size_t>(b.width()) * b.height());
}

// The pixels the font sets for `text` drawn alone, transparent, in a bitmap
// exactly as large as its cells.
Bitmap Rendered(std::string_view text)
{
    Bitmap b(Font().textWidth(text), Font().height(), kPaper);
    Font().drawText(b, 0, 0, text, kInk, std::nullopt, b.bounds());
    return b;
}

// The smallest rectangle holding every pixel of colour `c`.
RECT BoundsOf(const Bitmap& b, Pixel c)
{
    RECT r{};
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            if (b.at(x, y) == c)
                r = Union(r, RECT{x, y, x + 1, y + 1});
    return r;
}

int Count(const Bitmap& b, const RECT& area, Pixel c)
{
    int n = 0;
    const RECT r = Intersect(area, b.bounds());
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            n += b.at(x, y) == c;
    return n;
}

TEST(SystemFontMetrics, LooksLikeTheClassicSystemFont)
{
    const BitmapFont& f = Font();
    EXPECT_GE(f.height(), 15);
    EXPECT_LE(f.height(), 17);
    EXPECT_EQ(f.ascent() + f.descent(), f.height());
    EXPECT_GT(f.descent(), 0);
    EXPECT_GT(f.ascent(), 2 * f.descent());
    EXPECT_GE(f.internalLeading(), 0);
    EXPECT_LT(f.internalLeading(), f.ascent());
    EXPECT_TRUE(f.bold());
    EXPECT_EQ(f.averageCharWidth(), f.charWidth('x'));
    EXPECT_GE(f.averageCharWidth(), 6);
    EXPECT_LE(f.averageCharWidth(), 8);
    // Proportional, not fixed pitch.
    EXPECT_LT(f.charWidth('i'), f.charWidth('W'));
}

TEST(SystemFontMetrics, MaxCharWidthIsTheWidestCell)
{
    const BitmapFont& f = Font();
    bool reached = false;
    for (int c = 0; c < 256; ++c) {
        EXPECT_LE(f.charWidth(static_cast<unsigned char>(c)), f.maxCharWidth()) << c;
        reached |= f.charWidth(static_cast<unsigned char>(c)) == f.maxCharWidth();
    }
    EXPECT_TRUE(reached);
}

TEST(SystemFontMetrics, TextWidthAddsTheCells)
{
    const BitmapFont& f = Font();
    EXPECT_EQ(f.textWidth(""), 0);
    EXPECT_EQ(f.textWidth("Hi"), f.charWidth('H') + f.charWidth('i'));
    // Bytes without a glyph take the replacement's cell.
    EXPECT_EQ(f.textWidth("a\x80"), f.charWidth('a') + f.glyph(0x80).advance);
}

// The program paints its greeting over with 21 spaces; they must cover it.
TEST(SystemFontMetrics, TwentyOneSpacesCoverTheGreeting)
{
    const BitmapFont& f = Font();
    const std::string spaces(21, ' ');
    EXPECT_GE(f.charWidth(' '), 5);
    EXPECT_GT(f.textWidth(spaces), f.textWidth(kGreeting));

    Bitmap b(200, 20, kPaper);
    f.drawText(b, 3, 2, kGreeting, kInk, kPaper, b.bounds());
    ASSERT_GT(Count(b, b.bounds(), kInk), 0);
    f.drawText(b, 3, 2, spaces, kInk, kPaper, b.bounds());
    EXPECT_EQ(Count(b, b.bounds(), kInk), 0);
}

TEST(SystemFontGlyphs, EveryPrintableAsciiHasItsOwnGlyphInsideItsCell)
{
    const BitmapFont& f = Font();
    const Glyph& replacement = f.glyph(0x80);
    for (int c = 0x20; c <= 0x7E; ++c) {
        SCOPED_TRACE(c);
        const auto byte = static_cast<unsigned char>(c);
        const Glyph& g = f.glyph(byte);
        EXPECT_TRUE(f.hasGlyph(byte));
        EXPECT_NE(&g, &replacement);
        EXPECT_GT(g.advance, 0);
        EXPECT_GE(g.left, 0);
        EXPECT_LE(g.left + g.width, g.advance);
        EXPECT_GE(g.top, 0);
        EXPECT_LE(g.top + g.height, f.height());
        const Bitmap drawn = Rendered(std::string(1, static_cast<char>(c)));
        EXPECT_EQ(Count(drawn, drawn.bounds(), kInk) > 0, c != ' ');
    }
}

// Letters sit on the baseline and capitals stand about cap height above it.
TEST(SystemFontGlyphs, LettersSitOnTheBaseline)
{
    const BitmapFont& f = Font();
    for (const char* s : {"H", "x", "o", "E"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(BoundsOf(Rendered(s), kInk).bottom, f.ascent());
    }
    const RECT cap = BoundsOf(Rendered("H"), kInk);
    EXPECT_GE(Height(cap), 9);
    EXPECT_LE(Height(cap), 12);
    EXPECT_GT(BoundsOf(Rendered("g"), kInk).bottom, f.ascent());
}

// A bold face: no stroke of a vertical-stemmed letter is a single pixel wide.
TEST(SystemFontGlyphs, StemsAreTwoPixelsWide)
{
    for (const char* s : {"H", "I", "l", "E", "n"}) {
        SCOPED_TRACE(s);
        const Bitmap b = Rendered(s);
        for (int y = 0; y < b.height(); ++y) {
            int run = 0;
            for (int x = 0; x <= b.width(); ++x) {
                if (x < b.width() && b.at(x, y) == kInk) {
                    ++run;
                    continue;
                }
                EXPECT_NE(run, 1) << "row " << y << " column " << x;
                run = 0;
            }
        }
    }
}

TEST(SystemFontGlyphs, BytesWithoutAGlyphDrawAVisibleHollowBox)
{
    const BitmapFont& f = Font();
    const Bitmap box = Rendered("\x80");
    for (unsigned char c : {0x00, 0x01, 0x1F, 0x80, 0x9F, 0xC0, 0xFF}) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_FALSE(f.hasGlyph(c));
        EXPECT_EQ(&f.glyph(c), &f.glyph(0x80));
        EXPECT_EQ(Pixels(Rendered(std::string(1, static_cast<char>(c)))), Pixels(box));
    }

    const RECT r = BoundsOf(box, kInk);
    ASSERT_GE(Width(r), 3);
    ASSERT_GE(Height(r), 3);
    for (LONG x = r.left; x < r.right; ++x) {
        EXPECT_EQ(box.at(x, r.top), kInk) << x;
        EXPECT_EQ(box.at(x, r.bottom - 1), kInk) << x;
    }
    for (LONG y = r.top; y < r.bottom; ++y) {
        EXPECT_EQ(box.at(r.left, y), kInk) << y;
        EXPECT_EQ(box.at(r.right - 1, y), kInk) << y;
    }
    EXPECT_EQ(Count(box, Inflate(r, -1, -1), kInk), 0);
}

// 'L' tells the image's orientation and placement apart: a full left stem, a
// full bottom bar, and nothing else in the right column.
TEST(DrawText, PlacesTheGlyphImageInItsCell)
{
    const BitmapFont& f = Font();
    const Glyph& g = f.glyph('L');
    Bitmap b(30, 24, kPaper);
    f.drawText(b, 5, 4, "L", kInk, std::nullopt, b.bounds());

    const RECT ink = BoundsOf(b, kInk);
    EXPECT_EQ(ink, (RECT{5 + g.left, 4 + g.top, 5 + g.left + g.width, 4 + g.top + g.height}));
    for (LONG y = ink.top; y < ink.bottom; ++y) {
        EXPECT_EQ(b.at(ink.left, y), kInk) << y;
        EXPECT_EQ(b.at(ink.right - 1, y) == kInk, y == ink.bottom - 1) << y;
    }
    for (LONG x = ink.left; x < ink.right; ++x)
        EXPECT_EQ(b.at(x, ink.bottom - 1), kInk) << x;
}

// A hand-made font whose 'a' overhangs its 3 px cell on both sides and whose
// 'b', also the replacement, has two-byte rows.
constexpr std::uint8_t kTinyBits[] = {
    0xF8, 0xF8,              // 'a': #####
    0xAA, 0x80, 0x55, 0x40,  // 'b': #.#.#.#.#. and .#.#.#.#.#
};

constexpr FontData MakeTinyFont()
{
    FontData d{};
    d.height = 4;
    d.ascent = 3;
    d.bits = kTinyBits;
    d.replacement = 'b';
    d.glyphs['a'] = Glyph{3, 5, 2, -1, 2, 0};
    d.glyphs['b'] = Glyph{12, 10, 2, 1, 0, 2};
    return d;
}

constexpr FontData kTinyFont = MakeTinyFont();

TEST(DrawText, CutsImagesAtTheirCellAndReadsWideRows)
{
    const BitmapFont tiny(kTinyFont);
    Bitmap b(20, 4, kPaper);
    tiny.drawText(b, 2, 0, "a\x01", kInk, std::nullopt, b.bounds());

    std::vector<std::string> rows;
    for (int y = 0; y < b.height(); ++y) {
        std::string row;
        for (int x = 0; x < b.width(); ++x)
            row += b.at(x, y) == kInk ? '#' : '.';
        rows.push_back(row);
    }
    const std::vector<std::string> expected{
        "......#.#.#.#.#.....",
        ".......#.#.#.#.#....",
        "..###...............",
        "..###...............",
    };
    EXPECT_EQ(rows, expected);
}

TEST(DrawText, OpaqueCellsReplaceOldPixels)
{
    const BitmapFont& f = Font();
    Bitmap b(40, 24, kOld);
    f.drawText(b, 3, 2, "Hw", kInk, kPaper, b.bounds());

    const RECT cells{3, 2, 3 + f.textWidth("Hw"), 2 + f.height()};
    EXPECT_EQ(Count(b, cells, kOld), 0);
    EXPECT_GT(Count(b, cells, kInk), 0);
    EXPECT_GT(Count(b, cells, kPaper), 0);
    EXPECT_EQ(Count(b, b.bounds(), kOld), 40 * 24 - Width(cells) * Height(cells));
}

TEST(DrawText, TransparentTextKeepsOldPixels)
{
    const BitmapFont& f = Font();
    Bitmap b(40, 24, kOld);
    f.drawText(b, 3, 2, "Hw", kInk, std::nullopt, b.bounds());

    const RECT cells{3, 2, 3 + f.textWidth("Hw"), 2 + f.height()};
    const int ink = Count(b, cells, kInk);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(Count(b, b.bounds(), kInk), ink);
    EXPECT_EQ(Count(b, b.bounds(), kOld), 40 * 24 - ink);
}

TEST(DrawText, CellsFollowEachOtherByTheirAdvance)
{
    const BitmapFont& f = Font();
    Bitmap whole(120, 20, kOld);
    f.drawText(whole, 1, 1, kGreeting, kInk, kPaper, whole.bounds());

    Bitmap byChar(120, 20, kOld);
    int x = 1;
    for (char c : std::string_view(kGreeting)) {
        f.drawText(byChar, x, 1, std::string_view(&c, 1), kInk, kPaper, byChar.bounds());
        x += f.charWidth(static_cast<unsigned char>(c));
    }
    EXPECT_EQ(Pixels(whole), Pixels(byChar));
}

TEST(DrawText, GreetingAtOriginStaysInsideItsCells)
{
    const BitmapFont& f = Font();
    const RECT cells{0, 0, f.textWidth(kGreeting), f.height()};
    for (const std::optional<Pixel>& background : {std::optional<Pixel>{}, std::optional<Pixel>{kPaper}}) {
        SCOPED_TRACE(background.has_value() ? "opaque" : "transparent");
        Bitmap b(200, 40, kOld);
        f.drawText(b, 0, 0, kGreeting, kInk, background, b.bounds());
        const RECT ink = BoundsOf(b, kInk);
        EXPECT_FALSE(IsEmpty(ink));
        EXPECT_EQ(Intersect(ink, cells), ink);
        EXPECT_EQ(Count(b, b.bounds(), kOld), 200 * 40 - Count(b, cells, kInk) - Count(b, cells, kPaper));
        if (background) {
            EXPECT_EQ(Count(b, cells, kOld), 0);
        }
    }
}

struct ClipCase {
    const char* name;
    int x;
    int y;
    RECT clip;  // an empty right/bottom means the bitmap's bounds
};

class DrawTextClipping : public ::testing::TestWithParam<ClipCase> {};

// Compares a clipped draw with the unclipped text: inside the clip and the
// bitmap every pixel matches the text's own, everything else keeps its colour.
TEST_P(DrawTextClipping, ChangesOnlyPixelsInsideClipAndBitmap)
{
    const BitmapFont& f = Font();
    const ClipCase& c = GetParam();
    Bitmap reference(f.textWidth(kGreeting), f.height(), kOld);
    f.drawText(reference, 0, 0, kGreeting, kInk, kPaper, reference.bounds());

    Bitmap b(30, 20, kOld);
    const RECT clip = c.clip == RECT{} ? b.bounds() : c.clip;
    f.drawText(b, c.x, c.y, kGreeting, kInk, kPaper, clip);

    for (int py = 0; py < b.height(); ++py) {
        for (int px = 0; px < b.width(); ++px) {
            const std::int64_t rx = std::int64_t{px} - c.x;
            const std::int64_t ry = std::int64_t{py} - c.y;
            const bool inText = rx >= 0 && ry >= 0 && rx < reference.width() && ry < reference.height();
            const Pixel expected = Contains(clip, POINT{px, py}) && inText
                ? reference.at(static_cast<int>(rx), static_cast<int>(ry))
                : kOld;
            ASSERT_EQ(b.at(px, py), expected) << "at " << px << "," << py;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawTextClipping,
    ::testing::Values(
        ClipCase{"Inside", 2, 1, {}},
        ClipCase{"ClipThroughGlyphs", 0, 0, {5, 3, 17, 9}},
        ClipCase{"ClipLargerThanBitmap", 1, 2, {-100, -100, 1000, 1000}},
        ClipCase{"ClipOfExtremeValues", -3, -4, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
        ClipCase{"EmptyClip", 0, 0, {10, 10, 10, 20}},
        ClipCase{"InvertedClip", 0, 0, {20, 15, 5, 3}},
        ClipCase{"ClipOutsideBitmap", 0, 0, {30, 0, 60, 20}},
        ClipCase{"NegativeX", -7, 2, {}},
        ClipCase{"NegativeY", 1, -5, {}},
        ClipCase{"PastRightAndBottomEdges", 20, 10, {}},
        ClipCase{"EndsAtLeftEdge", -Font().textWidth(kGreeting), 0, {}},
        ClipCase{"LastColumnAtLeftEdge", 1 - Font().textWidth(kGreeting), 0, {}},
        ClipCase{"AboveTheTop", 0, -Font().height(), {}},
        ClipCase{"LastRowAtTheTop", 0, 1 - Font().height(), {}},
        ClipCase{"FarLeft", INT_MIN, 0, {}},
        ClipCase{"FarRight", INT_MAX, 0, {}},
        ClipCase{"NearIntMaxStillRight", INT_MAX - 5, 3, {}},
        ClipCase{"FarUp", 0, INT_MIN, {}},
        ClipCase{"FarDown", 0, INT_MAX, {}},
        ClipCase{"FarCorner", INT_MIN + 1, INT_MAX - 1, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}}),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return std::string(info.param.name); });

TEST(DrawText, LongTextFromFarLeftNeverReachesTheBitmap)
{
    Bitmap b(30, 20, kOld);
    Font().drawText(b, INT_MIN, 0, std::string(100000, 'W'), kInk, kPaper, b.bounds());
    EXPECT_EQ(Count(b, b.bounds(), kOld), 30 * 20);
}

TEST(DrawText, EmptyBitmapOrTextIsHarmless)
{
    Bitmap empty;
    Font().drawText(empty, 0, 0, kGreeting, kInk, kPaper, RECT{0, 0, 100, 100});
    EXPECT_TRUE(empty.empty());

    Bitmap b(10, 10, kOld);
    Font().drawText(b, 0, 0, "", kInk, kPaper, b.bounds());
    EXPECT_EQ(Count(b, b.bounds(), kOld), 100);
}

} // namespace
} // namespace platform
