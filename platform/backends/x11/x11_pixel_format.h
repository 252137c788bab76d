// How the server wants ZPixmap image data for the root visual, and encoding
// of the platform's 0x00RRGGBB pixels into that layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <xcb/xcb.h>

#include "platform/gfx/bitmap.h"

namespace platform::x11 {

struct PixelFormat {
    std::uint8_t depth = 24;
    int bitsPerPixel = 32;
    int scanlinePad = 32;
    std::uint32_t redMask = 0xFF0000;
    std::uint32_t greenMask = 0x00FF00;
    std::uint32_t blueMask = 0x0000FF;
    bool lsbFirst = true; // the server's image byte order
};

// The format of images for `screen`'s root visual; null when that visual is
// not TrueColor (DirectColor included), or its pixmap format has a bit size
// we do not write (only 8, 16, 24 and 32 bits per pixel are supported).
std::optional<PixelFormat> DescribeRootFormat(const xcb_setup_t* setup, const xcb_screen_t* screen);

// True when the server's layout is the Bitmap's own: 32-bit words with the
// 0x00RRGGBB masks in this machine's byte order, so rows go out unconverted.
bool MatchesBitmapLayout(const PixelFormat& format);

std::size_t BytesPerPixel(const PixelFormat& format);
// Bytes in one row of `width` pixels, padded as the server requires.
std::size_t RowBytes(const PixelFormat& format, int width);

// Writes `count` pixels in the server's layout to `out`, which holds
// count * BytesPerPixel(format) bytes.
void EncodeRow(const Pixel* pixels, int count, const PixelFormat& format, std::uint8_t* out);

} // namespace platform::x11
