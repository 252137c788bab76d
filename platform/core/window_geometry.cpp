#include "platform/core/window_geometry.h"

#include "platform/core/desktop.h"
#include "platform/core/iconic_bar.h"
#include "platform/core/pixel_shortage.h"
#include "platform/core/window_messages.h"
#include "platform/core/window_monitor.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_styles.h"

namespace platform {
namespace {

WPARAM SizeKind(const Window& window)
{
    if (window.minimized())
        return SIZE_MINIMIZED;
    return window.maximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

void SendSize(Window& window)
{
    const RECT client = window.clientRectInWindow();
    Send(window, WM_SIZE, SizeKind(window), MAKELPARAM(Width(client), Height(client)));
}

void SendMove(Window& window)
{
    const RECT client = window.clientRectInWindow();
    Send(window, WM_MOVE, 0,
                 MAKELPARAM(window.rect().left + client.left, window.rect().top + client.top));
}

// Where the core itself puts a maximised window: its monitor's work area.
RECT MaximizedRect(const Backend& backend, const Window& window)
{
    return MonitorOf(backend, window.normalRect()).workArea;
}

// Moves `window` to `target` for a change of placement: the whole window
// repaints (the client area comes and goes with minimising, as with a change
// of size), and a window whose size stays still hears WM_SIZE for its new kind.
void MoveForPlacement(Window& window, const RECT& target, Origin origin)
{
    HWND handle = window.handle();
    RepaintWholeWindow(window);
    const bool sized = Width(target) != Width(window.rect()) || Height(target) != Height(window.rect());
    MoveWindowInternal(window, target, origin);
    Window* still = Desktop::get().find(handle);
    if (still != nullptr && !sized)
        SendSize(*still);
}

} // namespace

void RepaintWholeWindow(Window& window)
{
    window.invalidateAll();
    window.addDamage(window.pixels().bounds());
}

void MoveWindowInternal(Window& window, const RECT& requested, Origin origin)
{
    // Whoever asked, program or display, the window stays in range.
    const RECT rect = SaneRect(requested);
    const RECT old = window.rect();
    if (rect == old)
        return;
    const bool moved = rect.left != old.left || rect.top != old.top;
    const bool sized = Width(rect) != Width(old) || Height(rect) != Height(old);

    const bool lacked = window.lacksPixels();
    window.setRect(rect);
    ReportPixelShortage(window, lacked);
    // With CS_HREDRAW | CS_VREDRAW a size change repaints everything.
    if (sized)
        RepaintWholeWindow(window);
    if (origin == Origin::Program && window.surface() != kNoSurface)
        Desktop::get().backend().setGeometry(window.surface(), rect);

    HWND handle = window.handle();
    if (moved)
        SendMove(window);
    if (sized && Desktop::get().find(handle) != nullptr)
        SendSize(*Desktop::get().find(handle));
}

void SetPlacementInternal(Window& window, Placement placement, Origin origin)
{
    if (placement == window.placement())
        return;
    const Placement old = window.placement();
    window.setPlacement(placement);
    HWND handle = window.handle();
    Desktop::get().windowChanged(handle);
    Backend& backend = Desktop::get().backend();
    if (origin == Origin::Program && window.surface() != kNoSurface && window.shown())
        backend.setState(window.surface(), ToSurfaceState(placement), false);

    // A window manager that carries out states also sizes the window for
    // them, and says where it put it; asking for a rectangle on top would
    // be a second request it may read differently (a screen-sized one as
    // full screen). Without one the core places the window, and tells the
    // display whoever changed the state.
    RECT target = window.rect();
    const bool corePlaces = !backend.windowManagerPlacesWindows();
    if (corePlaces && placement == Placement::Normal)
        target = window.normalRect();
    else if (corePlaces && placement == Placement::Maximized)
        target = MaximizedRect(backend, window);
    else if (placement == Placement::Minimized && !backend.iconifiesSurfaces())
        target = IconicBarRect(Desktop::get(), window);
    // Restoring asks for the normal rectangle too, as a manager that had
    // the window maximised from its first map (icewm) knows no other; one
    // that restores by itself finds the request already met, and where a
    // manager puts it instead, it says so.
    const bool askNormal = !corePlaces && origin == Origin::Program && placement == Placement::Normal &&
                           old == Placement::Maximized && window.shown() && window.surface() != kNoSurface;
    if (askNormal)
        target = window.normalRect();

    MoveForPlacement(window, target, corePlaces || askNormal ? Origin::Program : origin);
}

void PlaceWithoutManager(Window& window)
{
    RECT target{};
    switch (window.placement()) {
    case Placement::Minimized:
        target = IconicBarRect(Desktop::get(), window);
        break;
    case Placement::Maximized:
        target = MaximizedRect(Desktop::get().backend(), window);
        break;
    case Placement::Normal:
        return;
    }
    MoveForPlacement(window, target, Origin::Program);
}

} // namespace platform
