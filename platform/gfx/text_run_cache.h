// The pixels of the last few opaque text runs, to copy when the same run is
// drawn again. An opaque run sets every pixel of its box (background or
// ink) from its font, text, colours, position and clip alone, never from
// what was under it, so a copy is the same drawing pixel for pixel; a
// program that redraws the same text each tick (a blink alternates two
// strings) then costs no glyph work. The pixels are kept as they are, since
// a straight copy costs less than expanding a smaller form of them; a run
// without ink keeps one row of its background.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/api/types.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/font.h"

namespace platform {

class TextRunCache {
public:
    // The runs kept; the least recently drawn one makes room for a new one.
    static constexpr std::size_t kRuns = 4;
    // Runs with a larger box are drawn and not kept, so the cache stays a
    // few KiB whatever a program draws.
    static constexpr long long kMostPixelsKept = 64 * 64;

    // Draws `text` with its top-left at (x, y) in opaque cells, as
    // font.drawText with a background does, clipped to `clip` and the
    // target. Returns the box it set, which is empty when nothing shows.
    // Fonts are compared by identity: they live as long as the program.
    RECT drawOpaque(Bitmap& target, const BitmapFont& font, int x, int y, std::string_view text, Pixel foreground,
                    Pixel background, const RECT& clip);

private:
    struct Run {
        const BitmapFont* font = nullptr;  // null: the slot is free
        std::string text;
        Pixel foreground = 0;
        Pixel background = 0;
        int x = 0;
        int y = 0;
        RECT area{};  // the clip within the target
        RECT box{};   // what the run set, inside `area`
        Bitmap pixels;  // the box's pixels, or one row of them where `blank`
        bool blank = false;  // no ink: every row is the background
        std::uint64_t lastUse = 0;
    };

    std::array<Run, kRuns> runs_;
    std::uint64_t clock_ = 0;
};

} // namespace platform
