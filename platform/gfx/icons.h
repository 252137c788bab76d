// The stock icons: the default application icon and the stop sign of error
// message boxes. The pixel art is this project's own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/draw.h"
#include "platform/api/types.h"

namespace platform {

// A colour image and the mask of its opaque pixels (on = drawn).
struct Icon {
    Bitmap color;
    MonoImage mask;

    int width() const { return color.width(); }
    int height() const { return color.height(); }
};

enum class IconSize {
    Large,  // 32 x 32, SM_CXICON: message boxes, the window manager's icon
    Small,  // 16 x 16, SM_CXSMICON: the caption's system-menu icon
};

// IDI_APPLICATION: a little white window with a blue title bar.
const Icon& ApplicationIcon(IconSize size = IconSize::Large);
// The application icon at any square size from 1 to 1024 pixels, drawn from
// the art above by nearest neighbour: from the largest art not larger than
// `pixels`, or the small one below that. 16 and 32 are the art unchanged.
// Throws std::invalid_argument for other sizes.
Icon ApplicationIconAt(int pixels);
// IDI_HAND / MB_ICONSTOP: a red disc with a white cross. Only the large size
// exists; message boxes are its one user.
const Icon& StopIcon();

// The stock icon a handle from LoadIconA names (IDI_APPLICATION, IDI_HAND)
// in `size`; null for any other handle and for a size the icon lacks.
const Icon* StockIcon(HICON handle, IconSize size);

// Draws the opaque pixels of `icon` with its top-left at (x, y).
void DrawIcon(Bitmap& target, int x, int y, const Icon& icon, const RECT& clip);

// `icon` in the layout of the _NET_WM_ICON property: width, height, then
// one 0xAARRGGBB value a pixel, row by row; transparent pixels are 0.
std::vector<std::uint32_t> NetWmIconData(const Icon& icon);
// The application icon for _NET_WM_ICON at 16, 32, 48 and 64 pixels, in
// that order, so the window manager and the taskbar each pick the size they
// show rather than scale one. Constant data, made when the program is built.
std::span<const std::uint32_t> ApplicationNetWmIcon();

} // namespace platform
