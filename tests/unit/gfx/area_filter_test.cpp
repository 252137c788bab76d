// Resampling by area against a plain model that splits every pixel into
// equal slivers and counts them; the reach of a change; and the identity the
// scaling layer rests on: whole-scale blocks reduced by area are the logical
// pixels resampled by area at the fractional scale.
#include "platform/gfx/area_filter.h"

#include <gtest/gtest.h>

#include "platform/api/rect.h"
#include "platform/gfx/block_scaling.h"

namespace platform {
namespace {

constexpr Pixel kUntouched = 0xABCDEF;

// Pixels whose four bytes all differ from their neighbours'.
Bitmap Varied(int width, int height)
{
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.at(x, y) = static_cast<Pixel>(((x * 37 + y * 11) & 0xFF) | ((x * 5 + y * 91) & 0xFF) << 8 |
                                            ((x * y * 7) & 0xFF) << 16 | ((255 - x - y) & 0xFF) << 24);
    return b;
}

// The model: target pixel i is `s` slivers of 1/t source pixel each; the
// slivers that lie on the source are averaged, byte by byte, a half going
// up. A target pixel with no sliver on the source repeats the edge.
Pixel Model(const Bitmap& source, AreaRatio ratio, int x, int y)
{
    const auto slivers = [ratio](int i, int extent) {
        std::vector<int> on;
        for (long long u = static_cast<long long>(i) * ratio.source; u < static_cast<long long>(i + 1) * ratio.source; ++u)
            if (u / ratio.target < extent)
                on.push_back(static_cast<int>(u / ratio.target));
        if (on.empty())
            on.push_back(extent - 1);
        return on;
    };
    const std::vector<int> columns = slivers(x, source.width());
    const std::vector<int> rows = slivers(y, source.height());
    unsigned long long sums[4] = {};
    const unsigned long long count = columns.size() * rows.size();
    for (int row : rows)
        for (int column : columns)
            for (int c = 0; c < 4; ++c)
                sums[c] += (source.at(column, row) >> (8 * c)) & 0xFF;
    Pixel p = 0;
    for (int c = 0; c < 4; ++c)
        p |= static_cast<Pixel>((2 * sums[c] + count) / (2 * count)) << (8 * c);
    return p;
}

struct FilterCase {
    const char* name;
    SIZE source;
    AreaRatio ratio;
    SIZE target;
    RECT area;
};

class AreaFilterModel : public testing::TestWithParam<FilterCase> {};

TEST_P(AreaFilterModel, WritesTheModelsPixelsInTheAreaAndNothingElse)
{
    const FilterCase& c = GetParam();
    const Bitmap source = Varied(c.source.cx, c.source.cy);
    Bitmap target(c.target.cx, c.target.cy, kUntouched);
    AreaFilter(source, c.ratio, c.area, target);
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const Pixel expected = Contains(c.area, POINT{x, y}) ? Model(source, c.ratio, x, y) : kUntouched;
            ASSERT_EQ(target.at(x, y), expected) << "at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AreaFilterModel,
    testing::Values(FilterCase{"At125", {9, 7}, {4, 5}, {11, 9}, {0, 0, 11, 9}},
                    FilterCase{"At150", {9, 7}, {4, 6}, {14, 11}, {0, 0, 14, 11}},
                    FilterCase{"At175", {9, 7}, {4, 7}, {16, 12}, {0, 0, 16, 12}},
                    FilterCase{"At375", {5, 4}, {4, 15}, {19, 15}, {0, 0, 19, 15}},
                    FilterCase{"From200To150", {18, 14}, {4, 3}, {14, 11}, {0, 0, 14, 11}},
                    FilterCase{"From300To225", {27, 21}, {12, 9}, {20, 16}, {0, 0, 20, 16}},
                    FilterCase{"PartOfTheTarget", {9, 7}, {4, 6}, {14, 11}, {3, 2, 9, 7}},
                    // Two pixels more than the source times the ratio: the
                    // last is wholly beyond it and repeats the edge.
                    FilterCase{"TargetLargerThanTheSource", {4, 4}, {4, 6}, {8, 8}, {0, 0, 8, 8}},
                    FilterCase{"AreaPastTheTarget", {4, 4}, {4, 6}, {6, 6}, {4, 4, 20, 20}}),
    [](const auto& info) { return std::string(info.param.name); });

// Black and white at 150 %: the pixels that straddle two source pixels are
// their even mix, the corner one the mix of four; none is blurred further.
TEST(AreaFilter, MixesOnlyThePixelsThatStraddle)
{
    Bitmap source(2, 2, 0x000000);
    source.at(1, 0) = 0xFFFFFF;
    source.at(1, 1) = 0xFFFFFF;
    source.at(0, 1) = 0xFFFFFF;
    const Bitmap shown = AreaFiltered(source, AreaRatio{4, 6}, SIZE{3, 3});
    const Pixel kHalf = 0x808080;          // 127.5 rounds up
    const Pixel kThreeQuarters = 0xBFBFBF;  // one black in four: 191.25
    const Pixel expected[3][3] = {{0x000000, kHalf, 0xFFFFFF},
                                  {kHalf, kThreeQuarters, 0xFFFFFF},
                                  {0xFFFFFF, 0xFFFFFF, 0xFFFFFF}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(shown.at(x, y), expected[y][x]) << x << "," << y;
}

TEST(AreaFilter, TwiceTheBlocksReducedAreTheLogicalPixelsResampled)
{
    const Bitmap logical = Varied(23, 17);
    const SIZE shown{35, 26};  // 23 x 17 at 1.5, rounded
    const Bitmap viaBlocks = AreaFiltered(ScaledBlocks(logical, 2), AreaRatio{4, 3}, shown);
    const Bitmap direct = AreaFiltered(logical, AreaRatio{4, 6}, shown);
    for (int y = 0; y < shown.cy; ++y)
        for (int x = 0; x < shown.cx; ++x)
            ASSERT_EQ(viaBlocks.at(x, y), direct.at(x, y)) << x << "," << y;
}

// Changing the source inside an area changes the target only inside that
// area's reach.
TEST(AreaFilter, AChangeReachesNoFurtherThanItsReach)
{
    const AreaRatio ratio{4, 6};
    const SIZE sourceSize{12, 10};
    const SIZE targetSize{18, 15};
    for (const RECT damage : {RECT{0, 0, 1, 1}, RECT{3, 2, 5, 7}, RECT{11, 9, 12, 10}, RECT{5, 0, 12, 3}}) {
        SCOPED_TRACE(testing::Message() << "damage " << damage.left << "," << damage.top << " " << damage.right
                                        << "," << damage.bottom);
        Bitmap source(sourceSize.cx, sourceSize.cy, 0x102030);
        const Bitmap before = AreaFiltered(source, ratio, targetSize);
        source.fill(damage, 0xF0E0D0);
        const Bitmap after = AreaFiltered(source, ratio, targetSize);
        const RECT reach = AreaFilterReach(damage, ratio, sourceSize, targetSize);
        bool changed = false;
        for (int y = 0; y < targetSize.cy; ++y)
            for (int x = 0; x < targetSize.cx; ++x)
                if (before.at(x, y) != after.at(x, y)) {
                    changed = true;
                    EXPECT_TRUE(Contains(reach, POINT{x, y})) << x << "," << y;
                }
        EXPECT_TRUE(changed);
        // And no wider than the damage's own pixels plus the one that straddles each edge.
        EXPECT_LE(Width(reach), (Width(damage) * 3 + 1) / 2 + 2);
    }
    // The last source pixels stand for the target beyond them.
    EXPECT_EQ(AreaFilterReach(RECT{11, 9, 12, 10}, ratio, sourceSize, SIZE{20, 17}), (RECT{16, 13, 20, 17}));
}

} // namespace
} // namespace platform
