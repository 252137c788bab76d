#include "platform/gfx/font.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "platform/api/rect.h"
#include "platform/api/utf8.h"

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

const WideGlyph* BitmapFont::findWide(char32_t code) const
{
    const WideGlyph* first = data_.wide;
    const WideGlyph* last = data_.wide + data_.wideCount;
    const WideGlyph* it =
        std::lower_bound(first, last, code, [](const WideGlyph& g, char32_t c) { return g.code < c; });
    return it != last && it->code == code && it->glyph.advance != 0 ? it : nullptr;
}

bool BitmapFont::hasGlyphFor(char32_t code) const
{
    return code < 0x80 ? hasGlyph(static_cast<unsigned char>(code)) : findWide(code) != nullptr;
}

const Glyph& BitmapFont::glyphFor(char32_t code) const
{
    if (code < 0x80)
        return glyph(static_cast<unsigned char>(code));
    const WideGlyph* wide = findWide(code);
    return wide != nullptr ? wide->glyph : data_.glyphs[data_.replacement];
}

namespace {

// The glyphs of a text, one at a time: bytes as they are, or UTF-8.
struct ByteGlyphs {
    const BitmapFont& font;
    std::string_view text;
    std::size_t at = 0;
    const Glyph* next()
    {
        return at < text.size() ? &font.glyph(static_cast<unsigned char>(text[at++])) : nullptr;
    }
};

struct Utf8Glyphs {
    const BitmapFont& font;
    std::string_view text;
    std::size_t at = 0;
    const Glyph* next() { return at < text.size() ? &font.glyphFor(NextCodePoint(text, at)) : nullptr; }
};

template <class Glyphs>
int WidthOf(Glyphs glyphs)
{
    std::int64_t width = 0;
    while (const Glyph* g = glyphs.next()) {
        width += g->advance;
        if (width >= INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(width);
}

} // namespace

int BitmapFont::textWidth(std::string_view text) const
{
    return WidthOf(ByteGlyphs{*this, text});
}

int BitmapFont::textWidthUtf8(std::string_view text) const
{
    return WidthOf(Utf8Glyphs{*this, text});
}

void BitmapFont::drawText(Bitmap& target, int x, int y, std::string_view text, Pixel foreground,
                          std::optional<Pixel> background, const RECT& clip) const
{
    drawGlyphs(target, x, y, ByteGlyphs{*this, text}, foreground, background, clip);
}

void BitmapFont::drawTextUtf8(Bitmap& target, int x, int y, std::string_view text, Pixel foreground,
                              std::optional<Pixel> background, const RECT& clip) const
{
    drawGlyphs(target, x, y, Utf8Glyphs{*this, text}, foreground, background, clip);
}

template <class Glyphs>
void BitmapFont::drawGlyphs(Bitmap& target, int x, int y, Glyphs glyphs, Pixel foreground,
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
        Glyphs run = glyphs;
        while (const Glyph* g = run.next()) {
            if (runEnd >= area.right)
                break;
            runEnd += g->advance;
        }
        const LONG runLeft = static_cast<LONG>(std::max<std::int64_t>(x, area.left));
        const LONG runRight = static_cast<LONG>(std::min<std::int64_t>(runEnd, area.right));
        if (runLeft < runRight)
            target.fill(RECT{runLeft, rowFirst, runRight, rowEnd}, *background);
    }

    std::int64_t penX = x;
    while (const Glyph* next = glyphs.next()) {
        const Glyph& g = *next;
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
