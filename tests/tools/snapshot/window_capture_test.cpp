// Capturing the real program on the headless display: the blink as the
// pictures will show it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/api/rect.h"
#include "tools/snapshot/window_capture.h"

using platform::Bitmap;
using platform::Pixel;
using snapshot::Milliseconds;

namespace {

constexpr RECT kClient{6, 25, 69, 69};  // window coordinates of the 75 x 75 window's client area

bool Dark(Pixel p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r + g + b < 3 * 96;
}

int DarkPixelsIn(const Bitmap& image, const RECT& area)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += Dark(image.at(x, y));
    return n;
}

int NonClientDifferences(const Bitmap& a, const Bitmap& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += !platform::Contains(kClient, POINT{x, y}) && a.at(x, y) != b.at(x, y);
    return n;
}

TEST(WindowCapture, GreetingShowsOnlyBetweenTheFirstAndSecondTick)
{
    const snapshot::CaptureResult run =
        snapshot::CaptureMainWindow({Milliseconds{250}, Milliseconds{750}, Milliseconds{1250}});
    ASSERT_EQ(run.shots.size(), 3u);
    for (const snapshot::WindowShot& shot : run.shots) {
        EXPECT_EQ(shot.pixels.width(), 75);
        EXPECT_EQ(shot.pixels.height(), 75);
        EXPECT_EQ(shot.outer.left, 25);
        EXPECT_EQ(shot.outer.top, 25);
    }
    EXPECT_EQ(run.shots[0].at, Milliseconds{250});

    EXPECT_EQ(DarkPixelsIn(run.shots[0].pixels, kClient), 0) << "text before the first tick";
    EXPECT_GT(DarkPixelsIn(run.shots[1].pixels, kClient), 40) << "no greeting at 750 ms";
    EXPECT_EQ(DarkPixelsIn(run.shots[2].pixels, kClient), 0) << "the greeting was not blanked at 1000 ms";
    // The frame stays as it was: only the client area blinks.
    EXPECT_EQ(NonClientDifferences(run.shots[0].pixels, run.shots[1].pixels), 0);
    EXPECT_EQ(NonClientDifferences(run.shots[1].pixels, run.shots[2].pixels), 0);
    // The active caption is navy, so the picture is of a focused window.
    EXPECT_EQ(run.shots[1].pixels.at(5, 20), Pixel{0x000080});
}

TEST(WindowCapture, PicturesTheNormalWindowWhateverTheStartupShowState)
{
    setenv("STARTUP_SHOW_WINDOW", "SW_HIDE", 1);
    const snapshot::CaptureResult run = snapshot::CaptureMainWindow({Milliseconds{750}});
    unsetenv("STARTUP_SHOW_WINDOW");
    ASSERT_EQ(run.shots.size(), 1u);
    EXPECT_GT(DarkPixelsIn(run.shots[0].pixels, kClient), 40);
}

TEST(WindowCapture, RefusesMomentsOutOfOrder)
{
    EXPECT_THROW(snapshot::CaptureMainWindow({}), std::invalid_argument);
    EXPECT_THROW(snapshot::CaptureMainWindow({Milliseconds{750}, Milliseconds{250}}), std::invalid_argument);
    EXPECT_THROW(snapshot::CaptureMainWindow({Milliseconds{-1}}), std::invalid_argument);
}

} // namespace
