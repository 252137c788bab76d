#include "platform/gfx/bitmap.h"

#include <algorithm>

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
    const LONG dx = x - from.left;
    const LONG dy = y - from.top;
    for (LONG row_y = dst.top; row_y < dst.bottom; ++row_y) {
        const Pixel* in = source.row(row_y - dy) + (dst.left - dx);
        std::copy(in, in + Width(dst), row(row_y) + dst.left);
    }
}

} // namespace platform
