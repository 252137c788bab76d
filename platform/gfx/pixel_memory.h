// Where the bitmaps as large as a window get their pixels: the surface a
// window is drawn in, its copy at the desktop's scale. Under a memory limit
// the heap refuses a huge one (a window maximised on a 4K screen), and a
// refusal must become something the caller can act on (keep what it has,
// say so once, try again at the next size), never an exception that ends
// the process. A test sets a largest size to take that path on purpose.
#pragma once

#include <cstddef>
#include <optional>

#include "platform/gfx/bitmap.h"

namespace platform {

class PixelMemory {
public:
    // A bitmap of `width` x `height` in `fill`, or none when its memory
    // cannot be had.
    std::optional<Bitmap> make(int width, int height, Pixel fill = 0) const;
    // Resizes `bitmap` as Bitmap::resize does; false, with the bitmap as it
    // was, when the memory for the new size cannot be had.
    bool resize(Bitmap& bitmap, int width, int height, Pixel fill = 0) const;

    // The most pixels one bitmap may have; none for as many as the heap gives.
    void setLargest(std::optional<std::size_t> pixels) { largest_ = pixels; }
    std::optional<std::size_t> largest() const { return largest_; }

private:
    std::optional<std::size_t> largest_;
};

} // namespace platform
