// A 32-bit software surface: one per top-level window, drawn by GDI and the
// non-client painter, presented by the backend. Pixels are 0x00RRGGBB, the
// layout of a 24-bit TrueColor X visual, so presenting needs no conversion.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api/types.h"

namespace platform {

using Pixel = std::uint32_t;

constexpr Pixel PixelFromColorref(COLORREF c)
{
    return (Pixel{GetRValue(c)} << 16) | (Pixel{GetGValue(c)} << 8) | Pixel{GetBValue(c)};
}

constexpr COLORREF ColorrefFromPixel(Pixel p)
{
    return RGB(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
               static_cast<int>(p & 0xFF));
}

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, Pixel fill = 0);

    int width() const { return width_; }
    int height() const { return height_; }
    RECT bounds() const { return RECT{0, 0, width_, height_}; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }

    // Resizes, keeping the pixels that still fit; new pixels take `fill`.
    void resize(int width, int height, Pixel fill = 0);

    Pixel at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    Pixel& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    // Out-of-range reads give `outside`, so tests can probe freely.
    Pixel pixelOr(int x, int y, Pixel outside) const;

    const Pixel* row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    Pixel* row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const Pixel* data() const { return pixels_.data(); }

    // Fills `rect` clipped to the bitmap.
    void fill(const RECT& rect, Pixel color);
    // Copies `from` (a rectangle of `source`) to (x, y), clipped on both sides.
    void copyFrom(const Bitmap& source, const RECT& from, int x, int y);

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Pixel> pixels_;
};

} // namespace platform
