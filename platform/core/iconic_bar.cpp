#include "platform/core/iconic_bar.h"

#include <algorithm>

#include "platform/api/rect.h"
#include "platform/api/system_metrics.h"
#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"
#include "platform/core/system_metrics_table.h"
#include "platform/core/window_monitor.h"

namespace platform {

RECT IconicBarRect(Desktop& desktop, const Window& window)
{
    // On the window's own monitor, where it is restored to.
    const RECT area = MonitorOf(desktop.backend(), window.normalRect()).workArea;
    const LONG width = SystemMetric(SM_CXMINIMIZED);
    const LONG height = SystemMetric(SM_CYMINIMIZED);
    const LONG stepX = SystemMetric(SM_CXMINSPACING);
    const LONG stepY = SystemMetric(SM_CYMINSPACING);
    const LONG perRow = std::max<LONG>(1, Width(area) / stepX);
    const auto taken = [&](const RECT& place) {
        return desktop.firstWindow([&](const Window& other) {
                   return &other != &window && other.minimized() && other.shown() && other.rect() == place;
               }) != nullptr;
    };
    // One more place than there are windows is always free.
    const std::size_t places = desktop.windows().size() + 1;
    RECT place{};
    for (std::size_t i = 0; i < places; ++i) {
        const LONG column = static_cast<LONG>(i) % perRow;
        const LONG row = static_cast<LONG>(i) / perRow;
        place.left = area.left + column * stepX;
        place.top = area.bottom - height - row * stepY;
        place.right = place.left + width;
        place.bottom = place.top + height;
        if (!taken(place))
            break;
    }
    return place;
}

} // namespace platform
