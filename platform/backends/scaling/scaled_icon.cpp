#include "platform/backends/scaling/scaled_icon.h"

#include <algorithm>

#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/gfx/area_filter.h"

namespace platform::scaling {

namespace {

void AppendBlocks(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height, int by,
                  std::vector<std::uint32_t>& out)
{
    out.push_back(width * by);
    out.push_back(height * by);
    for (std::uint32_t y = 0; y < height * by; ++y)
        for (std::uint32_t x = 0; x < width * by; ++x)
            out.push_back(pixels[(y / by) * width + x / by]);
}

void AppendByArea(const std::uint32_t* pixels, std::uint32_t width, std::uint32_t height, ScaleFactor scale,
                  SIZE size, std::vector<std::uint32_t>& out)
{
    Bitmap image(static_cast<int>(width), static_cast<int>(height));
    for (std::uint32_t y = 0; y < height; ++y)
        std::copy_n(pixels + std::size_t{y} * width, width, image.row(static_cast<int>(y)));
    const Bitmap scaled = AreaFiltered(image, AreaRatio{ScaleFactor::kSteps, scale.quarters()}, size);
    out.push_back(static_cast<std::uint32_t>(size.cx));
    out.push_back(static_cast<std::uint32_t>(size.cy));
    out.insert(out.end(), scaled.data(), scaled.data() + static_cast<std::size_t>(size.cx) * size.cy);
}

} // namespace

std::vector<std::uint32_t> ScaleIcon(std::span<const std::uint32_t> icon, ScaleFactor scale)
{
    if (scale == ScaleFactor(1))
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
        // Sized as a window's edges are.
        const SIZE size = ToPhysical(SIZE{static_cast<LONG>(width), static_cast<LONG>(height)}, scale);
        if (!scale.isWhole() && size.cx <= kMaxIconSide && size.cy <= kMaxIconSide) {
            AppendByArea(pixels, width, height, scale, size, scaled);
        } else {
            const int whole = scale.quarters() / ScaleFactor::kSteps;
            AppendBlocks(pixels, width, height,
                         std::max(1, std::min<int>(whole, kMaxIconSide / static_cast<int>(std::max(width, height)))),
                         scaled);
        }
        at += 2 + std::size_t{width} * height;
    }
    return scaled;
}

} // namespace platform::scaling
