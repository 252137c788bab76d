// The update region: one rectangle per window that grows until WM_PAINT
// validates it. BeginPaint paints the frame and erases the background first,
// as far as the window still owes them.
#include "platform/api/paint_api.h"

#include "platform/core/desktop.h"
#include "platform/core/device_context.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/core/window_messages.h"

using platform::Desktop;
using platform::Window;

BOOL InvalidateRect(HWND handle, const RECT* rect, BOOL erase)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return FALSE;
    window->invalidate(rect ? *rect : window->clientBounds(), erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND handle, const RECT* rect)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return FALSE;
    // One rectangle cannot have a hole: validating part of it keeps it all.
    window->validate(rect);
    return TRUE;
}

BOOL UpdateWindow(HWND handle)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr)
        return FALSE;
    if (Desktop::get().showsPixelsOf(*window) &&
        (!platform::IsEmpty(window->updateRect()) || window->eraseNeeded()))
        platform::Send(*window, WM_PAINT, 0, 0);
    return TRUE;
}

HDC BeginPaint(HWND handle, PAINTSTRUCT* paint)
{
    Window* window = Desktop::windowOf(handle);
    if (window == nullptr || paint == nullptr)
        return nullptr;
    if (window->takeFrame()) {
        platform::Send(*window, WM_NCPAINT, 1, 0);
        if ((window = Desktop::windowOf(handle)) == nullptr)
            return nullptr;
    }
    const RECT area = window->takeUpdate();
    HDC dc = Desktop::get().deviceContexts().open(handle, platform::DCKind::Paint, area);
    *paint = PAINTSTRUCT{};
    paint->hdc = dc;
    paint->rcPaint = area;
    if (window->takeErase())
        paint->fErase = platform::Send(*window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    if (paint == nullptr || !Desktop::exists())
        return FALSE;
    return Desktop::get().deviceContexts().close(paint->hdc);
}
