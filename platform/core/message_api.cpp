// The message loop's calls: thin over the desktop's queue and retrieval.
#include "platform/api/message_api.h"

#include "platform/api/messages.h"
#include "platform/core/desktop.h"
#include "platform/core/message_retrieval.h"
#include "platform/core/window_messages.h"

using platform::Desktop;

BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last)
{
    if (msg == nullptr || !Desktop::exists())
        return -1;
    Desktop& desktop = Desktop::get();
    if (window != nullptr && desktop.find(window) == nullptr)
        return -1;
    const platform::MessageFilter filter{window, first, last};
    for (;;) {
        if (std::optional<MSG> found = platform::RetrieveMessage(desktop, filter, true)) {
            *msg = *found;
            desktop.setLastMessagePosition(msg->pt);
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        // Nothing is due: the tick is over.
        desktop.idle();
    }
}

// Looks at the queue and returns at once: it neither presents nor sleeps,
// which is the idle step of GetMessage alone.
BOOL PeekMessageA(MSG* msg, HWND window, UINT first, UINT last, UINT remove)
{
    if (msg == nullptr || !Desktop::exists())
        return FALSE;
    Desktop& desktop = Desktop::get();
    std::optional<MSG> found =
        platform::RetrieveMessage(desktop, platform::MessageFilter{window, first, last}, (remove & PM_REMOVE) != 0);
    if (!found)
        return FALSE;
    *msg = *found;
    desktop.setLastMessagePosition(msg->pt);
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Desktop::exists() && platform::Post(Desktop::get(), window, message, wParam, lParam);
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return platform::Send(window, message, wParam, lParam);
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr || !Desktop::exists())
        return 0;
    return platform::DispatchInternal(Desktop::get(), *msg);
}

void PostQuitMessage(int exitCode)
{
    if (Desktop::exists())
        Desktop::get().queue().postQuit(exitCode);
}

DWORD GetMessagePos()
{
    const POINT p = Desktop::exists() ? Desktop::get().lastMessagePosition() : POINT{};
    return static_cast<DWORD>(MAKELPARAM(p.x, p.y));
}
