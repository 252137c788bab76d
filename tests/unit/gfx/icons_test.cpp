#include "platform/gfx/icons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/api/rect.h"
#include "platform/api/window_styles.h"

namespace platform {
namespace {

constexpr Pixel kSentinel = 0x123456;

int OpaqueCount(const Icon& icon)
{
    int n = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            n += icon.mask.at(x, y);
    return n;
}

struct IconCase {
    const char* name;
    const Icon* icon;
    int size;
};

class StockIcons : public testing::TestWithParam<IconCase> {};

TEST_P(StockIcons, AreFullSizedMostlyOpaqueWithTransparentCorners)
{
    const Icon& icon = *GetParam().icon;
    ASSERT_EQ(icon.width(), GetParam().size);
    ASSERT_EQ(icon.height(), GetParam().size);
    ASSERT_EQ(icon.mask.width(), icon.width());
    ASSERT_EQ(icon.mask.height(), icon.height());
    EXPECT_GT(OpaqueCount(icon), icon.width() * icon.height() / 2);
    EXPECT_FALSE(icon.mask.at(0, 0));
    EXPECT_FALSE(icon.mask.at(icon.width() - 1, icon.height() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    All, StockIcons,
    testing::Values(IconCase{"ApplicationLarge", &ApplicationIcon(IconSize::Large), 32},
                    IconCase{"ApplicationSmall", &ApplicationIcon(IconSize::Small), 16},
                    IconCase{"Stop", &StopIcon(), 32}),
    [](const testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

TEST(StopIcon, IsMostlyRedWithAWhiteCross)
{
    const Icon& icon = StopIcon();
    int red = 0;
    int white = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (!icon.mask.at(x, y))
                continue;
            const Pixel p = icon.color.at(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            red += r >= 192 && g < 64 && b < 64;
            white += p == 0xFFFFFF;
        }
    }
    EXPECT_GT(red, OpaqueCount(icon) / 2);
    EXPECT_GT(white, 30);
    // The cross runs through the centre.
    EXPECT_EQ(icon.color.at(14, 14), 0xFFFFFFu);
}

bool IsBlue(Pixel p) { return (p & 0xFFFF00) == 0 && (p & 0xFF) >= 0x80; }

TEST(ApplicationIcon, IsAWhiteWindowWithABlueTitleBar)
{
    for (IconSize size : {IconSize::Large, IconSize::Small}) {
        const Icon& icon = ApplicationIcon(size);
        int blue = 0;
        int white = 0;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                if (!icon.mask.at(x, y))
                    continue;
                blue += IsBlue(icon.color.at(x, y));
                white += icon.color.at(x, y) == 0xFFFFFF;
            }
        }
        EXPECT_GT(blue, icon.width());
        EXPECT_GT(white, blue);
        // The title bar sits above the body.
        EXPECT_TRUE(IsBlue(icon.color.at(icon.width() / 2, icon.height() / 5)));
        EXPECT_EQ(icon.color.at(icon.width() / 2, icon.height() * 3 / 5), 0xFFFFFFu);
    }
}

TEST(DrawIcon, DrawsOpaquePixelsOnlyAndStaysInsideTheClip)
{
    const Icon& icon = StopIcon();
    Bitmap target(40, 40, kSentinel);
    const RECT clip{0, 0, 20, 40};
    DrawIcon(target, 4, 4, icon, clip);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const int ix = x - 4, iy = y - 4;
            const bool opaque = ix >= 0 && iy >= 0 && ix < 32 && iy < 32 && icon.mask.at(ix, iy);
            const Pixel expected = opaque && x < 20 ? icon.color.at(ix, iy) : kSentinel;
            ASSERT_EQ(target.at(x, y), expected) << x << "," << y;
        }
    }
}

TEST(NetWmIcon, IsSizeThenOpaqueArgbRows)
{
    const Icon& icon = ApplicationIcon(IconSize::Large);
    const std::vector<std::uint32_t> data = NetWmIconData(icon);
    ASSERT_EQ(data.size(), 2u + 32 * 32);
    EXPECT_EQ(data[0], 32u);
    EXPECT_EQ(data[1], 32u);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const std::uint32_t argb = data[2 + static_cast<std::size_t>(y) * 32 + x];
            if (icon.mask.at(x, y))
                ASSERT_EQ(argb, 0xFF000000u | icon.color.at(x, y)) << x << "," << y;
            else
                ASSERT_EQ(argb, 0u) << x << "," << y;
        }
    }

}

