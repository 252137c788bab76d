/*
 * Finds how the server lays out images for the root visual and turns rows of 0x00RRGGBB pixels
 * into that layout. DescribeRootFormat reads the connection's setup data once into a PixelFormat,
 * and the other functions work from that value alone, keeping no state. RowBytes gives the padded
 * stride, while EncodeRow writes pixels without padding, so a caller placing several rows advances
 * by the stride itself.
 */
#include "platform/backends/x11/x11_pixel_format.h"

#include <bit>
#include <cstring>

namespace platform::x11 {

namespace {

// Scales an 8-bit channel to the width of `mask` and moves it into place.
std::uint32_t PlaceChannel(std::uint32_t value, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    // Offset and width are read off the mask, which presumes its set bits are contiguous.
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // 64-bit arithmetic keeps the shift and the product below from overflowing even for a wide
    // mask.
    const std::uint64_t maximum = (std::uint64_t{1} << bits) - 1;
    // Adding 127 rounds to nearest: 128 under mask 0xF800 gives (128 * 31 + 127) / 255 = 16,
    // placed as 0x8000.
    const std::uint64_t scaled = (value * maximum + 127) / 255;
    return static_cast<std::uint32_t>(scaled << shift) & mask;
}

bool HostIsLittleEndian() { return std::endian::native == std::endian::little; }

} // namespace

std::optional<PixelFormat> DescribeRootFormat(const xcb_setup_t* setup, const xcb_screen_t* screen)
{
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem && !visual;
         xcb_depth_next(&depths)) {
        if (depths.data->depth != screen->root_depth)
            continue;
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals)) {
            if (visuals.data->visual_id == screen->root_visual) {
                visual = visuals.data;
                break;
            }
        }
    }
    // DirectColor has the same masks, but its pixel values go through a
    // colormap that is not the identity: written as TrueColor they would
    // show in the wrong colours.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return std::nullopt;

    // The first format of the root's depth decides; an unsupported pixel size there ends the
    // search.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth != screen->root_depth)
            continue;
        const int bpp = formats.data->bits_per_pixel;
        if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return std::nullopt;
        PixelFormat format;
        format.depth = screen->root_depth;
        format.bitsPerPixel = bpp;
        format.scanlinePad = formats.data->scanline_pad;
        format.redMask = visual->red_mask;
        format.greenMask = visual->green_mask;
        format.blueMask = visual->blue_mask;
        format.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        return format;
    }
    return std::nullopt;
}

bool MatchesBitmapLayout(const PixelFormat& format)
{
    // Depth and scanline pad are not compared: whole 32-bit pixels already end on an 8, 16 or
    // 32-bit boundary.
    return format.bitsPerPixel == 32 && format.redMask == 0xFF0000 && format.greenMask == 0x00FF00 &&
           format.blueMask == 0x0000FF && format.lsbFirst == HostIsLittleEndian();
}

std::size_t BytesPerPixel(const PixelFormat& format) { return static_cast<std::size_t>(format.bitsPerPixel) / 8; }

std::size_t RowBytes(const PixelFormat& format, int width)
{
    const std::size_t padBits = format.scanlinePad > 0 ? static_cast<std::size_t>(format.scanlinePad) : 8;
    const std::size_t bits = static_cast<std::size_t>(width < 0 ? 0 : width) * format.bitsPerPixel;
    // Rounds up to whole pad units: 5 pixels of 24 bits with a 32-bit pad are 120 bits, padded to
    // 128, so 16 bytes.
    return (bits + padBits - 1) / padBits * padBits / 8;
}

void EncodeRow(const Pixel* pixels, int count, const PixelFormat& format, std::uint8_t* out)
{
    if (MatchesBitmapLayout(format)) {
        std::memcpy(out, pixels, static_cast<std::size_t>(count) * sizeof(Pixel));
        return;
    }
    const std::size_t bytes = BytesPerPixel(format);
    for (int i = 0; i < count; ++i) {
        const Pixel p = pixels[i];
        const std::uint32_t value = PlaceChannel((p >> 16) & 0xFF, format.redMask) |
                                    PlaceChannel((p >> 8) & 0xFF, format.greenMask) |
                                    PlaceChannel(p & 0xFF, format.blueMask);
        for (std::size_t b = 0; b < bytes; ++b) {
            // Shifting the value makes the output independent of this machine's byte order: 0x8000
            // in two bytes goes out as 00 80 when lsbFirst, else 80 00.
            const std::size_t shift = format.lsbFirst ? b * 8 : (bytes - 1 - b) * 8;
            *out++ = static_cast<std::uint8_t>(value >> shift);
        }
    }
}

} // namespace platform::x11
