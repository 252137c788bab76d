// Brushes: a system colour named as COLOR_ index + 1, as a class background
// gives one, and the solid brushes a program makes with CreateSolidBrush
// until it deletes them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "platform/api/types.h"
#include "platform/gfx/bitmap.h"

namespace platform {

class BrushTable {
public:
    HBRUSH createSolid(COLORREF color);
    bool remove(HBRUSH brush);
    // The colour a brush paints with; none for a handle that is not a brush.
    std::optional<Pixel> pixelOf(HBRUSH brush) const;

private:
    std::map<std::uintptr_t, COLORREF> solid_;
    std::uintptr_t next_ = 0x300001;
};

} // namespace platform
