// The program on a scaled desktop: what the display shows at S = 2 and 3 is
// what it shows at S = 1 with each pixel an S x S block, and at 1.5 what it
// shows at 2 reduced by area, through the blink, a maximise and a restore
// done with the pointer; a change of scale while running keeps the window's
// logical geometry and the blink's phase.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "headless_session.h"
#include "same_pixels.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/system_metrics.h"
#include "platform/api/window_api.h"
#include "platform/api/window_styles.h"
#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/core/window_geometry.h"
#include "platform/gfx/area_filter.h"

using namespace testing_support;
using platform::Bitmap;
using platform::ScaleFactor;

namespace {

struct Shot {
    Bitmap pixels;
    RECT outer{};
};

// What the display showed of the main window at chosen moments.
using Story = std::map<long long, Shot>;

class ScaledRun {
public:
    explicit ScaledRun(ScaleFactor scale)
        : scale_(scale)
        , session_(ms(600'000), scale)
    {
    }

    HeadlessSession& session() { return session_; }

    // `surface`: the main window, or the window menu it opens (the next one made).
    void shootAt(long long t, platform::SurfaceId surface = kMainSurface)
    {
        session_.backend().at(ms(t), [this, t, surface] {
            session_.desktop().presentDamage();
            const auto* shown = session_.backend().surface(surface);
            ASSERT_NE(shown, nullptr);
            story_[t] = Shot{shown->screen, shown->outer};
        });
    }

    // A click in the middle of a caption button, where the display shows it.
    void clickButtonAt(long long t, LRESULT hit)
    {
        session_.backend().at(ms(t), [this, hit] {
            const platform::Window* window = session_.desktop().windowForSurface(kMainSurface);
            ASSERT_NE(window, nullptr);
            const RECT button = platform::CaptionButtonRect((window)->layout(), hit);
            const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
            session_.backend().click(session_.backend().now(), kMainSurface,
                                     platform::scaling::ToPhysical(centre, scale_));
        });
    }

    Story run(long long closeAt)
    {
        session_.backend().requestClose(ms(closeAt), kMainSurface);
        EXPECT_EQ(session_.runProgram(), 0);
        return story_;
    }

private:
    ScaleFactor scale_;
    HeadlessSession session_;
    Story story_;
};

RECT Times(const RECT& r, int s) { return RECT{r.left * s, r.top * s, r.right * s, r.bottom * s}; }

// Each pixel an s x s block, written out plainly.
Bitmap Enlarged(const Bitmap& image, int s)
{
    Bitmap enlarged(image.width() * s, image.height() * s);
    for (int y = 0; y < enlarged.height(); ++y)
        for (int x = 0; x < enlarged.width(); ++x)
            enlarged.at(x, y) = image.at(x / s, y / s);
    return enlarged;
}

constexpr ScaleFactor kOneAndAHalf = ScaleFactor::FromQuarters(6);

// The picture at 200 % reduced by area to a scale below it, to the size the
// window has there (its edges rounded, it may be a pixel short).
Bitmap ReducedFrom200(const Bitmap& at200, ScaleFactor scale, const Bitmap& shown)
{
    return platform::AreaFiltered(at200, platform::AreaRatio{8, scale.quarters()}, SIZE{shown.width(), shown.height()});
}

Bitmap ReducedTo150(const Bitmap& at200, const Bitmap& at150) { return ReducedFrom200(at200, kOneAndAHalf, at150); }

// Ticks at 500, 1000 and 1500 ms; maximised by its button at 1800 and
// restored by it at 2100.
Story BlinkMaximiseRestore(ScaleFactor scale)
{
    ScaledRun run(scale);
    for (long long t : {750, 1250, 1750, 2000, 2300})
        run.shootAt(t);
    run.clickButtonAt(1800, HTMAXBUTTON);
    run.clickButtonAt(2100, HTMAXBUTTON);
    return run.run(2400);
}

class ScaledDisplay : public ::testing::TestWithParam<int> {};

TEST_P(ScaledDisplay, ShowsTheUnscaledPicturesEnlargedPixelForPixel)
{
    const int scale = GetParam();
    const Story plain = BlinkMaximiseRestore(1);
    const Story scaled = BlinkMaximiseRestore(scale);

    // The story did happen: the greeting blinked, the window filled the
    // screen and came back.
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_FALSE(SamePixels(plain.at(750).pixels, plain.at(1250).pixels));
    EXPECT_EQ(plain.at(750).outer, (RECT{25, 25, 100, 100}));
    EXPECT_EQ(plain.at(2000).outer, (RECT{0, 0, 1024, 768}));
    EXPECT_EQ(plain.at(2300).outer, (RECT{25, 25, 100, 100}));

    ASSERT_EQ(scaled.size(), plain.size());
    for (const auto& [t, shot] : plain) {
        SCOPED_TRACE(testing::Message() << "at " << t << " ms");
        EXPECT_EQ(scaled.at(t).outer, Times(shot.outer, scale));
        EXPECT_TRUE(SamePixels(scaled.at(t).pixels, Enlarged(shot.pixels, scale)));
    }
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledDisplay, testing::Values(2, 3));

struct FractionalCase {
    ScaleFactor scale;
    RECT normal;     // the window where it opens
    RECT maximised;  // the whole screen
};

class FractionalDisplay : public ::testing::TestWithParam<FractionalCase> {};

TEST_P(FractionalDisplay, ShowsTheDoubledPicturesReducedByArea)
{
    const FractionalCase& c = GetParam();
    const Story doubled = BlinkMaximiseRestore(2);
    const Story fractional = BlinkMaximiseRestore(c.scale);
    ASSERT_EQ(doubled.size(), 5u);
    ASSERT_EQ(fractional.size(), doubled.size());
    EXPECT_EQ(fractional.at(750).outer, c.normal);
    EXPECT_EQ(fractional.at(2000).outer, c.maximised);
    EXPECT_EQ(fractional.at(2300).outer, c.normal);
    EXPECT_FALSE(SamePixels(fractional.at(750).pixels, fractional.at(1250).pixels));
    for (const auto& [t, shot] : doubled) {
        SCOPED_TRACE(testing::Message() << "at " << t << " ms");
        const Shot& mine = fractional.at(t);
        ASSERT_EQ(mine.pixels.width(), platform::Width(mine.outer));
        EXPECT_TRUE(SamePixels(mine.pixels, ReducedFrom200(shot.pixels, c.scale, mine.pixels)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    LaptopScales, FractionalDisplay,
    testing::Values(FractionalCase{ScaleFactor::FromQuarters(5), {31, 31, 125, 125}, {0, 0, 1280, 960}},
                    FractionalCase{ScaleFactor::FromQuarters(6), {38, 38, 150, 150}, {0, 0, 1536, 1152}},
                    FractionalCase{ScaleFactor::FromQuarters(7), {44, 44, 175, 175}, {0, 0, 1792, 1344}}),
    [](const auto& info) { return "Quarters" + std::to_string(info.param.scale.quarters()); });

// The window menu is a surface of its own, placed by the platform: it
// opens under the icon at S times its place and size, its pixels enlarged.
Story OpenTheWindowMenu(ScaleFactor scale)
{
    ScaledRun run(scale);
    run.clickButtonAt(600, HTSYSMENU);
    run.shootAt(700, kMainSurface + 1);
    run.session().backend().key(ms(800), kMainSurface + 1, VK_ESCAPE);
    return run.run(900);
}

TEST_P(ScaledDisplay, TheWindowMenuToo)
{
    const int scale = GetParam();
    const Story plain = OpenTheWindowMenu(1);
    const Story scaled = OpenTheWindowMenu(scale);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_EQ(plain.at(700).outer.left, 29);  // under the icon: the caption's left end
    EXPECT_EQ(scaled.at(700).outer, Times(plain.at(700).outer, scale));
    EXPECT_TRUE(SamePixels(scaled.at(700).pixels, Enlarged(plain.at(700).pixels, scale)));
}

TEST(FractionalWindowMenu, IsPlacedAndDrawnAsTheWindowIs)
{
    const Story plain = OpenTheWindowMenu(1);
    const Story fractional = OpenTheWindowMenu(kOneAndAHalf);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(fractional.size(), 1u);
    const Shot& menu = fractional.at(700);
    EXPECT_EQ(menu.outer, platform::scaling::ToPhysical(plain.at(700).outer, kOneAndAHalf));
    EXPECT_TRUE(SamePixels(menu.pixels, ReducedTo150(Enlarged(plain.at(700).pixels, 2), menu.pixels)));
}

// The drag threshold is the platform's, in logical pixels: at scale 2 a
// press that wanders 6 screen pixels is still a click, and one that goes 12
// is a move handed to the window manager.
class ScaledInput : public ::testing::TestWithParam<ScaleFactor> {};

TEST_P(ScaledInput, TheDragThresholdCountsLogicalPixels)
{
    const int threshold = GetSystemMetrics(SM_CXDRAG);
    const ScaleFactor scale = GetParam();
    ScaledRun run(scale);
    platform::HeadlessBackend& display = run.session().backend();
    display.setWindowManager(true);
    const auto at = [scale](LONG x) { return platform::scaling::ToPhysical(POINT{x, 13}, scale); };
    const POINT caption = at(52);  // between maximise and close
    std::size_t afterWobble = 99;
    display.drag(ms(600), kMainSurface, caption, at(52 + threshold - 1));
    display.at(ms(700), [&] { afterWobble = display.moveResizeRequests(); });
    display.drag(ms(1200), kMainSurface, caption, at(52 + threshold + 2));
    run.run(1400);
    EXPECT_EQ(afterWobble, 0u);
    EXPECT_EQ(display.moveResizeRequests(), 1u);
}

// Without a manager the platform moves the window itself: by the pointer's
// distance, in logical pixels, whatever the scale rounds on the way.
TEST_P(ScaledInput, ACaptionDragMovesTheWindowByThePointersDistance)
{
    const ScaleFactor scale = GetParam();
    ScaledRun run(scale);
    platform::HeadlessBackend& display = run.session().backend();
    const POINT caption = platform::scaling::ToPhysical(POINT{52, 13}, scale);  // between maximise and close
    // 120 x 90 physical pixels: 80 x 60 logical at 1.5, 60 x 45 at 2.
    display.drag(ms(600), kMainSurface, caption, POINT{caption.x + 120, caption.y + 90});
    RECT logical{};
    display.at(ms(900), [&] { GetWindowRect(run.session().desktop().windowForSurface(kMainSurface)->handle(), &logical); });
    run.shootAt(900);
    const Story story = run.run(1000);
    const LONG dx = 120 * 4 / scale.quarters();
    const LONG dy = 90 * 4 / scale.quarters();
    EXPECT_EQ(logical, platform::Offset(RECT{25, 25, 100, 100}, dx, dy));
    EXPECT_EQ(story.at(900).outer, platform::scaling::ToPhysical(logical, scale));
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledInput, testing::Values(ScaleFactor(1), ScaleFactor(2), kOneAndAHalf),
                         [](const auto& info) { return "Quarters" + std::to_string(info.param.quarters()); });

// A run that starts at scale 1, shot at `moments`, the desktop's scale
// changing at the times given; closed 50 ms after the last shot.
Story ShotsWithScaleChanges(const std::vector<long long>& moments,
                            const std::vector<std::pair<long long, ScaleFactor>>& changes)
{
    ScaledRun run(1);
    for (long long t : moments)
        run.shootAt(t);
    platform::HeadlessBackend& display = run.session().backend();
    for (const auto& [t, scale] : changes)
        display.at(ms(t), [&display, scale] { display.setDesktopScale(scale); });
    return run.run(moments.back() + 50);
}

TEST(ScaleChange, KeepsTheLogicalGeometryAndTheBlinksPhase)
{
    const std::vector<long long> moments{750, 1250, 1750, 2250, 2750};
    const Story plain = ShotsWithScaleChanges(moments, {});
    // From 1 to 2 between ticks 2 and 3, and back between ticks 4 and 5.
    const Story changed = ShotsWithScaleChanges(moments, {{1100, 2}, {2100, 1}});

    for (long long t : moments) {
        SCOPED_TRACE(testing::Message() << "at " << t << " ms");
        const int scale = t > 1100 && t < 2100 ? 2 : 1;
        EXPECT_EQ(changed.at(t).outer, Times(plain.at(t).outer, scale));
        EXPECT_TRUE(SamePixels(changed.at(t).pixels, Enlarged(plain.at(t).pixels, scale)));
    }
}

// Whole to fractional and back, as 96 -> 144 -> 192 -> 96 DPI.
TEST(ScaleChange, BetweenWholeAndFractionalKeepsTheLogicalGeometry)
{
    const std::vector<long long> moments{750, 1250, 1750, 2250};
    const Story plain = ShotsWithScaleChanges(moments, {});
    const Story changed = ShotsWithScaleChanges(moments, {{1100, kOneAndAHalf}, {1600, 2}, {2100, 1}});
    const std::map<long long, ScaleFactor> scaleAt{{750, 1}, {1250, kOneAndAHalf}, {1750, 2}, {2250, 1}};
    for (long long t : moments) {
        SCOPED_TRACE(testing::Message() << "at " << t << " ms");
        const ScaleFactor scale = scaleAt.at(t);
        const Shot& shot = changed.at(t);
        EXPECT_EQ(shot.outer, platform::scaling::ToPhysical(plain.at(t).outer, scale));
        const Bitmap expected = scale == kOneAndAHalf ? ReducedTo150(Enlarged(plain.at(t).pixels, 2), shot.pixels)
                                                      : Enlarged(plain.at(t).pixels, scale.ceilWhole());
        EXPECT_TRUE(SamePixels(shot.pixels, expected));
    }
}

TEST(ScaleChange, AMaximisedWindowStaysFillingTheScreen)
{
    ScaledRun run(1);
    run.clickButtonAt(600, HTMAXBUTTON);
    run.shootAt(700);
    run.shootAt(1300);
    HeadlessSession& session = run.session();
    // The screen has as many pixels as before; at scale 2 it is half as
    // many logical ones.
    session.backend().at(ms(1100), [&session] { session.backend().setDesktopScale(2); });
    RECT logicalAfter{};
    session.backend().at(ms(1300), [&session, &logicalAfter] {
        GetWindowRect(session.desktop().windowForSurface(kMainSurface)->handle(), &logicalAfter);
    });
    const Story story = run.run(1400);
    EXPECT_EQ(story.at(700).outer, (RECT{0, 0, 1024, 768}));
    EXPECT_EQ(story.at(1300).outer, (RECT{0, 0, 1024, 768}));
    EXPECT_EQ(logicalAfter, (RECT{0, 0, 512, 384}));
    EXPECT_EQ(story.at(1300).pixels.width(), 1024);
}

} // namespace
