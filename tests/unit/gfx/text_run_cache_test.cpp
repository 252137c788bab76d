// The cache of opaque text runs: whatever was under a run and whichever runs
// came before, drawing through the cache sets the same pixels, and the same
// box, as drawing the glyphs.
#include "platform/gfx/text_run_cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "platform/api/rect.h"

namespace platform {
namespace {

constexpr Pixel kInk = 0x000000;
constexpr Pixel kPaper = 0xFFFFFF;
constexpr RECT kAll{-1000, -1000, 1000, 1000};

struct TextRun {
    std::string text;
    int x = 0;
    int y = 0;
    Pixel foreground = kInk;
    Pixel background = kPaper;
    RECT clip = kAll;
};

struct CacheCase {
    const char* name;
    int width;
    int height;
    std::vector<TextRun> runs;  // drawn in order, each over different pixels
};

const CacheCase kCases[] = {
    {"SameRunAgain", 63, 44, {{"Hello World"}, {"Hello World"}, {"Hello World"}}},
    {"TheBlinkAlternatesTwoRuns",
     63,
     44,
     {{"Hello World"}, {"                     "}, {"Hello World"}, {"                     "}, {"Hello World"}}},
    {"AnotherTextColour", 63, 44, {{"Hello"}, {"Hello", 0, 0, 0xFF0000}}},
    {"AnotherBackground", 63, 44, {{"Hello"}, {"Hello", 0, 0, kInk, 0x00FF00}}},
    {"MovedAcross", 63, 44, {{"Hello", 3, 2}, {"Hello", 4, 2}}},
    {"MovedDown", 63, 44, {{"Hello", 3, 2}, {"Hello", 3, 3}}},
    {"ANarrowerClip", 63, 44, {{"Hello"}, {"Hello", 0, 0, kInk, kPaper, RECT{0, 0, 20, 44}}}},
    {"AClipThatStartsLater", 63, 44, {{"Hello"}, {"Hello", 0, 0, kInk, kPaper, RECT{5, 3, 63, 44}}}},
    {"AnotherText", 63, 44, {{"Hello"}, {"Hellp"}}},
    {"PartlyOffEveryEdge", 30, 12, {{"Hello World", -7, -5}, {"Hello World", -7, -5}, {"Hello", 20, 6}, {"Hello", 20, 6}}},
    {"EntirelyOutside", 30, 12, {{"Hello", 40, 0}, {"Hello", 0, 40}, {"Hello", -200, 0}, {"Hello", 40, 0}}},
    {"AnEmptyText", 30, 12, {{""}, {""}}},
    // More runs than the cache keeps, then the first again.
    {"EvictedAndBack", 63, 44, {{"a"}, {"b"}, {"c"}, {"d"}, {"e"}, {"f"}, {"a"}, {"f"}, {"b"}}},
    // Runs without ink keep only their background; their slots then take
    // inked runs, and the reverse.
    {"BlankAndInkedRunsShareTheSlots", 63, 44,
     {{" "}, {"  "}, {"   "}, {"    "}, {"a"}, {"b"}, {"  "}, {"a"}, {"    "}, {"b"}}},
    {"InkTheColourOfThePaper", 63, 44, {{"Hello", 0, 0, kPaper}, {"Hello", 0, 0, kPaper}, {"Hello"}}},
    {"AClipWithNoInkInIt", 63, 44,
     {{"Hello", 0, 0, kInk, kPaper, RECT{0, 0, 63, 1}}, {"Hello", 0, 0, kInk, kPaper, RECT{0, 0, 63, 1}}, {"Hello"}}},
    // A box larger than the cache keeps is drawn, never kept.
    {"TooLargeToKeep", 400, 40,
     {{std::string(60, 'W')}, {std::string(60, 'W')}, {std::string(60, 'W'), 1}}},
};

void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

// Different pixels under each run: what a run sets must not depend on them.
void Scribble(Bitmap& b, int seed)
{
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            b.at(x, y) = static_cast<Pixel>((x * 2654435761u) ^ (y * 40503u) ^ (seed * 97u)) & 0xFFFFFF;
}

class TextRunCacheCases : public ::testing::TestWithParam<CacheCase> {};

TEST_P(TextRunCacheCases, DrawsWhatTheGlyphsDraw)
{
    const CacheCase& c = GetParam();
    const BitmapFont& font = SystemFont();
    TextRunCache cache;
    Bitmap cached(c.width, c.height);
    Bitmap drawn(c.width, c.height);
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
        const TextRun& run = c.runs[i];
        SCOPED_TRACE("run " + std::to_string(i) + " \"" + run.text + "\"");
        Scribble(cached, static_cast<int>(i));
        Scribble(drawn, static_cast<int>(i));
        const RECT box =
            cache.drawOpaque(cached, font, run.x, run.y, run.text, run.foreground, run.background, run.clip);
        font.drawText(drawn, run.x, run.y, run.text, run.foreground, run.background, run.clip);

        ASSERT_TRUE(std::equal(cached.data(), cached.data() + c.width * c.height, drawn.data()));
        // The box is the cells within the clip and the bitmap.
        const RECT cells{run.x, run.y, run.x + font.textWidth(run.text), run.y + font.height()};
        const RECT expected = Intersect(Intersect(cells, run.clip), cached.bounds());
        EXPECT_EQ(box, IsEmpty(expected) ? RECT{} : expected);
    }
}

INSTANTIATE_TEST_SUITE_P(TextRunCache, TextRunCacheCases, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace platform
