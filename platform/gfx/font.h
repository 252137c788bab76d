// Bitmap fonts and the system font every DC starts with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/gfx/bitmap.h"
#include "platform/api/types.h"

namespace platform {

// One glyph of a bitmap font: a 1-bit image placed inside its character
// cell. The cell is `advance` wide and the font's height tall.
struct Glyph {
    std::uint8_t advance = 0;  // cell width, pixels to the next character
    std::uint8_t width = 0;    // image width
    std::uint8_t height = 0;   // image height
    std::int8_t left = 0;      // image offset from the cell's left edge
    std::int8_t top = 0;       // image offset from the cell's top edge
    std::uint16_t offset = 0;  // first byte of the image in the font's bit data
};

// A glyph for a code point of UTF-8 text beyond ASCII. Bytes do not reach
// these: TextOutA's bytes above 0x7E keep the glyphs they had.
struct WideGlyph {
    char32_t code = 0;
    Glyph glyph;
};

// Images are rows of `(width + 7) / 8` bytes, most significant bit leftmost.
struct FontData {
    int height = 0;       // cell height
    int ascent = 0;       // baseline, from the cell's top
    int internalLeading = 0;
    Glyph glyphs[256];    // indexed by byte; bytes with no glyph use the replacement
    // Code points from 0x80 up, in ascending order, for UTF-8 text; below
    // 0x80 a code point is the byte of the same value.
    const WideGlyph* wide = nullptr;
    std::size_t wideCount = 0;
    const std::uint8_t* bits = nullptr;
    std::uint8_t replacement = 0;  // the byte whose glyph stands for missing ones
    std::uint8_t firstChar = 0;
    std::uint8_t lastChar = 0;
    std::uint8_t defaultChar = 0;
    std::uint8_t breakChar = ' ';
    bool bold = false;
};

class BitmapFont {
public:
    explicit BitmapFont(const FontData& data) : data_(data) {}

    int height() const { return data_.height; }
    int ascent() const { return data_.ascent; }
    int descent() const { return data_.height - data_.ascent; }
    int internalLeading() const { return data_.internalLeading; }
    int averageCharWidth() const;  // the width of 'x', as Windows reports it
    int maxCharWidth() const;
    bool bold() const { return data_.bold; }

    // The glyph drawn for `c`: its own, or the replacement for bytes without one.
    const Glyph& glyph(unsigned char c) const;
    bool hasGlyph(unsigned char c) const;
    int charWidth(unsigned char c) const { return glyph(c).advance; }
    int textWidth(std::string_view text) const;

    // Draws `text` with the top-left of its first cell at (x, y), clipped to
    // `clip`. With a background, each character cell is filled first, so
    // text drawn over older text replaces it cell for cell.
    void drawText(Bitmap& target, int x, int y, std::string_view text, Pixel foreground,
                  std::optional<Pixel> background, const RECT& clip) const;

    // The same for UTF-8 text, the platform's own strings: a code point
    // without a glyph, or a malformed sequence, shows the replacement.
    const Glyph& glyphFor(char32_t code) const;
    bool hasGlyphFor(char32_t code) const;
    int textWidthUtf8(std::string_view text) const;
    void drawTextUtf8(Bitmap& target, int x, int y, std::string_view text, Pixel foreground,
                      std::optional<Pixel> background, const RECT& clip) const;

private:
    template <class Glyphs>
    void drawGlyphs(Bitmap& target, int x, int y, Glyphs glyphs, Pixel foreground, std::optional<Pixel> background,
                    const RECT& clip) const;
    const WideGlyph* findWide(char32_t code) const;

    const FontData& data_;
};

const BitmapFont& SystemFont();

} // namespace platform
