// The program on a 200 % desktop: with Xft.dpi 192 in the X resources (set
// with xrdb, as a user or a desktop does) the platform shows the 96-DPI
// window twice as large, each pixel a 2 x 2 block, and takes input where the
// doubled window shows its parts; at 150 % (Xft.dpi 144) it shows the
// doubled window reduced by area, its edges rounded half away from zero; a
// change of Xft.dpi while it runs rescales it in place.
#include <algorithm>
#include <fstream>
#include <unistd.h>

#include "desktop_case.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_styles.h"
#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/gfx/area_filter.h"
#include "platform/gfx/block_scaling.h"

namespace kelvaro::e2e {
namespace {

using platform::ScaleFactor;
using platform::scaling::ToPhysical;

constexpr int kScale = 2;
constexpr RECT kLogicalRect{25, 25, 100, 100};
constexpr RECT kScaledRect{50, 50, 200, 200};
constexpr ScaleFactor kOneAndAHalf = ScaleFactor::FromQuarters(6);
constexpr RECT kOneAndAHalfRect{38, 38, 150, 150};  // 112 x 112

// The picture at a fractional scale: the blocks of the next whole scale,
// reduced by area to the window's size there.
ScreenImage ReducedByArea(const ScreenImage& image, ScaleFactor scale, SIZE size)
{
    platform::Bitmap plain(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            plain.at(x, y) = image.at(x, y);
    const int whole = scale.ceilWhole();
    const platform::Bitmap shown = platform::AreaFiltered(
        platform::ScaledBlocks(plain, whole), platform::AreaRatio{ScaleFactor::kSteps * whole, scale.quarters()}, size);
    return ScreenImage(shown.width(), shown.height(),
                       std::vector<Rgb>(shown.data(), shown.data() + static_cast<std::size_t>(shown.width()) * shown.height()));
}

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

class HiDpiTest : public DesktopTest<> {
protected:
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
    platform::FrameLayout logicalLayout(KelvaroInstance& app, ScaleFactor scale)
    {
        const RECT outer = platform::scaling::PlacedLogical(app.rect().value_or(RECT{}), scale);
        return platform::ComputeFrameLayout(SIZE{platform::Width(outer), platform::Height(outer)},
                                            WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, platform::FrameState::Normal);
    }

    // The root position of the middle of the window's logical pixel `p`. At
    // a whole scale the platform measures the pointer from the window's
    // corner; at a fractional one, whose corner is rounded, from the
    // screen's, so the point is the screen's logical pixel under it.
    POINT onScreen(KelvaroInstance& app, POINT p, ScaleFactor scale)
    {
        if (scale.isWhole())
            return app.rootPoint(ToPhysical(p, scale));
        const RECT logical = platform::scaling::PlacedLogical(app.rect().value_or(RECT{}), scale);
        return ToPhysical(POINT{logical.left + p.x, logical.top + p.y}, scale);
    }

    POINT centreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

    // The whole window once its client area is blank (the same picture at
    // every blank tick) and it has stopped changing: two looks 100 ms apart
    // agree, so a frame still being drawn is not taken for the picture.
    std::optional<ScreenImage> blankShot(KelvaroInstance& app, ScaleFactor scale)
    {
        const platform::FrameLayout parts = logicalLayout(app, scale);
        // At a fractional scale the pixels on a part's edge mix it with its
        // neighbour; what is inside them is the part's alone.
        const LONG edge = scale.isWhole() ? 0 : 1;
        const RECT client = platform::Inflate(ToPhysical(parts.client, scale), -edge, -edge);
        // The caption turns active once the focus has come, a moment after
        // the window is shown.
        const RECT band = platform::Inflate(
            ToPhysical(RECT{parts.sysMenu.right, parts.caption.top, parts.caption.right, parts.minButton.top}, scale),
            -edge, -edge);
        const auto blank = [&]() -> std::optional<ScreenImage> {
            std::optional<ScreenImage> shot = app.shot();
            if (shot && shot->width() == platform::Width(ToPhysical(kLogicalRect, scale)) &&
                shot->crop(client).all(kWhite) &&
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
    POINT captionPoint(KelvaroInstance& app, ScaleFactor scale)
    {
        const platform::FrameLayout parts = logicalLayout(app, scale);
        for (LONG x = parts.caption.right - 1; x >= parts.caption.left; --x)
            if (platform::HitTest(parts, POINT{x, parts.caption.top + 1}) == HTCAPTION)
                return onScreen(app, POINT{x - 8, parts.caption.top + 1}, scale);
        return POINT{};
    }


    // The program started on a desktop at `dpi`, once its window is at `rect`.
    KelvaroInstance* launchAt(const std::string& dpi, const RECT& rect)
    {
        setXftDpi(dpi);
        KelvaroInstance* app = launchShown();
        if (app == nullptr)
            return nullptr;
        EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == rect; }))
            << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
        return app;
    }

    // The picture at 96 DPI and the icon's sizes, from a run of their own.
    void plainRun(std::optional<ScreenImage>& plain, std::vector<std::uint32_t>& plainIcon)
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

    // Whether the greeting is drawn, at the scale, where the client area shows it.
    bool showsTheGreeting(KelvaroInstance& app, ScaleFactor scale)
    {
        return WaitUntil(Deadline(kPatience), [&] {
            const std::optional<ScreenImage> shot = app.shot();
            // 100 dark pixels at 200 %, fewer as the area shrinks.
            return shot && shot->crop(ToPhysical(RECT{6, 25, 69, 41}, scale)).count(IsDark) >
                               100 * scale.quarters() * scale.quarters() / 64;
        });
    }

    // A drag by a bare caption point moves the window by the pointer's distance.
    void dragMovesByThePointersDistance(const std::string& dpi, const RECT& scaledRect, ScaleFactor scale)
    {
        KelvaroInstance* app = launchAt(dpi, scaledRect);
        ASSERT_TRUE(app && app->rect() == scaledRect);
        const POINT grab = captionPoint(*app, scale);
        const RECT moved = platform::Offset(scaledRect, 120, 90);
        ASSERT_TRUE(drag(grab, POINT{grab.x + 120, grab.y + 90}, [&] { return app->rect() == moved; }))
            << "the window ended at " << ::testing::PrintToString(app->rect().value_or(RECT{}));
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_EQ(app->rect(), moved);
    }

    // The maximise button fills the work area (the screen, bare) exactly, and
    // the close button of the maximised window, where it is shown, ends the
    // program with status 0.
    void maximiseThenClose(const std::string& dpi, const RECT& scaledRect, ScaleFactor scale)
    {
        KelvaroInstance* app = launchAt(dpi, scaledRect);
        ASSERT_TRUE(app && app->rect() == scaledRect);
        const RECT full = withWindowManager() ? observer().workArea() : observer().screenRect();
        observer().click(onScreen(*app, centreOf(logicalLayout(*app, scale).maxButton), scale));
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == full; }))
            << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
        observer().click(onScreen(*app, centreOf(logicalLayout(*app, scale).closeButton), scale));
        expectCleanExit(*app, Clock::now(), "exit after the close button at scale " + scale.text());
    }
};

