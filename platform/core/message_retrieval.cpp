#include "platform/core/message_retrieval.h"

#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/core/desktop.h"
#include "platform/core/window_messages.h"

namespace platform {
namespace {

bool Paintable(const Window& window)
{
    return Desktop::get().showsPixelsOf(window) && !window.destroying();
}

bool OwesFrameAlone(const Window& window)
{
    return window.frameNeeded() && Paintable(window) && IsEmpty(window.updateRect()) && !window.eraseNeeded();
}

bool NeedsPaint(const Window& window, HWND filter)
{
    return (filter == nullptr || window.handle() == filter) && Paintable(window) &&
           (!IsEmpty(window.updateRect()) || window.eraseNeeded());
}

// A frame owed while the client area is clean is painted at once: it needs
// no WM_PAINT, which is for the client area. The list of handles stays
// valid while WM_NCPAINT runs.
void PaintPendingFrames(Desktop& desktop)
{
    for (HWND handle : desktop.windows()) {
        Window* window = desktop.find(handle);
        if (window != nullptr && OwesFrameAlone(*window)) {
            window->takeFrame();
            Send(*window, WM_NCPAINT, 1, 0);
        }
    }
}

// The window that is owed a WM_PAINT (shown, not minimised, with an update
// region or a background to erase), after every frame owed alone is
// painted. One walk of the windows finds both in the usual case, where no
// frame is owed.
HWND WindowNeedingPaint(Desktop& desktop, HWND filter, bool paintWanted)
{
    bool framesOwed = false;
    const Window* needing = nullptr;
    // Asked of every window: the test never stops the walk.
    desktop.firstWindow([&](const Window& candidate) {
        if (OwesFrameAlone(candidate))
            framesOwed = true;
        else if (paintWanted && needing == nullptr && NeedsPaint(candidate, filter))
            needing = &candidate;
        return false;
    });
    if (!framesOwed)
        return needing != nullptr ? needing->handle() : nullptr;
    PaintPendingFrames(desktop);
    if (!paintWanted)
        return nullptr;
    const Window* window = desktop.firstWindow([filter](const Window& candidate) { return NeedsPaint(candidate, filter); });
    return window != nullptr ? window->handle() : nullptr;
}

} // namespace

std::optional<MSG> RetrieveMessage(Desktop& desktop, const MessageFilter& filter, bool remove)
{
    desktop.pumpBackend();
    if (auto msg = desktop.queue().take(filter, remove))
        return msg;
    if (HWND window = WindowNeedingPaint(desktop, filter.window, filter.matchesNumber(WM_PAINT)))
        return MakeMessage(desktop, window, WM_PAINT, 0, 0);
    if (TimerTable& timers = desktop.timers(); !timers.empty() && filter.matchesNumber(WM_TIMER)) {
        const Instant now = desktop.now();
        if (!timers.anyDue(now))
            return std::nullopt;
        const std::optional<TimerEntry> due =
            remove ? timers.takeDue(now, filter.window) : timers.peekDue(now, filter.window);
        if (due)
            return MakeMessage(desktop, due->window, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), now);
    }
    return std::nullopt;
}

LRESULT DispatchInternal(Desktop& desktop, const MSG& msg)
{
    if (msg.message == WM_TIMER && msg.lParam != 0) {
        // Only a callback the timer was set with is called: a posted
        // WM_TIMER may carry anything in lParam.
        const TimerEntry* timer = desktop.timers().find(msg.hwnd, msg.wParam);
        const auto proc = reinterpret_cast<TIMERPROC>(msg.lParam);
        if (timer == nullptr || timer->proc != proc)
            return 0;
        proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
        return 0;
    }
    return Send(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}

} // namespace platform
