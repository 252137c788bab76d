#include "tools/snapshot/icon_picture.h"

#include <stdexcept>
#include <string>

#include "platform/gfx/icons.h"

namespace snapshot {

namespace {

// Nearest-neighbour resampling to any square size: each target pixel takes
// the source pixel its centre falls on.
IconPicture Resample(const platform::Icon& icon, int size)
{
    IconPicture picture{platform::Bitmap(size, size), platform::MonoImage(size, size)};
    for (int y = 0; y < size; ++y) {
        const int sy = (2 * y + 1) * icon.height() / (2 * size);
        for (int x = 0; x < size; ++x) {
            const int sx = (2 * x + 1) * icon.width() / (2 * size);
            picture.color.at(x, y) = icon.color.at(sx, sy);
            picture.opaque.set(x, y, icon.mask.at(sx, sy));
        }
    }
    return picture;
}

} // namespace

IconPicture ApplicationIconPicture(int size)
{
    switch (size) {
    case 16:
        return Resample(platform::ApplicationIcon(platform::IconSize::Small), 16);
    case 32:
        return Resample(platform::ApplicationIcon(platform::IconSize::Large), 32);
    case 48:
        return Resample(platform::ApplicationIcon(platform::IconSize::Large), 48);
    default:
        throw std::invalid_argument("no application icon of " + std::to_string(size) +
                                    " pixels; the sizes are 16, 32 and 48");
    }
}

} // namespace snapshot
