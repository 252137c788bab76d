#include "platform/core/window_monitor.h"

namespace platform {

Monitor MonitorOf(const Backend& backend, const RECT& rect)
{
    const MonitorList monitors = backend.monitors();
    if (const Monitor* monitor = MonitorForRect(monitors, rect))
        return *monitor;
    // A backend always has a monitor; this is the screen if it had none.
    return Monitor{backend.screenRect(), backend.workArea(), true};
}

Monitor MonitorOfWindow(const Backend& backend, const Window& window)
{
    return MonitorOf(backend, window.minimized() ? window.normalRect() : window.rect());
}

} // namespace platform