TEST(NetWmIcon, CarriesTheApplicationIconAt16_32_48And64Pixels)
{
    const std::span<const std::uint32_t> all = ApplicationNetWmIcon();
    std::size_t at = 0;
    for (int pixels : {16, 32, 48, 64}) {
        SCOPED_TRACE(pixels);
        const std::vector<std::uint32_t> one = NetWmIconData(ApplicationIconAt(pixels));
        ASSERT_LE(at + one.size(), all.size());
        EXPECT_TRUE(std::equal(one.begin(), one.end(), all.begin() + static_cast<std::ptrdiff_t>(at)));
        at += one.size();
    }
    EXPECT_EQ(at, all.size());
}

// The art's own sizes come unchanged; whole multiples of the large art are
// blocks of its pixels.
TEST(ApplicationIconAt, IsTheArtItselfOrWholeBlocksOfIt)
{
    const struct {
        int pixels;
        IconSize art;
    } cases[] = {{16, IconSize::Small}, {32, IconSize::Large}, {64, IconSize::Large}, {256, IconSize::Large}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels);
        const Icon& art = ApplicationIcon(c.art);
        const Icon icon = ApplicationIconAt(c.pixels);
        ASSERT_EQ(icon.width(), c.pixels);
        ASSERT_EQ(icon.height(), c.pixels);
        const int block = c.pixels / art.width();
        for (int y = 0; y < c.pixels; ++y) {
            for (int x = 0; x < c.pixels; ++x) {
                ASSERT_EQ(icon.mask.at(x, y), art.mask.at(x / block, y / block)) << x << "," << y;
                if (icon.mask.at(x, y)) {
                    ASSERT_EQ(icon.color.at(x, y), art.color.at(x / block, y / block)) << x << "," << y;
                }
            }
        }
    }
}

// Sizes between the art's come from the art below them: a 24-pixel icon has
// the small art's bright blue title bar, a 48-pixel one the large art's navy.
TEST(ApplicationIconAt, DrawsInBetweenSizesFromTheArtBelow)
{
    const struct {
        int pixels;
        Pixel titleBar;
    } cases[] = {{24, 0x0000FF}, {31, 0x0000FF}, {48, 0x000080}, {100, 0x000080}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pixels);
        const Icon icon = ApplicationIconAt(c.pixels);
        ASSERT_EQ(icon.width(), c.pixels);
        EXPECT_FALSE(icon.mask.at(c.pixels - 1, c.pixels - 1));
        const int x = c.pixels / 4;
        const int y = c.pixels * 13 / 64;  // inside the title bar of both arts
        ASSERT_TRUE(icon.mask.at(x, y));
        EXPECT_EQ(icon.color.at(x, y), c.titleBar);
        EXPECT_EQ(icon.color.at(c.pixels / 2, c.pixels * 3 / 4), 0xFFFFFFu);
    }
    EXPECT_THROW(ApplicationIconAt(0), std::invalid_argument);
    EXPECT_THROW(ApplicationIconAt(1025), std::invalid_argument);
}

} // namespace
TEST(StockIcon, NamesTheIconALoadIconHandleStandsFor)
{
    EXPECT_EQ(StockIcon(reinterpret_cast<HICON>(IDI_APPLICATION), IconSize::Small), &ApplicationIcon(IconSize::Small));
    EXPECT_EQ(StockIcon(reinterpret_cast<HICON>(IDI_APPLICATION), IconSize::Large), &ApplicationIcon(IconSize::Large));
    EXPECT_EQ(StockIcon(reinterpret_cast<HICON>(IDI_HAND), IconSize::Large), &StopIcon());
    // The stop sign comes in one size; unknown handles name nothing.
    EXPECT_EQ(StockIcon(reinterpret_cast<HICON>(IDI_HAND), IconSize::Small), nullptr);
    EXPECT_EQ(StockIcon(nullptr, IconSize::Small), nullptr);
    EXPECT_EQ(StockIcon(reinterpret_cast<HICON>(std::uintptr_t{12345}), IconSize::Small), nullptr);
}

} // namespace platform
