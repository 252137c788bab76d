// The scaling backend's own rules, below any window: how rectangles and
// points round between logical and physical pixels, that what the display
// reported goes back unchanged, and how icons and hints grow.
#include <gtest/gtest.h>

#include "platform/api/rect.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/backends/scaling/scaled_icon.h"
#include "platform/backends/scaling/scaling_backend.h"

using namespace platform;
using namespace platform::scaling;

namespace {

struct RoundingCase {
    const char* name;
    RECT physical;
    int scale;
    RECT covering;  // damage: every logical pixel touched
    RECT inside;    // screen and work area: whole logical pixels only
    RECT placed;    // a window: corner's pixel, size covering it
};

class Rounding : public testing::TestWithParam<RoundingCase> {};

TEST_P(Rounding, EachKindOfRectangleRoundsItsOwnWay)
{
    const RoundingCase& c = GetParam();
    EXPECT_EQ(CoveringLogical(c.physical, c.scale), c.covering);
    EXPECT_EQ(InsideLogical(c.physical, c.scale), c.inside);
    EXPECT_EQ(PlacedLogical(c.physical, c.scale), c.placed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rounding,
    testing::Values(RoundingCase{"Exact", {50, 50, 200, 200}, 2, {25, 25, 100, 100}, {25, 25, 100, 100}, {25, 25, 100, 100}},
                    RoundingCase{"OddCorner", {51, 51, 203, 203}, 2, {25, 25, 102, 102}, {26, 26, 101, 101}, {25, 25, 101, 101}},
                    RoundingCase{"NoMultipleScreen", {0, 0, 1000, 700}, 3, {0, 0, 334, 234}, {0, 0, 333, 233}, {0, 0, 334, 234}},
                    RoundingCase{"LeftOfTheOrigin", {-5, -3, 1, 3}, 2, {-3, -2, 1, 2}, {-2, -1, 0, 1}, {-3, -2, 0, 1}},
                    RoundingCase{"SmallerThanABlock", {1, 1, 2, 2}, 3, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScaledPoints, APhysicalPixelBelongsToTheBlockItLiesIn)
{
    EXPECT_EQ(ToLogical(POINT{5, 6}, 2), (POINT{2, 3}));
    EXPECT_EQ(ToLogical(POINT{-1, -3}, 2), (POINT{-1, -2}));
    EXPECT_EQ(ToLogical(POINT{8, 0}, 3), (POINT{2, 0}));
    // Going down, a point is the middle of its block.
    EXPECT_EQ(ToPhysical(POINT{2, 3}, 3), (POINT{7, 10}));
}

TEST(ScaledIcon, EachSizeGrowsByNearestNeighbourWithinTheLargestSide)
{
    const std::vector<std::uint32_t> twoByOne{2, 1, 0xFF0000FFu, 0xFFFF0000u};
    EXPECT_EQ(ScaleIcon(twoByOne, 2), (std::vector<std::uint32_t>{4, 2, 0xFF0000FFu, 0xFF0000FFu, 0xFFFF0000u,
                                                                  0xFFFF0000u, 0xFF0000FFu, 0xFF0000FFu,
                                                                  0xFFFF0000u, 0xFFFF0000u}));
    std::vector<std::uint32_t> icons{32, 32};
    icons.resize(2 + 32 * 32, 0xFF123456u);
    icons.insert(icons.end(), {16, 16});
    icons.resize(icons.size() + 16 * 16, 0xFF654321u);
    const std::vector<std::uint32_t> scaled = ScaleIcon(icons, 8);
    ASSERT_EQ(scaled.size(), 2u * (2 + 128 * 128));
    EXPECT_EQ(scaled[0], 128u);  // 32 grows by 4 only
    EXPECT_EQ(scaled[2 + 128 * 128], 128u);
    EXPECT_EQ(scaled.back(), 0xFF654321u);
    // A size whose pixels are not all there ends the list.
    std::vector<std::uint32_t> truncated = twoByOne;
    truncated.insert(truncated.end(), {3, 3, 1, 2});
    EXPECT_EQ(ScaleIcon(truncated, 2).size(), 2u + 8u);
}

std::vector<std::uint32_t> Copy(std::span<const std::uint32_t> icon) { return {icon.begin(), icon.end()}; }

class ScalingOverHeadless : public testing::Test {
protected:
    static constexpr std::uint32_t kIcon[] = {1, 1, 0xFFABCDEFu};

    explicit ScalingOverHeadless(RECT screen = RECT{0, 0, 2048, 1536}, int scale = 2)
    {
        auto owned = std::make_unique<HeadlessBackend>(screen);
        display = owned.get();
        display->setDesktopScale(scale);
        scaling = std::make_unique<ScalingBackend>(std::move(owned));
    }

    SurfaceId create(const RECT& outer)
    {
        SurfaceInfo info;
        info.outer = outer;
        info.minimumSize = SIZE{60, 30};
        info.icon = kIcon;
        return scaling->createSurface(info);
    }

    BackendEvent next()
    {
        BackendEvent event;
        EXPECT_TRUE(scaling->pollEvent(event));
        return event;
    }

    HeadlessBackend* display = nullptr;
    std::unique_ptr<ScalingBackend> scaling;
};

TEST_F(ScalingOverHeadless, WhatTheDisplayReportedGoesBackUnchanged)
{
    const SurfaceId id = create(RECT{25, 25, 100, 100});
    EXPECT_EQ(display->surface(id)->outer, (RECT{50, 50, 200, 200}));
    EXPECT_EQ(display->surface(id)->info.minimumSize, (SIZE{120, 60}));
    EXPECT_EQ(Copy(display->surface(id)->info.icon), (std::vector<std::uint32_t>{2, 2, 0xFFABCDEFu, 0xFFABCDEFu,
                                                                          0xFFABCDEFu, 0xFFABCDEFu}));

    // A manager put it at an odd pixel with an odd size.
    display->configure(Instant{}, id, RECT{51, 51, 203, 203});
    const BackendEvent configured = next();
    ASSERT_EQ(configured.type, BackendEvent::Type::Configured);
    EXPECT_EQ(configured.rect, (RECT{25, 25, 101, 101}));
    scaling->setGeometry(id, configured.rect);
    EXPECT_EQ(display->surface(id)->outer, (RECT{51, 51, 203, 203}));

    // The window's first physical pixel is its logical (0, 0), on screen
    // at the window's logical corner.
    display->click(Instant{}, id, POINT{1, 1});
    const BackendEvent moved = next();
    ASSERT_EQ(moved.type, BackendEvent::Type::PointerMoved);
    EXPECT_EQ(moved.position, (POINT{0, 0}));
    EXPECT_EQ(moved.screenPosition, (POINT{25, 25}));
}

class ScalingOnAnOddScreen : public ScalingOverHeadless {
protected:
    ScalingOnAnOddScreen()
        : ScalingOverHeadless(RECT{0, 0, 1000, 700}, 3)
    {
    }
};

TEST_F(ScalingOnAnOddScreen, AWindowSizedToTheWorkAreaFillsItToTheLastPixel)
{
    ASSERT_EQ(scaling->workArea(), (RECT{0, 0, 333, 233}));
    const SurfaceId id = create(RECT{10, 10, 50, 50});
    scaling->setGeometry(id, scaling->workArea());
    EXPECT_EQ(display->surface(id)->outer, (RECT{0, 0, 1000, 700}));

    Bitmap pixels(333, 233, 0x000080);
    pixels.at(332, 232) = 0xFF0000;
    scaling->present(id, pixels, pixels.bounds());
    const Bitmap& shown = display->surface(id)->screen;
    ASSERT_EQ(shown.width(), 1000);
    ASSERT_EQ(shown.height(), 700);
    // The last logical pixel's block reaches the screen's edge.
    EXPECT_EQ(shown.at(996, 696), 0xFF0000u);
    EXPECT_EQ(shown.at(999, 699), 0xFF0000u);
    EXPECT_EQ(shown.at(995, 699), 0x000080u);
    // A later damage covers only its blocks.
    pixels.fill(RECT{0, 0, 1, 1}, 0x00FF00);
    scaling->present(id, pixels, RECT{0, 0, 1, 1});
    EXPECT_EQ(display->surface(id)->lastDamage, (RECT{0, 0, 3, 3}));
    EXPECT_EQ(shown.at(2, 2), 0x00FF00u);
    EXPECT_EQ(shown.at(3, 3), 0x000080u);
}

TEST_F(ScalingOverHeadless, AScaleChangeGrowsHintsAndAsksForEverythingAgain)
{
    const SurfaceId id = create(RECT{25, 25, 100, 100});
    scaling->present(id, Bitmap(75, 75, 0x123456), RECT{0, 0, 75, 75});
    display->setDesktopScale(3);
    const BackendEvent exposed = next();
    EXPECT_EQ(scaling->scale(), 3);
    EXPECT_EQ(exposed.type, BackendEvent::Type::Exposed);
    EXPECT_EQ(exposed.rect, (RECT{0, 0, 75, 75}));
    EXPECT_EQ(display->surface(id)->outer, (RECT{75, 75, 300, 300}));
    EXPECT_EQ(display->surface(id)->info.minimumSize, (SIZE{180, 90}));
    EXPECT_EQ(display->surface(id)->info.icon.size(), 2u + 9u);
    // Whatever the damage, the first present at the new scale is whole.
    scaling->present(id, Bitmap(75, 75, 0x123456), RECT{0, 0, 1, 1});
    EXPECT_EQ(display->surface(id)->lastDamage, (RECT{0, 0, 225, 225}));
}

} // namespace
