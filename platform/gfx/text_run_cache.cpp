#include "platform/gfx/text_run_cache.h"

#include <algorithm>

#include "platform/api/rect.h"

namespace platform {
namespace {

// The box an opaque run sets: its cells from x to the end of the text and
// the font's height from y, within `area`. Worked out wide, as the font
// draws, since a program may pass any position.
RECT RunBox(const BitmapFont& font, int x, int y, std::string_view text, const RECT& area)
{
    const long long right = static_cast<long long>(x) + font.textWidth(text);
    const long long bottom = static_cast<long long>(y) + font.height();
    const RECT box{static_cast<LONG>(std::max<long long>(x, area.left)),
                   static_cast<LONG>(std::max<long long>(y, area.top)),
                   static_cast<LONG>(std::min<long long>(right, area.right)),
                   static_cast<LONG>(std::min<long long>(bottom, area.bottom))};
    return IsEmpty(box) ? RECT{} : box;
}

// True when every pixel of `box` in `target` is `background`.
bool Blank(const Bitmap& target, const RECT& box, Pixel background)
{
    for (LONG y = box.top; y < box.bottom; ++y) {
        const Pixel* row = target.row(y);
        if (!std::all_of(row + box.left, row + box.right, [&](Pixel p) { return p == background; }))
            return false;
    }
    return true;
}

} // namespace

RECT TextRunCache::drawOpaque(Bitmap& target, const BitmapFont& font, int x, int y, std::string_view text,
                              Pixel foreground, Pixel background, const RECT& clip)
{
    const RECT area = Intersect(clip, target.bounds());
    if (IsEmpty(area))
        return RECT{};
    ++clock_;
    for (Run& run : runs_) {
        if (run.font == &font && run.x == x && run.y == y && run.foreground == foreground &&
            run.background == background && run.area == area && run.text == text) {
            if (run.blank) {
                // Its one row of background, copied to each row of the box
                // (inside the target), costs what a kept run's rows do.
                const Pixel* line = run.pixels.row(0);
                for (LONG y = run.box.top; y < run.box.bottom; ++y)
                    std::copy(line, line + run.pixels.width(), target.row(y) + run.box.left);
            } else {
                target.copyFrom(run.pixels, run.pixels.bounds(), run.box.left, run.box.top);
            }
            run.lastUse = clock_;
            return run.box;
        }
    }

    font.drawText(target, x, y, text, foreground, background, area);
    const RECT box = RunBox(font, x, y, text, area);
    if (IsEmpty(box) || static_cast<long long>(Width(box)) * Height(box) > kMostPixelsKept)
        return box;
    Run& slot = *std::min_element(runs_.begin(), runs_.end(),
                                  [](const Run& a, const Run& b) { return a.lastUse < b.lastUse; });
    slot.font = &font;
    slot.text.assign(text);
    slot.foreground = foreground;
    slot.background = background;
    slot.x = x;
    slot.y = y;
    slot.area = area;
    slot.box = box;
    // A run with no ink in its box (spaces drawn to wipe text, a common
    // way to erase it) keeps one row of its background, which is the same
    // drawing repeated, in a sixteenth of the memory.
    slot.blank = Blank(target, box, background);
    if (slot.blank) {
        slot.pixels.resize(Width(box), 1);
        slot.pixels.copyFrom(target, RECT{box.left, box.top, box.right, box.top + 1}, 0, 0);
    } else {
        slot.pixels.resize(Width(box), Height(box));
        slot.pixels.copyFrom(target, box, 0, 0);
    }
    slot.lastUse = clock_;
    return box;
}

} // namespace platform
