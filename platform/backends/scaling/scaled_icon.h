// A window icon in _NET_WM_ICON's layout (width, height, then the pixels,
// for each size) enlarged for a scaled desktop.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/backends/scale_factor.h"

namespace platform::scaling {

// Icons grow no larger than this: a taskbar shows nothing bigger, and a
// larger property could pass what a server takes in one request.
constexpr int kMaxIconSide = 128;

// Each size of `icon` enlarged by `scale`: at a whole scale with nearest
// neighbour, at a fractional one by area (32 pixels at 1.5 become 48). A
// size that would pass kMaxIconSide grows by the largest whole factor that
// keeps it within. A truncated or malformed size ends the list there.
std::vector<std::uint32_t> ScaleIcon(std::span<const std::uint32_t> icon, ScaleFactor scale);

} // namespace platform::scaling
