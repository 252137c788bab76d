#include "platform/gfx/icons.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/api/rect.h"
#include "platform/api/window_styles.h"

namespace platform {

namespace {

// Icon pixel art: one character a pixel, '.' transparent.
//   K black   G dark grey   S silver   W white   N navy   B blue   R red
Pixel PaletteColor(char c)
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

Icon IconFromArt(std::initializer_list<std::string_view> rows)
{
    Icon icon;
    icon.mask = MonoImage::FromRows(rows);
    icon.color = Bitmap(icon.mask.width(), icon.mask.height());
    int y = 0;
    for (std::string_view row : rows) {
        for (std::size_t x = 0; x < row.size(); ++x)
            icon.color.at(static_cast<int>(x), y) = icon.mask.at(static_cast<int>(x), y) ? PaletteColor(row[x]) : 0;
        ++y;
    }
    return icon;
}

// The art is built on first use, so code running during static
// initialisation elsewhere can already ask for an icon.

// A window: black outline, navy title bar with one button, white body, and a
// grey drop shadow to the right and below.
Icon MakeApplicationLarge()
{
    return IconFromArt({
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
    });
}

// The same window in 16 x 16. It sits on a navy caption, so its title bar is
// bright blue to stand apart.
Icon MakeApplicationSmall()
{
    return IconFromArt({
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
    });
}

// A red disc with a black rim, a white diagonal cross and a grey shadow.
Icon MakeStop()
{
    return IconFromArt({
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
    });
}

} // namespace

const Icon& ApplicationIcon(IconSize size)
{
    static const Icon large = MakeApplicationLarge();
    static const Icon small = MakeApplicationSmall();
    return size == IconSize::Large ? large : small;
}

Icon ApplicationIconAt(int pixels)
{
    if (pixels < 1 || pixels > 1024)
        throw std::invalid_argument("no application icon of " + std::to_string(pixels) + " pixels");
    const Icon& large = ApplicationIcon(IconSize::Large);
    const Icon& art = pixels >= large.width() ? large : ApplicationIcon(IconSize::Small);
    Icon icon{Bitmap(pixels, pixels), MonoImage(pixels, pixels)};
    // Each pixel takes the art's pixel under its centre.
    for (int y = 0; y < pixels; ++y) {
        const int sy = (2 * y + 1) * art.height() / (2 * pixels);
        for (int x = 0; x < pixels; ++x) {
            const int sx = (2 * x + 1) * art.width() / (2 * pixels);
            icon.color.at(x, y) = art.color.at(sx, sy);
            icon.mask.set(x, y, art.mask.at(sx, sy));
        }
    }
    return icon;
}

const Icon& StopIcon()
{
    static const Icon stop = MakeStop();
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

std::vector<std::uint32_t> ApplicationNetWmIcon()
{
    std::vector<std::uint32_t> data;
    for (int pixels : {16, 32, 48, 64}) {
        const std::vector<std::uint32_t> one = NetWmIconData(ApplicationIconAt(pixels));
        data.insert(data.end(), one.begin(), one.end());
    }
    return data;
}

} // namespace platform
