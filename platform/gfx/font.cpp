#include "platform/gfx/font.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/api/rect.h"

namespace platform {

int BitmapFont::averageCharWidth() const
{
    return charWidth('x');
}

int BitmapFont::maxCharWidth() const
{
    int widest = 0;
    for (int c = 0; c < 256; ++c)
        widest = std::max(widest, charWidth(static_cast<unsigned char>(c)));
    return widest;
}

bool BitmapFont::hasGlyph(unsigned char c) const
{
    return data_.glyphs[c].advance != 0;
}

const Glyph& BitmapFont::glyph(unsigned char c) const
{
    return hasGlyph(c) ? data_.glyphs[c] : data_.glyphs[data_.replacement];
}

int BitmapFont::textWidth(std::string_view text) const
{
    std::int64_t width = 0;
    for (char c : text) {
        width += charWidth(static_cast<unsigned char>(c));
        if (width >= INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(width);
}

void BitmapFont::drawText(Bitmap& target, int x, int y, std::string_view text, Pixel foreground,
                          std::optional<Pixel> background, const RECT& clip) const
{
    const RECT area = Intersect(clip, target.bounds());
    if (IsEmpty(area))
        return;

    // Positions are 64-bit so that a start near INT_MIN or INT_MAX, plus the
    // cells after it, cannot overflow; only clipped values go back to LONG.
    const std::int64_t cellTop = y;
    const std::int64_t cellBottom = cellTop + data_.height;
    const LONG rowFirst = static_cast<LONG>(std::max<std::int64_t>(cellTop, area.top));
    const LONG rowEnd = static_cast<LONG>(std::min<std::int64_t>(cellBottom, area.bottom));
    if (rowFirst >= rowEnd)
        return;

    // Opaque cells lie side by side, so their background is one rectangle,
    // from the text's start to the end of the last cell that shows.
    if (background) {
        std::int64_t runEnd = x;
        for (char ch : text) {
            if (runEnd >= area.right)
                break;
            runEnd += glyph(static_cast<unsigned char>(ch)).advance;
        }
        const LONG runLeft = static_cast<LONG>(std::max<std::int64_t>(x, area.left));
        const LONG runRight = static_cast<LONG>(std::min<std::int64_t>(runEnd, area.right));
        if (runLeft < runRight)
            target.fill(RECT{runLeft, rowFirst, runRight, rowEnd}, *background);
    }

    std::int64_t penX = x;
    for (char ch : text) {
        const Glyph& g = glyph(static_cast<unsigned char>(ch));
        const std::int64_t cellLeft = penX;
        const std::int64_t cellRight = penX + g.advance;
        penX = cellRight;
        if (cellLeft >= area.right)
            break;
        if (cellRight <= area.left)
            continue;

        // The visible part of this cell; the glyph image is kept inside it so
        // that no character draws over its neighbours' cells.
        const LONG colFirst = static_cast<LONG>(std::max<std::int64_t>(cellLeft, area.left));
        const LONG colEnd = static_cast<LONG>(std::min<std::int64_t>(cellRight, area.right));
        if (g.width == 0 || g.height == 0 || data_.bits == nullptr)
            continue;

        const std::int64_t imageLeft = cellLeft + g.left;
        const std::int64_t imageTop = cellTop + g.top;
        const LONG xFirst = static_cast<LONG>(std::max<std::int64_t>(imageLeft, colFirst));
        const LONG xEnd = static_cast<LONG>(std::min<std::int64_t>(imageLeft + g.width, colEnd));
        const LONG yFirst = static_cast<LONG>(std::max<std::int64_t>(imageTop, rowFirst));
        const LONG yEnd = static_cast<LONG>(std::min<std::int64_t>(imageTop + g.height, rowEnd));
        const std::size_t stride = (g.width + 7u) / 8u;
        for (LONG py = yFirst; py < yEnd; ++py) {
            const std::uint8_t* bits =
                data_.bits + g.offset + static_cast<std::size_t>(py - imageTop) * stride;
            Pixel* out = target.row(py);
            // The glyph's row, a bit per pixel, most significant first.
            const auto first = static_cast<std::size_t>(xFirst - imageLeft);
            const std::uint8_t* byte = bits + first / 8;
            unsigned mask = 0x80u >> (first % 8);
            for (LONG px = xFirst; px < xEnd; ++px) {
                if (*byte & mask)
                    out[px] = foreground;
                mask >>= 1;
                if (mask == 0) {
                    mask = 0x80u;
                    ++byte;
                }
            }
        }
    }
}

} // namespace platform
