#include "platform/api/window_api.h"

#include <algorithm>
#include <cstring>

#include "platform/api/rect.h"
#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"
#include "platform/core/show_window.h"
#include "platform/core/window_lifetime.h"

using platform::Desktop;
using platform::Window;

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    if (!Desktop::exists())
        return nullptr;
    CREATESTRUCTA request;
    request.lpCreateParams = param;
    request.hInstance = instance;
    request.hMenu = menu;
    request.hwndParent = parent;
    request.cx = width;
    request.cy = height;
    request.x = x;
    request.y = y;
    request.style = static_cast<LONG>(style);
    request.lpszName = windowName;
    request.lpszClass = className;
    request.dwExStyle = exStyle;
    return platform::CreateWindowInternal(Desktop::get(), request);
}

BOOL DestroyWindow(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    return window != nullptr && platform::DestroyWindowInternal(*window);
}

BOOL ShowWindow(HWND handle, int command)
{
    Window* window = Desktop::windowOf(handle);
    return window != nullptr && platform::ShowWindowInternal(*window, command);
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
    *point = window->screenToClient(*point);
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

namespace {

LONG_PTR WindowLong(const Window& w, int index)
{
    const Window* window = &w;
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

} // namespace

LONG_PTR GetWindowLongPtrA(HWND handle, int index)
{
    Window* window = Desktop::windowOf(handle);
    return window != nullptr ? WindowLong(*window, index) : 0;
}

LONG_PTR SetWindowLongPtrA(HWND handle, int index, LONG_PTR value)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return 0;
    LONG_PTR previous = WindowLong(*window, index);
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
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr || !window->shown())
        return nullptr;
    HWND previous = Desktop::get().activeWindow();
    Desktop::get().activate(handle);
    return previous;
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : 0;
}
