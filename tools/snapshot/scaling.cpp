#include "tools/snapshot/scaling.h"

#include <stdexcept>

#include "platform/gfx/block_scaling.h"

namespace snapshot {

namespace {

void CheckFactor(int factor)
{
    if (factor < 1)
        throw std::invalid_argument("the scale factor must be at least 1");
}

} // namespace

platform::Bitmap ScaleNearest(const platform::Bitmap& image, int factor)
{
    CheckFactor(factor);
    return platform::ScaledBlocks(image, factor);
}

platform::MonoImage ScaleNearest(const platform::MonoImage& image, int factor)
{
    CheckFactor(factor);
    platform::MonoImage scaled(image.width() * factor, image.height() * factor);
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            scaled.set(x, y, image.at(x / factor, y / factor));
    return scaled;
}

} // namespace snapshot
