#include "platform/gfx/icons.h"

#include <array>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/api/rect.h"
#include "platform/api/window_styles.h"

namespace platform {

namespace {

// Icon pixel art: one character a pixel, '.' transparent.
//   K black   G dark grey   S silver   W white   N navy   B blue   R red
constexpr Pixel PaletteColor(char c)
{
    switch (c) {
    case 'K':
        return 0x000000;
    case 'G':
        return 0x808080;
    case 'S':
        return 0xC0C0C0;
    case 'W':
        return 0xFFFFFF;
    case 'N':
        return 0x000080;
    case 'B':
        return 0x0000FF;
    case 'R':
        return 0xFF0000;
    default:
        return 0x000000;
    }
}

// A window: black outline, navy title bar with one button, white body, and a
// grey drop shadow to the right and below.
constexpr std::string_view kApplicationLargeArt[] = {
    "................................",
    "................................",
    "................................",
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKK..",
    ".KNNNNNNNNNNNNNNNNNNNNNNNNNNNKG.",
    ".KNNNNNNNNNNNNNNNNNNNNNNSSSNNKG.",
    ".KNNNNNNNNNNNNNNNNNNNNNNSSSNNKG.",
    ".KNNNNNNNNNNNNNNNNNNNNNNSSSNNKG.",
    ".KNNNNNNNNNNNNNNNNNNNNNNNNNNNKG.",
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KWWWWWWWWWWWWWWWWWWWWWWWWWWWKG.",
    ".KKKKKKKKKKKKKKKKKKKKKKKKKKKKKG.",
    "..GGGGGGGGGGGGGGGGGGGGGGGGGGGGG.",
    "................................",
    "................................",
    "................................",
};

// The same window in 16 x 16. It sits on a navy caption, so its title bar is
// bright blue to stand apart.
constexpr std::string_view kApplicationSmallArt[] = {
    "................",
    "KKKKKKKKKKKKKKK.",
    "KBBBBBBBBBBBBBKG",
    "KBBBBBBBBBBBBBKG",
    "KBBBBBBBBBBBBBKG",
    "KWWWWWWWWWWWWWKG",
    "KWWWWWWWWWWWWWKG",
    "KWWWWWWWWWWWWWKG",
    "KWWWWWWWWWWWWWKG",
    "KWWWWWWWWWWWWWKG",
    "KWWWWWWWWWWWWWKG",
    "KWWWWWWWWWWWWWKG",
    "KWWWWWWWWWWWWWKG",
    "KKKKKKKKKKKKKKKG",
    ".GGGGGGGGGGGGGGG",
    "................",
};

// A red disc with a black rim, a white diagonal cross and a grey shadow.
constexpr std::string_view kStopArt[] = {
    "................................",
    "...........KKKKKKKK.............",
    "........KKKRRRRRRRRKKK..........",
    ".......KRRRRRRRRRRRRRRK.........",
    ".....KKRRRRRRRRRRRRRRRRKK.......",
    "....KRRRRRRRRRRRRRRRRRRRRK......",
    "....KRRRRRRRRRRRRRRRRRRRRKG.....",
    "...KRRRRRRRRRRRRRRRRRRRRRRKG....",
    "..KRRRRRWWRRRRRRRRRRWWRRRRRK....",
    "..KRRRRRWWWRRRRRRRRWWWRRRRRKG...",
    "..KRRRRRRWWWRRRRRRWWWRRRRRRKGG..",
    ".KRRRRRRRRWWWRRRRWWWRRRRRRRRKG..",
    ".KRRRRRRRRRWWWRRWWWRRRRRRRRRKG..",
    ".KRRRRRRRRRRWWWWWWRRRRRRRRRRKGG.",
    ".KRRRRRRRRRRRWWWWRRRRRRRRRRRKGG.",
    ".KRRRRRRRRRRRWWWWRRRRRRRRRRRKGG.",
    ".KRRRRRRRRRRWWWWWWRRRRRRRRRRKGG.",
    ".KRRRRRRRRRWWWRRWWWRRRRRRRRRKGG.",
    ".KRRRRRRRRWWWRRRRWWWRRRRRRRRKGG.",
    "..KRRRRRRWWWRRRRRRWWWRRRRRRKGGG.",
    "..KRRRRRWWWRRRRRRRRWWWRRRRRKGGG.",
    "..KRRRRRWWRRRRRRRRRRWWRRRRRKGG..",
    "...KRRRRRRRRRRRRRRRRRRRRRRKGGG..",
    "....KRRRRRRRRRRRRRRRRRRRRKGGGG..",
    "....KRRRRRRRRRRRRRRRRRRRRKGGG...",
    ".....KKRRRRRRRRRRRRRRRRKKGGG....",
    "......GKRRRRRRRRRRRRRRKGGGGG....",
    ".......GKKKRRRRRRRRKKKGGGGG.....",
    ".........GGKKKKKKKKGGGGGG.......",
    "..........GGGGGGGGGGGGGG........",
    ".............GGGGGGGG...........",
    "................................",
};

using Art = std::span<const std::string_view>;

// The pixel of square `art` under the centre of pixel (x, y) of the art
// drawn `pixels` square, as 0xAARRGGBB: transparent is 0.
constexpr std::uint32_t SampleArt(Art art, int pixels, int x, int y)
{
    const int size = static_cast<int>(art.size());
    const std::string_view row = art[static_cast<std::size_t>((2 * y + 1) * size / (2 * pixels))];
    const std::size_t column = static_cast<std::size_t>((2 * x + 1) * size / (2 * pixels));
    const char c = column < row.size() ? row[column] : '.';
    return c == '.' || c == ' ' ? 0u : 0xFF000000u | PaletteColor(c);
}

Icon IconFromArt(Art art, int pixels)
{
    Icon icon{Bitmap(pixels, pixels), MonoImage(pixels, pixels)};
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            const std::uint32_t argb = SampleArt(art, pixels, x, y);
            icon.color.at(x, y) = argb & 0xFFFFFFu;
            icon.mask.set(x, y, argb != 0);
        }
    }
    return icon;
}

