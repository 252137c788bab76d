// Block enlargement against a plain model: every target pixel inside the
// enlarged damage takes the source pixel its block comes from, the last
// column and row reaching the target's far edges; nothing outside changes.
#include "platform/gfx/block_scaling.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/api/rect.h"

namespace platform {
namespace {

constexpr Pixel kUntouched = 0xABCDEF;

Bitmap Numbered(int width, int height)
{
    Bitmap b(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.at(x, y) = static_cast<Pixel>(y * 1000 + x);
    return b;
}

struct BlockCase {
    const char* name;
    SIZE source;
    RECT area;
    int factor;
    SIZE target;
};

class Blocks : public testing::TestWithParam<BlockCase> {};

TEST_P(Blocks, MatchThePlainModel)
{
    const BlockCase& c = GetParam();
    const Bitmap source = Numbered(c.source.cx, c.source.cy);
    Bitmap target(c.target.cx, c.target.cy, kUntouched);
    ScaleBlocks(source, c.area, c.factor, target);
    const RECT from = Intersect(c.area, source.bounds());
    int written = 0;
    for (int y = 0; y < c.target.cy; ++y)
        for (int x = 0; x < c.target.cx; ++x) {
            const int sx = std::min(x / c.factor, c.source.cx - 1);
            const int sy = std::min(y / c.factor, c.source.cy - 1);
            const bool inside = Contains(from, POINT{sx, sy});
            written += inside;
            ASSERT_EQ(target.at(x, y), inside ? source.at(sx, sy) : kUntouched) << x << "," << y;
        }
    const RECT enlarged = EnlargedArea(c.area, c.source, c.target, c.factor);
    EXPECT_EQ(written, Width(enlarged) * Height(enlarged));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Blocks,
    testing::Values(BlockCase{"Whole2", {7, 5}, {0, 0, 7, 5}, 2, {14, 10}},
                    BlockCase{"Part3", {9, 8}, {2, 3, 6, 7}, 3, {27, 24}},
                    BlockCase{"Factor5", {4, 4}, {1, 1, 4, 3}, 5, {20, 20}},
                    BlockCase{"Factor1", {6, 6}, {1, 2, 5, 6}, 1, {6, 6}},
                    // A target a little larger stretches the last column and row.
                    BlockCase{"StretchedEdge", {5, 4}, {3, 2, 5, 4}, 3, {17, 13}},
                    // A smaller one cuts the blocks at its edge.
                    BlockCase{"CutEdge", {5, 4}, {0, 0, 5, 4}, 3, {13, 10}},
                    BlockCase{"AreaBeyondTheSource", {5, 4}, {-3, -3, 9, 9}, 2, {10, 8}},
                    BlockCase{"EmptyArea", {5, 4}, {2, 2, 2, 4}, 2, {10, 8}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace platform
