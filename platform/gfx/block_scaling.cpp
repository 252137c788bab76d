#include "platform/gfx/block_scaling.h"

#include <algorithm>
#include <cstring>

#include "platform/api/rect.h"

namespace platform {

namespace {

// The target coordinate where source column (or row) `index` begins.
LONG EdgeOf(LONG index, LONG sourceExtent, LONG targetExtent, int factor)
{
    if (index >= sourceExtent)
        return targetExtent;
    return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(index) * factor, 0, targetExtent));
}

// Widens source pixels [first, last) into whole blocks of `Factor` pixels
// from `out` on; the factor a constant, so the copies unroll.
template <int Factor>
Pixel* WidenBlocks(const Pixel* in, LONG first, LONG last, Pixel* out)
{
    for (LONG x = first; x < last; ++x)
        for (int k = 0; k < Factor; ++k)
            *out++ = in[x];
    return out;
}

Pixel* WidenBlocks(const Pixel* in, LONG first, LONG last, int factor, Pixel* out)
{
    switch (factor) {
    case 2:
        return WidenBlocks<2>(in, first, last, out);
    case 3:
        return WidenBlocks<3>(in, first, last, out);
    case 4:
        return WidenBlocks<4>(in, first, last, out);
    default:
        for (LONG x = first; x < last; ++x)
            out = std::fill_n(out, factor, in[x]);
        return out;
    }
}

} // namespace

RECT EnlargedArea(const RECT& area, SIZE sourceSize, SIZE targetSize, int factor)
{
    if (factor < 1)
        return RECT{};
    const RECT from = Intersect(area, RECT{0, 0, sourceSize.cx, sourceSize.cy});
    if (IsEmpty(from))
        return RECT{};
    const RECT to{EdgeOf(from.left, sourceSize.cx, targetSize.cx, factor),
                  EdgeOf(from.top, sourceSize.cy, targetSize.cy, factor),
                  EdgeOf(from.right, sourceSize.cx, targetSize.cx, factor),
                  EdgeOf(from.bottom, sourceSize.cy, targetSize.cy, factor)};
    return IsEmpty(to) ? RECT{} : to;
}

void ScaleBlocks(const Bitmap& source, const RECT& area, int factor, Bitmap& target)
{
    const SIZE sourceSize{source.width(), source.height()};
    const SIZE targetSize{target.width(), target.height()};
    const RECT to = EnlargedArea(area, sourceSize, targetSize, factor);
    if (IsEmpty(to))
        return;
    const RECT from = Intersect(area, source.bounds());
    const std::size_t rowBytes = static_cast<std::size_t>(Width(to)) * sizeof(Pixel);
    for (LONG y = from.top; y < from.bottom; ++y) {
        const LONG top = EdgeOf(y, sourceSize.cy, targetSize.cy, factor);
        const LONG bottom = EdgeOf(y + 1, sourceSize.cy, targetSize.cy, factor);
        if (top >= bottom)
            continue;
        // One row is widened, and the block's other rows copy it.
        Pixel* out = target.row(top);
        const Pixel* in = source.row(y);
        // Whole blocks first; then the last column, which may stretch to
        // the target's edge or be cut by it.
        const LONG whole = std::max(from.left, std::min({from.right, sourceSize.cx - 1, targetSize.cx / factor}));
        WidenBlocks(in, from.left, whole, factor, out + to.left);
        for (LONG x = whole; x < from.right; ++x) {
            const LONG left = EdgeOf(x, sourceSize.cx, targetSize.cx, factor);
            const LONG right = EdgeOf(x + 1, sourceSize.cx, targetSize.cx, factor);
            std::fill(out + left, out + std::max(left, right), in[x]);
        }
        for (LONG copy = top + 1; copy < bottom; ++copy)
            std::memcpy(target.row(copy) + to.left, out + to.left, rowBytes);
    }
}

Bitmap ScaledBlocks(const Bitmap& image, int factor)
{
    factor = std::max(factor, 1);
    Bitmap scaled(image.width() * factor, image.height() * factor);
    ScaleBlocks(image, image.bounds(), factor, scaled);
    return scaled;
}

} // namespace platform
