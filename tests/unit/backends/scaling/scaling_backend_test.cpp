// The scaling backend's own rules, below any window: how rectangles and
// points round between logical and physical pixels, that what the display
// reported goes back unchanged, and how icons and hints grow.
#include <gtest/gtest.h>

#include <string>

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
    ScaleFactor scale;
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
                    RoundingCase{"SmallerThanABlock", {1, 1, 2, 2}, 3, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 0, 1, 1}},
                    // At a fractional scale a window's edges round half away from zero.
                    RoundingCase{"At150", {38, 38, 150, 150}, ScaleFactor::FromQuarters(6), {25, 25, 100, 100},
                                 {26, 26, 100, 100}, {25, 25, 100, 100}},
                    RoundingCase{"At125OnALaptopScreen", {0, 0, 1366, 768}, ScaleFactor::FromQuarters(5),
                                 {0, 0, 1093, 615}, {0, 0, 1092, 614}, {0, 0, 1093, 614}},
                    RoundingCase{"At150LeftOfTheOrigin", {-5, -3, 1, 3}, ScaleFactor::FromQuarters(6), {-4, -2, 1, 2},
                                 {-3, -2, 0, 2}, {-3, -2, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScaledPoints, APhysicalPixelBelongsToTheBlockItLiesIn)
{
    EXPECT_EQ(ToLogical(POINT{5, 6}, 2), (POINT{2, 3}));
    EXPECT_EQ(ToLogical(POINT{-1, -3}, 2), (POINT{-1, -2}));
    EXPECT_EQ(ToLogical(POINT{8, 0}, 3), (POINT{2, 0}));
    // Going down, a point is the middle of its block.
    EXPECT_EQ(ToPhysical(POINT{2, 3}, 3), (POINT{7, 10}));
}

// Every quarter step from 1.25 to 3.75, on both sides of the origin.
class QuarterSteps : public testing::TestWithParam<int> {
protected:
    ScaleFactor scale() const { return ScaleFactor::FromQuarters(GetParam()); }
};

constexpr RECT kLogicalRects[] = {{25, 25, 100, 100}, {0, 0, 1024, 768}, {-30, -7, 13, 1},
                                  {1, 1, 2, 2},       {333, 17, 1000, 701}, {-1, -1, 0, 0}};

TEST_P(QuarterSteps, LogicalGeometryMakesTheRoundTripUnchanged)
{
    for (const RECT& logical : kLogicalRects)
        EXPECT_EQ(PlacedLogical(ToPhysical(logical, scale()), scale()), logical) << testing::PrintToString(logical);
    for (LONG v = -40; v <= 40; ++v) {
        const POINT p{v, 3 * v + 1};
        EXPECT_EQ(ToLogical(ToPhysical(p, scale()), scale()), p);
    }
}

TEST_P(QuarterSteps, AWindowGoesDownAndComesBackAtItsLogicalPlace)
{
    auto owned = std::make_unique<HeadlessBackend>(RECT{0, 0, 4096, 3072});
    HeadlessBackend& display = *owned;
    display.setDesktopScale(scale());
    ScalingBackend scaling(std::move(owned));
    SurfaceInfo info;
    info.outer = RECT{25, 25, 100, 100};
    const SurfaceId id = scaling.createSurface(info);
    for (const RECT& logical : kLogicalRects) {
        SCOPED_TRACE(testing::PrintToString(logical));
        scaling.setGeometry(id, logical);
        const RECT physical = display.surface(id)->outer;
        EXPECT_EQ(physical, ToPhysical(logical, scale()));
        // The display confirms the place; the core hears the rectangle it asked for.
        display.configure(Instant{}, id, physical);
        BackendEvent event;
        ASSERT_TRUE(scaling.pollEvent(event));
        EXPECT_EQ(event.type, BackendEvent::Type::Configured);
        EXPECT_EQ(event.rect, logical);
        // The first physical pixel of the window is its logical (0, 0).
        display.click(Instant{}, id, POINT{0, 0});
        ASSERT_TRUE(scaling.pollEvent(event));
        EXPECT_EQ(event.position, (POINT{0, 0}));
        EXPECT_EQ(event.screenPosition, (POINT{logical.left, logical.top}));
        while (scaling.pollEvent(event)) {
        }
    }
}

INSTANTIATE_TEST_SUITE_P(FromOneAndAQuarter, QuarterSteps, testing::Range(5, 16),
                         [](const auto& info) { return "Quarters" + std::to_string(info.param); });

TEST(ScaledGeometry, EdgesRoundHalfAwayFromZero)
{
    const ScaleFactor oneAndAHalf = ScaleFactor::FromQuarters(6);
    EXPECT_EQ(ToPhysical(RECT{25, 25, 100, 100}, oneAndAHalf), (RECT{38, 38, 150, 150}));
    EXPECT_EQ(ToPhysical(RECT{-25, -1, 1, 3}, oneAndAHalf), (RECT{-38, -2, 2, 5}));
    EXPECT_EQ(ToPhysical(SIZE{75, 75}, ScaleFactor::FromQuarters(5)), (SIZE{94, 94}));
    // A point goes to the physical pixel under its middle.
    EXPECT_EQ(ToPhysical(POINT{0, 1}, oneAndAHalf), (POINT{0, 2}));
    EXPECT_EQ(ToLogical(POINT{1, 2}, oneAndAHalf), (POINT{1, 1}));
}

TEST(ScaledIcon, AtAFractionalScaleEachSizeGrowsByAreaUnlessItWouldPassTheLargestSide)
{
    std::vector<std::uint32_t> icons;
    for (std::uint32_t side : {32u, 16u, 96u}) {
        icons.insert(icons.end(), {side, side});
        icons.resize(icons.size() + side * side, 0xFF000000u | side);
    }
    const std::vector<std::uint32_t> scaled = ScaleIcon(icons, ScaleFactor::FromQuarters(6));
    std::vector<std::uint32_t> sides;
    for (std::size_t at = 0; at + 2 <= scaled.size(); at += 2 + std::size_t{scaled[at]} * scaled[at + 1]) {
        sides.push_back(scaled[at]);
        // A plain colour stays that colour, alpha and all.
        EXPECT_EQ(scaled[at + 2], 0xFF000000u | (sides.size() == 1 ? 32u : sides.size() == 2 ? 16u : 96u));
    }
    EXPECT_EQ(sides, (std::vector<std::uint32_t>{48, 24, 96}));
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

// A window asked to move that the display has not moved yet (a manager
// answers later): the pointer's place comes from where the window was when
// the pointer event happened, not from where it was asked to go.
TEST_F(ScalingOverHeadless, APointerEventBeforeTheMoveIsPlacedWhereTheWindowWas)
{
    const SurfaceId id = create(RECT{25, 25, 100, 100});
    scaling->setGeometry(id, RECT{35, 30, 110, 105});
    display->setGeometry(id, RECT{50, 50, 200, 200});  // still where it was
    display->click(Instant{}, id, POINT{4, 6});
    const BackendEvent early = next();
    ASSERT_EQ(early.type, BackendEvent::Type::PointerMoved);
    EXPECT_EQ(early.position, (POINT{2, 3}));
    EXPECT_EQ(early.screenPosition, (POINT{27, 28}));

    // Once it has moved, its logical corner is where it was asked to go.
    display->setGeometry(id, RECT{70, 60, 220, 210});
    display->click(Instant{}, id, POINT{4, 6});
    EXPECT_EQ(next().screenPosition, (POINT{37, 33}));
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

// A display that notes which bitmap each present was handed.
class WatchedDisplay final : public Backend {
public:
    explicit WatchedDisplay(ScaleFactor scale)
        : inner_(RECT{0, 0, 2048, 1536})
    {
        inner_.setDesktopScale(scale);
    }

    const Bitmap* presented = nullptr;
    HeadlessBackend& inner() { return inner_; }

    Instant now() const override { return inner_.now(); }
    RECT screenRect() const override { return inner_.screenRect(); }
    RECT workArea() const override { return inner_.workArea(); }
    ScaleFactor desktopScale() const override { return inner_.desktopScale(); }
    platform::ColorScheme colorScheme() const override { return inner_.colorScheme(); }
    SurfaceId createSurface(const SurfaceInfo& info) override { return inner_.createSurface(info); }
    void destroySurface(SurfaceId id) override { inner_.destroySurface(id); }
    void setTitle(SurfaceId id, const std::string& title) override { inner_.setTitle(id, title); }
    void setGeometry(SurfaceId id, const RECT& outer) override { inner_.setGeometry(id, outer); }
    void setState(SurfaceId id, SurfaceState state, bool activate) override { inner_.setState(id, state, activate); }
    void setMinimumSize(SurfaceId id, SIZE minimum) override { inner_.setMinimumSize(id, minimum); }
    void setIcon(SurfaceId id, std::span<const std::uint32_t> icon) override { inner_.setIcon(id, icon); }
    void setCursor(SurfaceId id, platform::CursorShape shape) override { inner_.setCursor(id, shape); }
    bool present(SurfaceId id, const Bitmap& pixels, const RECT& damage) override
    {
        presented = &pixels;
        return inner_.present(id, pixels, damage);
    }
    bool windowManagerPlacesWindows() const override { return inner_.windowManagerPlacesWindows(); }
    bool reportsFocus() const override { return inner_.reportsFocus(); }
    bool iconifiesSurfaces() const override { return inner_.iconifiesSurfaces(); }
    void requestFocus(SurfaceId id) override { inner_.requestFocus(id); }
    bool startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT at, PointerButton button) override
    {
        return inner_.startMoveResize(id, edge, at, button);
    }
    bool startKeyboardMoveResize(SurfaceId id, MoveSizeEdge edge, POINT at) override
    {
        return inner_.startKeyboardMoveResize(id, edge, at);
    }
    void warpPointer(POINT at) override { inner_.warpPointer(at); }
    void cancelMoveResize(SurfaceId id) override { inner_.cancelMoveResize(id); }
    void capturePointer(SurfaceId id, bool captured) override { inner_.capturePointer(id, captured); }
    bool pollEvent(BackendEvent& event) override { return inner_.pollEvent(event); }
    using Backend::waitUntil;
    void waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched) override
    {
        inner_.waitUntil(deadline, watched);
    }

private:
    HeadlessBackend inner_;
};

// Unscaled, the layer hands on what it is given, pixels and icon alike,
// and keeps no copy; scaled, it presents pixels of its own.
TEST(ScalingAtOne, PassesPixelsAndIconStraightThrough)
{
    static constexpr std::uint32_t kIcon[] = {1, 1, 0xFF102030u};
    for (const ScaleFactor scale : {ScaleFactor(1), ScaleFactor::FromQuarters(6), ScaleFactor(2)}) {
        SCOPED_TRACE(scale.text());
        auto owned = std::make_unique<WatchedDisplay>(scale);
        WatchedDisplay& display = *owned;
        ScalingBackend scaling(std::move(owned));
        SurfaceInfo info;
        info.outer = RECT{25, 25, 100, 100};
        info.icon = kIcon;
        const SurfaceId id = scaling.createSurface(info);
        const Bitmap pixels(75, 75, 0x405060);
        scaling.present(id, pixels, RECT{3, 4, 10, 12});
        const bool unscaled = scale == ScaleFactor(1);
        EXPECT_EQ(display.presented == &pixels, unscaled);
        EXPECT_EQ(display.inner().surface(id)->info.icon.data() == kIcon, unscaled);
        if (unscaled) {
            EXPECT_EQ(display.inner().surface(id)->lastDamage, (RECT{3, 4, 10, 12}));
        }
    }
}

} // namespace
