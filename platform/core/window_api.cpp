#include "platform/api/window_api.h"

#include <algorithm>
#include <cstring>

#include "platform/core/desktop.h"
#include "platform/gfx/icons.h"
#include "platform/api/message_api.h"
#include "platform/core/frame_layout.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_styles.h"

using platform::Desktop;
using platform::Window;

namespace {

// Where CW_USEDEFAULT puts a window and how large it makes it.
constexpr int kDefaultX = 40;
constexpr int kDefaultY = 40;
constexpr int kDefaultWidth = 320;
constexpr int kDefaultHeight = 240;

} // namespace

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    if (!Desktop::exists())
        return nullptr;
    Desktop& desktop = Desktop::get();
    const platform::WindowClass* windowClass = desktop.classes().find(className);
    if (windowClass == nullptr) {
        desktop.setLastError(std::string("no window class \"") + (className ? className : "") + "\"");
        return nullptr;
    }
    // Only top-level windows exist here; the owner of a popup keeps it above.
    if (style & WS_CHILD) {
        desktop.setLastError("child windows are not supported");
        return nullptr;
    }

    if (x == CW_USEDEFAULT) {
        x = kDefaultX;
        y = kDefaultY;
    }
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    const RECT placed = platform::SaneRect(x, y, width, height);
    x = placed.left;
    y = placed.top;
    width = platform::Width(placed);
    height = platform::Height(placed);

    auto created = std::make_unique<Window>(*windowClass, windowName ? windowName : "",
                                            style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE), exStyle,
                                            Desktop::windowOf(parent) ? parent : nullptr, placed);

    platform::SurfaceInfo info;
    info.outer = created->rect();
    info.title = created->title();
    info.sizable = (style & WS_THICKFRAME) != 0;
    info.minimumSize = platform::MinimumTrackSize(style, exStyle);
    info.dialog = created->owner() != nullptr && (style & WS_POPUP) && (style & WS_CAPTION);
    info.popup = created->popupSurface();
    if (Window* owner = Desktop::windowOf(created->owner()))
        info.owner = owner->surface();
    if (!info.dialog)
        info.icon = platform::ApplicationNetWmIcon();
    created->setSurface(desktop.backend().createSurface(info));
    if (created->surface() == platform::kNoSurface) {
        desktop.setLastError("the display refused to create the window");
        return nullptr;
    }

    Window& window = desktop.add(std::move(created));
    HWND handle = window.handle();
    window.invalidateAll();

    CREATESTRUCTA cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    if (!SendMessageA(handle, WM_NCCREATE, 0, csParam) || !Desktop::windowOf(handle)) {
        DestroyWindow(handle);
        desktop.setLastError("the window refused WM_NCCREATE");
        return nullptr;
    }
    if (SendMessageA(handle, WM_CREATE, 0, csParam) == -1 || !Desktop::windowOf(handle)) {
        DestroyWindow(handle);
        desktop.setLastError("the window refused WM_CREATE");
        return nullptr;
    }
    if (style & WS_MAXIMIZE)
        ShowWindow(handle, (style & WS_VISIBLE) ? SW_SHOWMAXIMIZED : SW_HIDE);
    else if (style & WS_MINIMIZE)
        ShowWindow(handle, (style & WS_VISIBLE) ? SW_SHOWMINIMIZED : SW_HIDE);
    else if (style & WS_VISIBLE)
        ShowWindow(handle, SW_SHOW);
    return Desktop::windowOf(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr || window->destroying())
        return FALSE;
    Desktop& desktop = Desktop::get();
    window->beginDestroying();

    // Owned windows go first, as they would be useless without their owner.
    for (HWND other : desktop.windows()) {
        Window* owned = desktop.find(other);
        if (owned != nullptr && owned->owner() == handle)
            DestroyWindow(other);
    }

    desktop.hide(*desktop.find(handle));

    SendMessageA(handle, WM_DESTROY, 0, 0);
    desktop.timers().killAll(handle);
    SendMessageA(handle, WM_NCDESTROY, 0, 0);

    window = desktop.find(handle);
    desktop.backend().destroySurface(window->surface());
    desktop.queue().forget(handle);
    desktop.remove(handle);
    return TRUE;
}

BOOL IsWindow(HWND handle) { return Desktop::windowOf(handle) != nullptr; }

BOOL IsWindowVisible(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    return window != nullptr && window->shown();
}

BOOL IsIconic(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    return window != nullptr && window->minimized();
}

BOOL IsZoomed(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    return window != nullptr && window->maximized();
}

BOOL GetWindowRect(HWND handle, RECT* rect)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr || rect == nullptr)
        return FALSE;
    *rect = window->rect();
    return TRUE;
}

BOOL GetClientRect(HWND handle, RECT* rect)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr || rect == nullptr)
        return FALSE;
    *rect = window->clientBounds();
    return TRUE;
}

BOOL ScreenToClient(HWND handle, POINT* point)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr || point == nullptr)
        return FALSE;
    const RECT client = window->clientRectInWindow();
    point->x = platform::SaturatingAdd(point->x, -static_cast<long long>(window->rect().left + client.left));
    point->y = platform::SaturatingAdd(point->y, -static_cast<long long>(window->rect().top + client.top));
    return TRUE;
}

BOOL SetWindowTextA(HWND handle, LPCSTR text)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return FALSE;
    window->setTitle(text ? text : "");
    Desktop::get().backend().setTitle(window->surface(), window->title());
    Desktop::get().windowChanged(window->handle());
    return TRUE;
}

int GetWindowTextA(HWND handle, LPSTR buffer, int size)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr || buffer == nullptr || size <= 0)
        return 0;
    std::size_t n = std::min(window->title().size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, window->title().data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

int GetWindowTextLengthA(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    return window ? static_cast<int>(window->title().size()) : 0;
}

LONG_PTR GetWindowLongPtrA(HWND handle, int index)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return 0;
    switch (index) {
    case GWL_STYLE: {
        DWORD style = window->style();
        if (window->shown())
            style |= WS_VISIBLE;
        if (window->minimized())
            style |= WS_MINIMIZE;
        if (window->maximized())
            style |= WS_MAXIMIZE;
        if (!window->enabled())
            style |= WS_DISABLED;
        return static_cast<LONG_PTR>(style);
    }
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(window->exStyle());
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->proc());
    case GWLP_USERDATA:
        return window->userData();
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return 0;
    LONG_PTR previous = GetWindowLongPtrA(handle, index);
    switch (index) {
    case GWL_STYLE:
        window->setStyle(static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED));
        break;
    case GWL_EXSTYLE:
        window->setExStyle(static_cast<DWORD>(value));
        break;
    case GWLP_WNDPROC:
        if (value != 0)
            window->setProc(reinterpret_cast<WNDPROC>(value));
        break;
    case GWLP_USERDATA:
        window->setUserData(value);
        break;
    default:
        return 0;
    }
    return previous;
}

BOOL EnableWindow(HWND handle, BOOL enable)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return FALSE;
    BOOL wasDisabled = !window->enabled();
    window->setEnabled(enable != FALSE);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    return window != nullptr && window->enabled();
}

HWND GetActiveWindow() { return Desktop::exists() ? Desktop::get().activeWindow() : nullptr; }

HWND SetActiveWindow(HWND handle)
{
    HWND previous = GetActiveWindow();
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr || !window->shown())
        return nullptr;
    Desktop::get().activate(handle);
    return previous;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : 0;
}
