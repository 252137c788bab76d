#include "platform/api/message_api.h"

#include "platform/core/desktop.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"

using platform::Desktop;
using platform::MessageFilter;
using platform::Window;

namespace {

bool Paintable(const Window& window)
{
    return Desktop::get().showsPixelsOf(window) && !window.destroying();
}

bool OwesFrameAlone(const Window& window)
{
    return window.frameNeeded() && Paintable(window) && platform::IsEmpty(window.updateRect()) &&
           !window.eraseNeeded();
}

// A frame owed while the client area is clean is painted at once: it needs
// no WM_PAINT, which is for the client area.
void PaintPendingFrames(Desktop& desktop)
{
    // Most looks find none; only then is it worth a list that stays valid
    // while WM_NCPAINT runs.
    if (desktop.firstWindow(OwesFrameAlone) == nullptr)
        return;
    for (HWND handle : desktop.windows()) {
        Window* window = desktop.find(handle);
        if (window != nullptr && OwesFrameAlone(*window)) {
            window->takeFrame();
            SendMessageA(handle, WM_NCPAINT, 1, 0);
        }
    }
}

// The window that is owed a WM_PAINT: shown, not minimised, with an update
// region or a background to erase.
HWND WindowNeedingPaint(Desktop& desktop, HWND filter)
{
    const Window* window = desktop.firstWindow([filter](const Window& candidate) {
        return (filter == nullptr || candidate.handle() == filter) && Paintable(candidate) &&
               (!platform::IsEmpty(candidate.updateRect()) || candidate.eraseNeeded());
    });
    return window != nullptr ? window->handle() : nullptr;
}

MSG Synthesised(Desktop& desktop, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = desktop.tickCount();
    msg.pt = desktop.pointerPosition();
    return msg;
}

// One look at the queue, in retrieval order: posted, quit, input, paint, timer.
std::optional<MSG> Retrieve(Desktop& desktop, const MessageFilter& filter, bool remove)
{
    desktop.pumpBackend();
    if (auto msg = desktop.queue().take(filter, remove))
        return msg;
    PaintPendingFrames(desktop);
    if (filter.matchesNumber(WM_PAINT)) {
        if (HWND window = WindowNeedingPaint(desktop, filter.window))
            return Synthesised(desktop, window, WM_PAINT, 0, 0);
    }
    if (filter.matchesNumber(WM_TIMER)) {
        platform::TimerTable& timers = desktop.timers();
        const platform::Instant now = desktop.now();
        std::optional<platform::TimerEntry> due;
        if (remove) {
            due = timers.takeDue(now, filter.window);
        } else {
            // Looking without removing must not reload the timer.
            platform::TimerTable copy = timers;
            due = copy.takeDue(now, filter.window);
        }
        if (due) {
            return Synthesised(desktop, due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc));
        }
    }
    return std::nullopt;
}

} // namespace

BOOL GetMessageA(MSG* msg, HWND window, UINT first, UINT last)
{
    if (msg == nullptr || !Desktop::exists())
        return -1;
    if (window != nullptr && !IsWindow(window))
        return -1;
    Desktop& desktop = Desktop::get();
    const MessageFilter filter{window, first, last};
    for (;;) {
        if (std::optional<MSG> found = Retrieve(desktop, filter, true)) {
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
    std::optional<MSG> found = Retrieve(desktop, MessageFilter{window, first, last}, (remove & PM_REMOVE) != 0);
    if (!found)
        return FALSE;
    *msg = *found;
    desktop.setLastMessagePosition(msg->pt);
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Desktop::exists())
        return FALSE;
    // Null posts to the thread; anything else must be a live window.
    if (window != nullptr && !IsWindow(window))
        return FALSE;
    Desktop& desktop = Desktop::get();
    desktop.queue().post(Synthesised(desktop, window, message, wParam, lParam));
    return TRUE;
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Desktop::exists())
        return 0;
    Window* window = Desktop::get().find(handle);
    if (window == nullptr || window->proc() == nullptr)
        return 0;
    return window->proc()(handle, message, wParam, lParam);
}

LRESULT DispatchMessageA(const MSG* msg)
{
    if (msg == nullptr)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        // Only a callback the timer was set with is called: a posted
        // WM_TIMER may carry anything in lParam.
        const platform::TimerEntry* timer =
            Desktop::exists() ? Desktop::get().timers().find(msg->hwnd, msg->wParam) : nullptr;
        const auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        if (timer == nullptr || timer->proc != proc)
            return 0;
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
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


UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    if (!Desktop::exists())
        return 0;
    Desktop& desktop = Desktop::get();
    if (window != nullptr && !IsWindow(window))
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
