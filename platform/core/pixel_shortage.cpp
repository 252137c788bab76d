#include "platform/core/pixel_shortage.h"

#include "platform/api/process_api.h"
#include "platform/api/rect.h"

namespace platform {

std::string NotEnoughMemoryFor(const RECT& outer)
{
    return "not enough memory for a " + std::to_string(Width(outer)) + " \u00d7 " + std::to_string(Height(outer)) +
           " window";
}

void ReportPixelShortage(const Window& window, bool lackedBefore)
{
    if (window.lacksPixels() && !lackedBefore)
        ReportError(NotEnoughMemoryFor(window.rect()));
}

} // namespace platform
