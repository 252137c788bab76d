#include "platform/core/display_change.h"

#include <optional>
#include <vector>

#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/core/desktop.h"
#include "platform/core/iconic_bar.h"
#include "platform/core/window_geometry.h"
#include "platform/core/window_messages.h"
#include "platform/core/window_monitor.h"

namespace platform {
namespace {

// The monitors' rectangles when the desktop last heard of a change, so
// that one of work areas alone (a panel came or went) is no display change
// for the programs; unknown before the first.
struct SeenMonitors {
    std::optional<std::vector<RECT>> rects;
};

std::vector<RECT> RectsOf(const MonitorList& monitors)
{
    std::vector<RECT> rects;
    for (const Monitor& monitor : monitors)
        rects.push_back(monitor.rect);
    return rects;
}

bool OnAnyMonitor(const MonitorList& monitors, const RECT& rect)
{
    for (const Monitor& monitor : monitors)
        if (!IsEmpty(Intersect(monitor.rect, rect)))
            return true;
    return false;
}

// Where the window belongs now, or its rectangle as it is.
RECT Refitted(Desktop& desktop, const MonitorList& monitors, const Window& window)
{
    const Backend& backend = desktop.backend();
    if (window.maximized())
        return MonitorOf(backend, window.rect()).workArea;
    if (window.minimized())
        return backend.iconifiesSurfaces() ? window.rect() : IconicBarRect(desktop, window);
    if (OnAnyMonitor(monitors, window.rect()))
        return window.rect();
    return MovedInside(window.rect(), MonitorOf(backend, window.rect()).workArea);
}

} // namespace

void FollowDisplayChange(Desktop& desktop, POINT originShift)
{
    Backend& backend = desktop.backend();
    const MonitorList monitors = backend.monitors();
    const std::vector<HWND> windows = desktop.windows();
    if (originShift != POINT{})
        for (HWND handle : windows)
            if (Window* window = desktop.find(handle);
                window != nullptr && window->surface() != kNoSurface && window->placement() != Placement::Normal)
                window->setNormalRect(Offset(window->normalRect(), originShift.x, originShift.y));
    if (!backend.windowManagerPlacesWindows()) {
        for (HWND handle : windows) {
            Window* window = desktop.find(handle);
            if (window == nullptr || window->destroying() || window->surface() == kNoSurface)
                continue;
            // A restore must not put it where no monitor is.
            if (window->placement() != Placement::Normal && !OnAnyMonitor(monitors, window->normalRect()))
                window->setNormalRect(
                    MovedInside(window->normalRect(), MonitorOf(backend, window->normalRect()).workArea));
            if (!window->shown())
                continue;
            const RECT target = Refitted(desktop, monitors, *window);
            MoveWindowInternal(*window, target, Origin::Program);
        }
    }
    std::optional<std::vector<RECT>>& seen = desktop.part<SeenMonitors>().rects;
    std::vector<RECT> rects = RectsOf(monitors);
    if (seen == rects)
        return;
    seen = std::move(rects);
    const RECT primary = backend.screenRect();
    for (HWND handle : windows) {
        const Window* window = desktop.find(handle);
        if (window != nullptr && !window->destroying() && window->surface() != kNoSurface)
            Send(handle, WM_DISPLAYCHANGE, 32, MAKELPARAM(Width(primary), Height(primary)));
    }
}

} // namespace platform
