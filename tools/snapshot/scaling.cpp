#include "tools/snapshot/scaling.h"

#include <stdexcept>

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
    platform::Bitmap scaled(image.width() * factor, image.height() * factor);
    for (int y = 0; y < scaled.height(); ++y) {
        const platform::Pixel* source = image.row(y / factor);
        platform::Pixel* target = scaled.row(y);
        for (int x = 0; x < scaled.width(); ++x)
            target[x] = source[x / factor];
    }
    return scaled;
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
