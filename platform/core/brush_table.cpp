#include "platform/core/brush_table.h"

#include "platform/api/window_styles.h"
#include "platform/core/desktop_colors.h"

namespace platform {
HBRUSH BrushTable::createSolid(COLORREF color)
{
    const std::uintptr_t handle = next_++;
    solid_[handle] = color;
    return reinterpret_cast<HBRUSH>(handle);
}

bool BrushTable::remove(HBRUSH brush) { return solid_.erase(reinterpret_cast<std::uintptr_t>(brush)) == 1; }

std::optional<Pixel> BrushTable::pixelOf(HBRUSH brush) const
{
    // A class background may also name a colour as COLOR_ index + 1.
    const auto value = reinterpret_cast<std::uintptr_t>(brush);
    if (value >= 1 && value <= static_cast<std::uintptr_t>(COLOR_COUNT))
        return SysPixel(static_cast<int>(value) - 1);
    auto it = solid_.find(value);
    if (it != solid_.end())
        return PixelFromColorref(it->second);
    return std::nullopt;
}

} // namespace platform
