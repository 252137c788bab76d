// The stock icons: the default application icon and the stop sign of error
// message boxes. The pixel art is this project's own.
#pragma once

#include <cstdint>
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
// IDI_HAND / MB_ICONSTOP: a red disc with a white cross. Only the large size
// exists; message boxes are its one user.
const Icon& StopIcon();

// Draws the opaque pixels of `icon` with its top-left at (x, y).
void DrawIcon(Bitmap& target, int x, int y, const Icon& icon, const RECT& clip);

// `icon` in the layout of the _NET_WM_ICON property: width, height, then
// one 0xAARRGGBB value a pixel, row by row; transparent pixels are 0.
std::vector<std::uint32_t> NetWmIconData(const Icon& icon);
// The application icon for _NET_WM_ICON: the 32 x 32 image followed by the
// 16 x 16 one, so the window manager can pick the size it shows.
std::vector<std::uint32_t> ApplicationNetWmIcon();

} // namespace platform
