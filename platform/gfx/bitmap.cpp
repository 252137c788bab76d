#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstring>

#include "platform/api/rect.h"

namespace platform {

Bitmap::Bitmap(int width, int height, Pixel fill)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
    , pixels_(static_cast<std::size_t>(width_) * height_, fill)
{
}

void Bitmap::resize(int width, int height, Pixel fill)
{
    Bitmap next(width, height, fill);
    next.copyFrom(*this, bounds(), 0, 0);
    *this = std::move(next);
}

Pixel Bitmap::pixelOr(int x, int y, Pixel outside) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return outside;
    return at(x, y);
}

void Bitmap::fill(const RECT& rect, Pixel color)
{
    RECT r = Intersect(rect, bounds());
    for (LONG y = r.top; y < r.bottom; ++y)
        std::fill(row(y) + r.left, row(y) + r.right, color);
}

void Bitmap::copyFrom(const Bitmap& source, const RECT& from, int x, int y)
{
    RECT src = Intersect(from, source.bounds());
    // Shift the source rectangle to its destination, clip there, and map back.
    RECT dst = Intersect(Offset(src, x - from.left, y - from.top), bounds());
    if (IsEmpty(dst))
        return;
    const LONG dx = x - from.left;
    const LONG dy = y - from.top;
    const Pixel* in = source.row(dst.top - dy) + (dst.left - dx);
    Pixel* out = row(dst.top) + dst.left;
    const std::size_t bytes = static_cast<std::size_t>(Width(dst)) * sizeof(Pixel);
    // Rows that span both bitmaps lie end to end: one copy takes them all.
    if (bytes == static_cast<std::size_t>(width_) * sizeof(Pixel) && source.width_ == width_) {
        std::memmove(out, in, bytes * static_cast<std::size_t>(Height(dst)));
        return;
    }
    for (LONG rows = Height(dst); rows > 0; --rows) {
        std::memmove(out, in, bytes);
        in += source.width_;
        out += width_;
    }
}

} // namespace platform
