#include "platform/gfx/pixel_memory.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

namespace platform {

std::optional<Bitmap> PixelMemory::make(int width, int height, Pixel fill) const
{
    const std::size_t count =
        static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    try {
        // Over the set limit, the refusal takes the same path as the heap's.
        if (largest_ && count > *largest_)
            throw std::bad_alloc();
        return Bitmap(width, height, fill);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        // More pixels than a vector can hold at all.
        return std::nullopt;
    }
}

bool PixelMemory::resize(Bitmap& bitmap, int width, int height, Pixel fill) const
{
    std::optional<Bitmap> next = make(width, height, fill);
    if (!next)
        return false;
    next->copyFrom(bitmap, bitmap.bounds(), 0, 0);
    bitmap = std::move(*next);
    return true;
}

} // namespace platform
