// The program on a 200 % desktop: with Xft.dpi 192 in the X resources (set
// with xrdb, as a user or a desktop does) the platform shows the 96-DPI
// window twice as large, each pixel a 2 x 2 block, and takes input where the
// doubled window shows its parts; a change of Xft.dpi while it runs rescales
// it in place.
#include <algorithm>
#include <fstream>
#include <unistd.h>

#include "e2e_fixture.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_styles.h"

namespace kelvaro::e2e {
namespace {

constexpr int kScale = 2;
constexpr RECT kLogicalRect{25, 25, 100, 100};
constexpr RECT kScaledRect{50, 50, 200, 200};

RECT Times(const RECT& r, int s) { return RECT{r.left * s, r.top * s, r.right * s, r.bottom * s}; }

ScreenImage Enlarged(const ScreenImage& image, int factor)
{
    std::vector<Rgb> pixels;
    pixels.reserve(static_cast<std::size_t>(image.width()) * image.height() * factor * factor);
    for (int y = 0; y < image.height() * factor; ++y)
        for (int x = 0; x < image.width() * factor; ++x)
            pixels.push_back(image.at(x / factor, y / factor));
    return ScreenImage(image.width() * factor, image.height() * factor, std::move(pixels));
}

// The sides of each size in a _NET_WM_ICON property.
std::vector<std::uint32_t> IconSides(const std::vector<std::uint32_t>& icon)
{
    std::vector<std::uint32_t> sides;
    for (std::size_t at = 0; at + 2 <= icon.size() && icon[at] > 0;
         at += 2 + std::size_t{icon[at]} * icon[at + 1])
        sides.push_back(icon[at]);
    return sides;
}

// WM_NORMAL_HINTS' minimum size: its fields 5 and 6.
SIZE MinimumSize(XObserver& observer, xcb_window_t window)
{
    const std::vector<std::uint32_t> hints = observer.cardinals(window, "WM_NORMAL_HINTS");
    return hints.size() >= 7 ? SIZE{static_cast<LONG>(hints[5]), static_cast<LONG>(hints[6])} : SIZE{};
}

class HiDpiTest : public E2eTest, public ::testing::WithParamInterface<WindowManager> {
protected:
    void SetUp() override { startDisplay(GetParam()); }

    // Merges "Xft.dpi: <dpi>" into the server's RESOURCE_MANAGER with xrdb.
    void setXftDpi(const std::string& dpi)
    {
        const std::string xrdb = FindProgram("xrdb");
        ASSERT_FALSE(xrdb.empty()) << "xrdb is not installed (scripts/deps.sh test installs x11-xserver-utils)";
        char path[] = "/tmp/kelvaro-xresources-XXXXXX";
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        close(fd);
        std::ofstream(path) << "Xft.dpi:\t" << dpi << "\n";
        ChildProcess::Options options;
        options.argv = {xrdb, "-nocpp", "-merge", path};
        options.environment = {{"DISPLAY", server()->display()}};
        std::string error;
        std::optional<ChildProcess> run = ChildProcess::Spawn(options, error);
        ASSERT_TRUE(run) << error;
        const std::optional<ExitStatus> status = run->waitForExit(Deadline(kPatience));
        unlink(path);
        ASSERT_TRUE(status && status->exited && status->code == 0) << run->stderrText();
    }

    // The frame layout of the window as the program sees it, in logical pixels.
    platform::FrameLayout logicalLayout(KelvaroInstance& app, int scale)
    {
        const RECT outer = app.rect().value_or(RECT{});
        return platform::ComputeFrameLayout(
            SIZE{platform::Width(outer) / scale, platform::Height(outer) / scale}, WS_OVERLAPPEDWINDOW,
            WS_EX_CLIENTEDGE, platform::FrameState::Normal);
    }

    // The root position of the middle of the block of logical pixel `p`.
    POINT onScreen(KelvaroInstance& app, POINT p, int scale)
    {
        return app.rootPoint(POINT{p.x * scale + scale / 2, p.y * scale + scale / 2});
    }

    POINT centreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // The whole window once its client area is blank (the same picture at
    // every blank tick) and it has stopped changing: two looks 100 ms apart
    // agree, so a frame still being drawn is not taken for the picture.
    std::optional<ScreenImage> blankShot(KelvaroInstance& app, int scale)
    {
        const platform::FrameLayout parts = logicalLayout(app, scale);
        const RECT client = Times(parts.client, scale);
        // The caption turns active once the focus has come, a moment after
        // the window is shown.
        const RECT band =
            Times(RECT{parts.sysMenu.right, parts.caption.top, parts.caption.right, parts.minButton.top}, scale);
        const auto blank = [&]() -> std::optional<ScreenImage> {
            std::optional<ScreenImage> shot = app.shot();
            if (shot && shot->width() == platform::Width(kLogicalRect) * scale && shot->crop(client).all(kWhite) &&
                shot->crop(band).mostCommon() == kNavy)
                return shot;
            return std::nullopt;
        };
        std::optional<ScreenImage> settled;
        WaitUntil(Deadline(kPatience), [&] {
            const std::optional<ScreenImage> first = blank();
            std::this_thread::sleep_for(milliseconds(100));
            const std::optional<ScreenImage> second = blank();
            if (first && second && *first == *second)
                settled = second;
            return settled.has_value();
        });
        return settled;
    }

