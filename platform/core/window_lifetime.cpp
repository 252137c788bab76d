#include "platform/core/window_lifetime.h"

#include <memory>
#include <new>
#include <string>

#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"
#include "platform/core/frame_layout.h"
#include "platform/core/pixel_shortage.h"
#include "platform/core/show_window.h"
#include "platform/core/window_messages.h"
#include "platform/gfx/icons.h"

namespace platform {
namespace {

// Where CW_USEDEFAULT puts a window and how large it makes it.
constexpr int kDefaultX = 40;
constexpr int kDefaultY = 40;
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

// Ends a creation the window refused: it goes as any window goes.
HWND Refused(Desktop& desktop, HWND handle, const char* why)
{
    if (Window* window = desktop.find(handle))
        DestroyWindowInternal(*window);
    desktop.setLastError(why);
    return nullptr;
}

} // namespace

HWND CreateWindowInternal(Desktop& desktop, const CREATESTRUCTA& request)
{
    const DWORD style = static_cast<DWORD>(request.style);
    const WindowClass* windowClass = desktop.classes().find(request.lpszClass);
    if (windowClass == nullptr) {
        desktop.setLastError(std::string("no window class \"") + (request.lpszClass ? request.lpszClass : "") +
                             "\"");
        return nullptr;
    }
    // Only top-level windows exist here; the owner of a popup keeps it above.
    if (style & WS_CHILD) {
        desktop.setLastError("child windows are not supported");
        return nullptr;
    }

    CREATESTRUCTA cs = request;
    if (cs.x == CW_USEDEFAULT) {
        cs.x = kDefaultX;
        cs.y = kDefaultY;
    }
    if (cs.cx == CW_USEDEFAULT) {
        cs.cx = kDefaultWidth;
        cs.cy = kDefaultHeight;
    }
    const RECT placed = SaneRect(cs.x, cs.y, cs.cx, cs.cy);
    cs.x = placed.left;
    cs.y = placed.top;
    cs.cx = Width(placed);
    cs.cy = Height(placed);

    std::unique_ptr<Window> created;
    try {
        created = std::make_unique<Window>(*windowClass, cs.lpszName ? cs.lpszName : "",
                                           style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE), cs.dwExStyle,
                                           desktop.find(cs.hwndParent) ? cs.hwndParent : nullptr, placed,
                                           &desktop.pixelMemory());
    } catch (const std::bad_alloc&) {
        created.reset();
    }
    // A window that cannot have its pixels from the start is refused, so its
    // creator hears of it at once (a message box then says its text on
    // standard error instead).
    if (created == nullptr || created->lacksPixels()) {
        desktop.setLastError(NotEnoughMemoryFor(placed));
        return nullptr;
    }

    SurfaceInfo info;
    info.outer = created->rect();
    info.title = created->title();
    info.sizable = (style & WS_THICKFRAME) != 0;
    info.minimumSize = MinimumTrackSize(style, cs.dwExStyle);
    info.dialog = created->owner() != nullptr && (style & WS_POPUP) && (style & WS_CAPTION);
    info.popup = created->popupSurface();
    if (Window* owner = desktop.find(created->owner()))
        info.owner = owner->surface();
    if (!info.dialog)
        info.icon = ApplicationNetWmIcon();
    created->setSurface(desktop.backend().createSurface(info));
    if (created->surface() == kNoSurface) {
        desktop.setLastError("the display refused to create the window");
        return nullptr;
    }

    Window& window = desktop.add(std::move(created));
    HWND handle = window.handle();
    window.invalidateAll();

    const LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    if (!Send(window, WM_NCCREATE, 0, csParam) || desktop.find(handle) == nullptr)
        return Refused(desktop, handle, "the window refused WM_NCCREATE");
    if (Send(handle, WM_CREATE, 0, csParam) == -1 || desktop.find(handle) == nullptr)
        return Refused(desktop, handle, "the window refused WM_CREATE");

    int show = -1;
    if (style & WS_MAXIMIZE)
        show = (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_HIDE;
    else if (style & WS_MINIMIZE)
        show = (style & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_HIDE;
    else if (style & WS_VISIBLE)
        show = SW_SHOW;
    if (Window* shown = desktop.find(handle); shown != nullptr && show >= 0)
        ShowWindowInternal(*shown, show);
    return desktop.find(handle) != nullptr ? handle : nullptr;
}

bool DestroyWindowInternal(Window& window)
{
    if (window.destroying())
        return false;
    Desktop& desktop = Desktop::get();
    const HWND handle = window.handle();
    window.beginDestroying();

    // Owned windows go first, as they would be useless without their owner.
    for (HWND other : desktop.windows()) {
        Window* owned = desktop.find(other);
        if (owned != nullptr && owned->owner() == handle)
            DestroyWindowInternal(*owned);
    }

    desktop.hide(*desktop.find(handle));

    Send(handle, WM_DESTROY, 0, 0);
    desktop.timers().killAll(handle);
    Send(handle, WM_NCDESTROY, 0, 0);

    desktop.backend().destroySurface(desktop.find(handle)->surface());
    desktop.queue().forget(handle);
    desktop.remove(handle);
    return true;
}

} // namespace platform
