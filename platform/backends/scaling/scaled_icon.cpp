#include "platform/backends/scaling/scaled_icon.h"

#include <algorithm>

namespace platform::scaling {

std::vector<std::uint32_t> ScaleIcon(std::span<const std::uint32_t> icon, int factor)
{
    if (factor <= 1)
        return {icon.begin(), icon.end()};
    std::vector<std::uint32_t> scaled;
    std::size_t at = 0;
    while (icon.size() - at >= 2) {
        const std::uint32_t width = icon[at];
        const std::uint32_t height = icon[at + 1];
        if (width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide ||
            icon.size() - at - 2 < std::size_t{width} * height)
            break;
        const std::uint32_t* pixels = icon.data() + at + 2;
        const int by = std::max(1, std::min<int>(factor, kMaxIconSide / static_cast<int>(std::max(width, height))));
        const std::uint32_t outWidth = width * by;
        const std::uint32_t outHeight = height * by;
        scaled.push_back(outWidth);
        scaled.push_back(outHeight);
        for (std::uint32_t y = 0; y < outHeight; ++y)
            for (std::uint32_t x = 0; x < outWidth; ++x)
                scaled.push_back(pixels[(y / by) * width + x / by]);
        at += 2 + std::size_t{width} * height;
    }
    return scaled;
}

} // namespace platform::scaling