    // Whether the window comes to show `expected` within the patience: after
    // a change of scale the manager resizes it first, and the parts it
    // uncovers are drawn when the server says they were exposed.
    bool comesToShow(KelvaroInstance& app, const ScreenImage& expected, const std::string& name)
    {
        std::optional<ScreenImage> last;
        const bool shown = WaitUntil(Deadline(kPatience), [&] {
            last = app.shot();
            return last && *last == expected;
        });
        if (!shown && last)
            ADD_FAILURE() << "the window never showed the expected picture; the last look is saved as "
                          << saveShot(*last, name);
        return shown;
    }

    // A bare caption point of the logical layout, as the 96-DPI tests grab it.
    POINT captionPoint(KelvaroInstance& app, int scale)
    {
        const platform::FrameLayout parts = logicalLayout(app, scale);
        for (LONG x = parts.caption.right - 1; x >= parts.caption.left; --x)
            if (platform::HitTest(parts, POINT{x, parts.caption.top + 1}) == HTCAPTION)
                return onScreen(app, POINT{x - 8, parts.caption.top + 1}, scale);
        return POINT{};
    }
};

TEST_P(HiDpiTest, ShowsTheWindowDoubledPixelForPixel)
{
    // The picture at 96 DPI first, from a run of its own.
    std::optional<ScreenImage> plain;
    std::vector<std::uint32_t> plainIcon;
    {
        KelvaroInstance* app = launchShown();
        ASSERT_TRUE(app);
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kLogicalRect; }));
        plain = blankShot(*app, 1);
        ASSERT_TRUE(plain);
        plainIcon = IconSides(observer().cardinals(app->window(), "_NET_WM_ICON"));
        ASSERT_FALSE(plainIcon.empty());
        if (withWindowManager())
            observer().requestClose(app->window());
        else
            observer().sendDeleteWindow(app->window());
        expectCleanExit(*app, Clock::now(), "exit at 96 DPI");
    }

    setXftDpi("192");
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kScaledRect; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_TRUE(comesToShow(*app, Enlarged(*plain, kScale), "hidpi_doubled"));
    // The window manager's icon comes doubled too, up to 128 pixels.
    std::vector<std::uint32_t> doubledIcon;
    for (std::uint32_t side : plainIcon)
        doubledIcon.push_back(side * std::min<std::uint32_t>(kScale, std::max<std::uint32_t>(1, 128 / side)));
    EXPECT_EQ(IconSides(observer().cardinals(app->window(), "_NET_WM_ICON")), doubledIcon);
    // The greeting is drawn doubled too.
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] {
        const std::optional<ScreenImage> shot = app->shot();
        return shot && shot->crop(Times(RECT{6, 25, 69, 41}, kScale)).count(IsDark) > 100;
    }));
    EXPECT_EQ(app->process().stderrText(), "");
}

TEST_P(HiDpiTest, ACaptionDragMovesItByThePointersDistance)
{
    setXftDpi("192");
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kScaledRect; }));
    const POINT grab = captionPoint(*app, kScale);
    const RECT moved = platform::Offset(kScaledRect, 120, 90);
    ASSERT_TRUE(drag(grab, POINT{grab.x + 120, grab.y + 90}, [&] { return app->rect() == moved; }))
        << "the window ended at " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(app->rect(), moved);
}

TEST_P(HiDpiTest, MaximiseFillsTheWorkAreaAndCloseEndsTheProgram)
{
    setXftDpi("192");
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kScaledRect; }));
    const RECT full = withWindowManager() ? observer().workArea() : observer().screenRect();
    observer().click(onScreen(*app, centreOf(logicalLayout(*app, kScale).maxButton), kScale));
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == full; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));

    // The close button of the maximised window, where it is shown.
    observer().click(onScreen(*app, centreOf(logicalLayout(*app, kScale).closeButton), kScale));
    expectCleanExit(*app, Clock::now(), "exit after the doubled close button");
}

TEST_P(HiDpiTest, FollowsAChangeOfXftDpiWhileRunning)
{
    setXftDpi("96");
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kLogicalRect; }));
    const std::optional<ScreenImage> plain = blankShot(*app, 1);
    ASSERT_TRUE(plain);
    const SIZE minimum = MinimumSize(observer(), app->window());
    ASSERT_GT(minimum.cx, 0);

    setXftDpi("192");
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kScaledRect; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_EQ(MinimumSize(observer(), app->window()), (SIZE{minimum.cx * kScale, minimum.cy * kScale}));
    EXPECT_TRUE(comesToShow(*app, Enlarged(*plain, kScale), "hidpi_live"));
    // And still blinking: the greeting comes back at the next odd tick.
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] {
        const std::optional<ScreenImage> shot = app->shot();
        return shot && shot->crop(Times(RECT{6, 25, 69, 41}, kScale)).count(IsDark) > 100;
    }));

    setXftDpi("96");
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kLogicalRect; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_TRUE(comesToShow(*app, *plain, "hidpi_back"));
    EXPECT_EQ(app->process().stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(Managers, HiDpiTest, ::testing::Values(WindowManager::None, WindowManager::Openbox),
                         ManagerName);

} // namespace
} // namespace kelvaro::e2e
