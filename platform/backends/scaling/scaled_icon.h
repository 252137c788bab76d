// A window icon in _NET_WM_ICON's layout (width, height, then the pixels,
// for each size) enlarged for a scaled desktop.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace platform::scaling {

// Icons grow no larger than this: a taskbar shows nothing bigger, and a
// larger property could pass what a server takes in one request.
constexpr int kMaxIconSide = 128;

// Each size of `icon` enlarged by `factor` with nearest neighbour, or by the
// largest factor that keeps it within kMaxIconSide. A truncated or
// malformed size ends the list there.
std::vector<std::uint32_t> ScaleIcon(std::span<const std::uint32_t> icon, int factor);

} // namespace platform::scaling
