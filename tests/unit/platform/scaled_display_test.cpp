// The program on a scaled desktop: what the display shows at S = 2 and 3 is
// what it shows at S = 1 with each pixel an S x S block, through the blink,
// a maximise and a restore done with the pointer; a change of scale while
// running keeps the window's logical geometry and the blink's phase.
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
#include "platform/core/window_geometry.h"

using namespace testing_support;
using platform::Bitmap;

namespace {

struct Shot {
    Bitmap pixels;
    RECT outer{};
};

// What the display showed of the main window at chosen moments.
using Story = std::map<long long, Shot>;

class ScaledRun {
public:
    explicit ScaledRun(int scale)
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
                                     POINT{centre.x * scale_ + scale_ / 2, centre.y * scale_ + scale_ / 2});
        });
    }

    Story run(long long closeAt)
    {
        session_.backend().requestClose(ms(closeAt), kMainSurface);
        EXPECT_EQ(session_.runProgram(), 0);
        return story_;
    }

private:
    int scale_;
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

// Ticks at 500, 1000 and 1500 ms; maximised by its button at 1800 and
// restored by it at 2100.
Story BlinkMaximiseRestore(int scale)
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

// The window menu is a surface of its own, placed by the platform: it
// opens under the icon at S times its place and size, its pixels enlarged.
Story OpenTheWindowMenu(int scale)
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

// The drag threshold is the platform's, in logical pixels: at scale 2 a
// press that wanders 6 screen pixels is still a click, and one that goes 12
// is a move handed to the window manager.
TEST(ScaledInput, TheDragThresholdCountsLogicalPixels)
{
    const int threshold = GetSystemMetrics(SM_CXDRAG);
    ScaledRun run(2);
    platform::HeadlessBackend& display = run.session().backend();
    display.setWindowManager(true);
    const POINT caption{52 * 2 + 1, 13 * 2 + 1};  // between maximise and close
    std::size_t afterWobble = 99;
    display.drag(ms(600), kMainSurface, caption, POINT{caption.x + 2 * threshold - 2, caption.y});
    display.at(ms(700), [&] { afterWobble = display.moveResizeRequests(); });
    display.drag(ms(1200), kMainSurface, caption, POINT{caption.x + 2 * threshold + 4, caption.y});
    run.run(1400);
    EXPECT_EQ(afterWobble, 0u);
    EXPECT_EQ(display.moveResizeRequests(), 1u);
}

TEST(ScaleChange, KeepsTheLogicalGeometryAndTheBlinksPhase)
{
    const std::vector<long long> moments{750, 1250, 1750, 2250, 2750};
    const Story plain = [&moments] {
        ScaledRun run(1);
        for (long long t : moments)
            run.shootAt(t);
        return run.run(2800);
    }();

    // From 1 to 2 between ticks 2 and 3, and back between ticks 4 and 5.
    const Story changed = [&moments] {
        ScaledRun run(1);
        for (long long t : moments)
            run.shootAt(t);
        HeadlessSession& session = run.session();
        session.backend().at(ms(1100), [&session] { session.backend().setDesktopScale(2); });
        session.backend().at(ms(2100), [&session] { session.backend().setDesktopScale(1); });
        return run.run(2800);
    }();

    for (long long t : moments) {
        SCOPED_TRACE(testing::Message() << "at " << t << " ms");
        const int scale = t > 1100 && t < 2100 ? 2 : 1;
        EXPECT_EQ(changed.at(t).outer, Times(plain.at(t).outer, scale));
        EXPECT_TRUE(SamePixels(changed.at(t).pixels, Enlarged(plain.at(t).pixels, scale)));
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