// The application icon's art for a size: the large art from its own size
// up, the small one below that.
constexpr Art ApplicationArtFor(int pixels)
{
    return pixels >= static_cast<int>(std::size(kApplicationLargeArt)) ? Art(kApplicationLargeArt)
                                                                       : Art(kApplicationSmallArt);
}

// _NET_WM_ICON for the sizes given, worked out by the compiler: the
// property's 30 KB are read-only data of the program, not heap.
template <int... Sizes>
constexpr auto NetWmIconOf()
{
    std::array<std::uint32_t, ((2 + static_cast<std::size_t>(Sizes) * Sizes) + ...)> data{};
    std::size_t at = 0;
    for (int pixels : {Sizes...}) {
        data[at++] = static_cast<std::uint32_t>(pixels);
        data[at++] = static_cast<std::uint32_t>(pixels);
        for (int y = 0; y < pixels; ++y)
            for (int x = 0; x < pixels; ++x)
                data[at++] = SampleArt(ApplicationArtFor(pixels), pixels, x, y);
    }
    return data;
}

constexpr auto kApplicationNetWmIcon = NetWmIconOf<16, 32, 48, 64>();

} // namespace

// Each is drawn on first use: a program without message boxes never builds
// the stop sign, nor one that only shows its caption the large icon.
const Icon& ApplicationIcon(IconSize size)
{
    if (size == IconSize::Large) {
        static const Icon large = IconFromArt(kApplicationLargeArt, static_cast<int>(std::size(kApplicationLargeArt)));
        return large;
    }
    static const Icon small = IconFromArt(kApplicationSmallArt, static_cast<int>(std::size(kApplicationSmallArt)));
    return small;
}

Icon ApplicationIconAt(int pixels)
{
    if (pixels < 1 || pixels > 1024)
        throw std::invalid_argument("no application icon of " + std::to_string(pixels) + " pixels");
    return IconFromArt(ApplicationArtFor(pixels), pixels);
}

const Icon& StopIcon()
{
    static const Icon stop = IconFromArt(kStopArt, static_cast<int>(std::size(kStopArt)));
    return stop;
}

const Icon* StockIcon(HICON handle, IconSize size)
{
    // Stock icons are their resource numbers; see LoadIconA.
    switch (reinterpret_cast<UINT_PTR>(handle)) {
    case IDI_APPLICATION:
        return &ApplicationIcon(size);
    case IDI_HAND:
        return size == IconSize::Large ? &StopIcon() : nullptr;
    default:
        return nullptr;
    }
}

void DrawIcon(Bitmap& target, int x, int y, const Icon& icon, const RECT& clip)
{
    DrawMaskedImage(target, x, y, icon.color, icon.mask, clip);
}

std::vector<std::uint32_t> NetWmIconData(const Icon& icon)
{
    std::vector<std::uint32_t> data;
    data.reserve(2 + static_cast<std::size_t>(icon.width()) * icon.height());
    data.push_back(static_cast<std::uint32_t>(icon.width()));
    data.push_back(static_cast<std::uint32_t>(icon.height()));
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x)
            data.push_back(icon.mask.at(x, y) ? 0xFF000000u | icon.color.at(x, y) : 0u);
    }
    return data;
}

std::span<const std::uint32_t> ApplicationNetWmIcon()
{
    return kApplicationNetWmIcon;
}

} // namespace platform