TEST_P(HiDpiTest, ShowsTheWindowDoubledPixelForPixel)
{
    std::optional<ScreenImage> plain;
    std::vector<std::uint32_t> plainIcon;
    ASSERT_NO_FATAL_FAILURE(plainRun(plain, plainIcon));

    KelvaroInstance* app = launchAt("192", kScaledRect);
    ASSERT_TRUE(app);
    EXPECT_TRUE(comesToShow(*app, Enlarged(*plain, kScale), "hidpi_doubled"));
    // The window manager's icon comes doubled too, up to 128 pixels.
    std::vector<std::uint32_t> doubledIcon;
    for (std::uint32_t side : plainIcon)
        doubledIcon.push_back(side * std::min<std::uint32_t>(kScale, std::max<std::uint32_t>(1, 128 / side)));
    EXPECT_EQ(IconSides(observer().cardinals(app->window(), "_NET_WM_ICON")), doubledIcon);
    // The greeting is drawn doubled too.
    EXPECT_TRUE(showsTheGreeting(*app, kScale));
    EXPECT_EQ(app->process().stderrText(), "");
}

// 125 %, 150 % and 175 %, as laptops' settings set them.
TEST_P(HiDpiTest, ShowsTheWindowAtFractionalScalesReducedByArea)
{
    std::optional<ScreenImage> plain;
    std::vector<std::uint32_t> plainIcon;
    ASSERT_NO_FATAL_FAILURE(plainRun(plain, plainIcon));

    const struct {
        const char* dpi;
        int quarters;
        RECT rect;
    } cases[] = {{"120", 5, {31, 31, 125, 125}}, {"144", 6, kOneAndAHalfRect}, {"168", 7, {44, 44, 175, 175}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Xft.dpi ") + c.dpi);
        const ScaleFactor scale = ScaleFactor::FromQuarters(c.quarters);
        KelvaroInstance* app = launchAt(c.dpi, c.rect);
        ASSERT_TRUE(app);
        const SIZE size{platform::Width(c.rect), platform::Height(c.rect)};
        EXPECT_TRUE(comesToShow(*app, ReducedByArea(*plain, scale, size), std::string("hidpi_") + c.dpi));
        // Each icon size grown by the scale, rounded, as long as it stays within 128.
        std::vector<std::uint32_t> grownIcon;
        for (std::uint32_t side : plainIcon) {
            const std::uint32_t grown = (2 * side * c.quarters + 4) / 8;
            grownIcon.push_back(grown <= 128 ? grown : side);
        }
        EXPECT_EQ(IconSides(observer().cardinals(app->window(), "_NET_WM_ICON")), grownIcon);
        EXPECT_TRUE(showsTheGreeting(*app, scale));
        EXPECT_EQ(app->process().stderrText(), "");
        if (withWindowManager())
            observer().requestClose(app->window());
        else
            observer().sendDeleteWindow(app->window());
        expectCleanExit(*app, Clock::now(), std::string("exit at Xft.dpi ") + c.dpi);
    }
}

TEST_P(HiDpiTest, ACaptionDragMovesItByThePointersDistance)
{
    dragMovesByThePointersDistance("192", kScaledRect, kScale);
}

TEST_P(HiDpiTest, ACaptionDragMovesItByThePointersDistanceAtOneAndAHalf)
{
    dragMovesByThePointersDistance("144", kOneAndAHalfRect, kOneAndAHalf);
}

TEST_P(HiDpiTest, MaximiseFillsTheWorkAreaAndCloseEndsTheProgram)
{
    maximiseThenClose("192", kScaledRect, kScale);
}

TEST_P(HiDpiTest, MaximiseFillsTheWorkAreaAndCloseEndsTheProgramAtOneAndAHalf)
{
    maximiseThenClose("144", kOneAndAHalfRect, kOneAndAHalf);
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

    setXftDpi("144");
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kOneAndAHalfRect; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_EQ(MinimumSize(observer(), app->window()), ToPhysical(minimum, kOneAndAHalf));
    EXPECT_TRUE(comesToShow(*app, ReducedByArea(*plain, kOneAndAHalf, SIZE{112, 112}), "hidpi_live_150"));

    setXftDpi("192");
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kScaledRect; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_EQ(MinimumSize(observer(), app->window()), (SIZE{minimum.cx * kScale, minimum.cy * kScale}));
    EXPECT_TRUE(comesToShow(*app, Enlarged(*plain, kScale), "hidpi_live"));
    // And still blinking: the greeting comes back at the next odd tick.
    EXPECT_TRUE(showsTheGreeting(*app, kScale));

    setXftDpi("96");
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == kLogicalRect; }))
        << "the window is " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_TRUE(comesToShow(*app, *plain, "hidpi_back"));
    EXPECT_EQ(app->process().stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(Managers, HiDpiTest, ::testing::ValuesIn(CoreDesktops()),
                         ManagerName);

} // namespace
} // namespace kelvaro::e2e
