// SetTimer and KillTimer: thin over the desktop's timer table.
#include "platform/api/message_api.h"

#include <chrono>

#include "platform/core/desktop.h"

using platform::Desktop;

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (!Desktop::exists())
        return 0;
    Desktop& desktop = Desktop::get();
    if (window != nullptr && desktop.find(window) == nullptr)
        return 0;
    platform::TimerTable& timers = desktop.timers();
    // A thread timer with a new id gets a fresh one, as Win32 hands out; so
    // does id 0 on a window, since 0 is the failure return and the caller
    // needs the id back to kill it.
    if (id == 0 || (window == nullptr && !timers.contains(nullptr, id)))
        id = timers.unusedId(window);
    timers.set(window, id, std::chrono::milliseconds(elapse), proc, desktop.now());
    return id;
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    if (!Desktop::exists())
        return FALSE;
    return Desktop::get().timers().kill(window, id);
}
