#include "platform/core/window_messages.h"

#include <chrono>

#include "platform/core/desktop.h"

namespace platform {

LRESULT Send(Window& window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WNDPROC proc = window.proc();
    return proc != nullptr ? proc(window.handle(), message, wParam, lParam) : 0;
}

LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = Desktop::windowOf(handle);
    return window != nullptr ? Send(*window, message, wParam, lParam) : 0;
}

DWORD TickCountAt(Instant at)
{
    return static_cast<DWORD>(std::chrono::duration_cast<std::chrono::milliseconds>(at).count());
}

MSG MakeMessage(const Desktop& desktop, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return MakeMessage(desktop, window, message, wParam, lParam, desktop.now());
}

MSG MakeMessage(const Desktop& desktop, HWND window, UINT message, WPARAM wParam, LPARAM lParam, Instant now)
{
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = TickCountAt(now);
    msg.pt = desktop.pointerPosition();
    return msg;
}

bool Post(Desktop& desktop, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window != nullptr && desktop.find(window) == nullptr)
        return false;
    desktop.queue().post(MakeMessage(desktop, window, message, wParam, lParam));
    return true;
}

} // namespace platform
