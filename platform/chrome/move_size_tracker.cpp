#include "platform/chrome/move_size_tracker.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/chrome/modal_loop.h"
#include "platform/core/desktop.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/core/frame_layout.h"
#include "platform/api/rect.h"
#include "platform/api/system_metrics.h"
#include "platform/api/window_api.h"
#include "platform/core/window_geometry.h"

namespace platform {
namespace {

void RepaintFrame(HWND window) { SendMessageA(window, WM_NCPAINT, 1, 0); }

// Takes the mouse messages until `onMouse` says the press is over, and
// dispatches everything else, so timers keep running.
template <typename OnMouse>
void RunTrackingLoop(HWND window, OnMouse onMouse)
{
    RunModalLoop(
        window,
        [&](const MSG& msg) {
            if (!IsMouseMessage(msg.message))
                return ModalStep::Dispatch;
            return onMouse(msg) ? ModalStep::End : ModalStep::Consume;
        },
        [] { return false; });
}

// The pointer's shape while the keys move or size a window, as on Windows:
// the four-way arrow for a move or a size with no edge yet, else the
// resize arrows of the edge or corner.
CursorShape KeyboardModeCursor(const KeyboardMoveSize& mode)
{
    switch (mode.edge().value_or(MoveSizeEdge::Move)) {
    case MoveSizeEdge::Move:
        return CursorShape::SizeAll;
    case MoveSizeEdge::Left:
    case MoveSizeEdge::Right:
        return CursorShape::SizeWE;
    case MoveSizeEdge::Top:
    case MoveSizeEdge::Bottom:
        return CursorShape::SizeNS;
    case MoveSizeEdge::TopLeft:
    case MoveSizeEdge::BottomRight:
        return CursorShape::SizeNWSE;
    case MoveSizeEdge::TopRight:
    case MoveSizeEdge::BottomLeft:
        return CursorShape::SizeNESW;
    }
    return CursorShape::SizeAll;
}

void ShowCursorOf(Window& window, CursorShape shape)
{
    if (window.surfaceCursor() == shape || window.surface() == kNoSurface)
        return;
    window.setSurfaceCursor(shape);
    Desktop::get().backend().setCursor(window.surface(), shape);
}

// How long a manager that took the keyboard move may go without changing
// the window before the keyboard mode takes it back, and the timer that
// says so, of an id no program picks.
constexpr UINT kManagerPatienceMs = 1000;
constexpr UINT_PTR kHandOverTimer = 0xF010'4B4Du;

// The pointer warps the keyboard mode asked for. The display reports each
// as a motion, perhaps after keys that were pressed since: a motion to a
// place it was warped to is that report, not the user's hand.
class PointerWarps {
public:
    void to(Backend& backend, POINT screen)
    {
        if (pending_.size() == kKept)
            pending_.erase(pending_.begin());
        pending_.push_back(screen);
        backend.warpPointer(screen);
    }

    bool echoed(POINT screen)
    {
        const auto it = std::find(pending_.begin(), pending_.end(), screen);
        if (it == pending_.end())
            return false;
        pending_.erase(pending_.begin(), it + 1);
        return true;
    }

private:
    // A display that cannot warp reports none; these few are then forgotten.
    static constexpr std::size_t kKept = 8;
    std::vector<POINT> pending_;
};

} // namespace

void MoveSizeTracker::trackCaptionButton(HWND handle, LRESULT hit)
{
    Window* window = Desktop::get().find(handle);
    if (window == nullptr || window->tracking().hit != HTNOWHERE)
        return;
    window->setTracking(NonClientTracking{hit, true});
    RepaintFrame(handle);

    bool released = false;
    bool inside = true;
    RunTrackingLoop(handle, [&](const MSG& msg) {
        Window* w = Desktop::get().find(handle);
        if (w == nullptr)
            return true;
        const RECT button = CaptionButtonRect(w->layout(), hit);
        inside = Contains(button, POINT{msg.pt.x - w->rect().left, msg.pt.y - w->rect().top});
        if (inside != w->tracking().pressedInside) {
            w->setTracking(NonClientTracking{hit, inside});
            RepaintFrame(handle);
        }
        released = IsLeftButtonUp(msg.message);
        return released;
    });

    Window* w = Desktop::get().find(handle);
    if (w == nullptr)
        return;
    w->setTracking(NonClientTracking{});
    RepaintFrame(handle);
    // The button acts only if the pointer came up on it.
    const UINT command = released && inside ? CaptionButtonCommand(w->layout(), hit) : 0;
    if (command != 0) {
        const POINT p = Desktop::get().pointerPosition();
        PostMessageA(handle, WM_SYSCOMMAND, command, MAKELPARAM(p.x, p.y));
    }
}

RECT MoveSizeTracker::DraggedRect(const RECT& start, MoveSizeEdge edge, POINT delta, SIZE minimum)
{
    if (edge == MoveSizeEdge::Move)
        return Offset(start, delta.x, delta.y);
    const bool left = edge == MoveSizeEdge::Left || edge == MoveSizeEdge::TopLeft || edge == MoveSizeEdge::BottomLeft;
    const bool right =
        edge == MoveSizeEdge::Right || edge == MoveSizeEdge::TopRight || edge == MoveSizeEdge::BottomRight;
    const bool top = edge == MoveSizeEdge::Top || edge == MoveSizeEdge::TopLeft || edge == MoveSizeEdge::TopRight;
    const bool bottom =
        edge == MoveSizeEdge::Bottom || edge == MoveSizeEdge::BottomLeft || edge == MoveSizeEdge::BottomRight;
    RECT r = start;
    if (left)
        r.left = std::min(start.left + delta.x, start.right - minimum.cx);
    if (right)
        r.right = std::max(start.right + delta.x, start.left + minimum.cx);
    if (top)
        r.top = std::min(start.top + delta.y, start.bottom - minimum.cy);
    if (bottom)
        r.bottom = std::max(start.bottom + delta.y, start.top + minimum.cy);
    return r;
}

void MoveSizeTracker::trackMoveSize(HWND handle, MoveSizeEdge edge)
{
    Desktop& desktop = Desktop::get();
    Window* window = desktop.find(handle);
    if (window == nullptr || window->tracking().movingOrSizing)
        return;
    // Where the press was: the message being handled, not wherever the
    // pointer went since.
    const DWORD pressed = GetMessagePos();
    const POINT anchor{GET_X_LPARAM(static_cast<LPARAM>(pressed)), GET_Y_LPARAM(static_cast<LPARAM>(pressed))};
    NonClientTracking tracking = window->tracking();
    tracking.movingOrSizing = true;
    window->setTracking(tracking);

    // Until the drag begins, nothing moves and the window manager is not asked.
    bool dragging = false;
    bool ours = false;
    // The manager measures the drag from where it was pressed, so the window
    // keeps its place under the pointer.
    auto begin = [&] {
        dragging = true;
        Window* w = desktop.find(handle);
        ours = !desktop.backend().startMoveResize(w->surface(), edge, anchor, desktop.lastButton());
        if (ours)
            SendMessageA(handle, WM_ENTERSIZEMOVE, 0, 0);
    };
    const RECT start = window->rect();
    const SIZE minimum = MinimumTrackSize(window->style(), window->exStyle());
    RunTrackingLoop(handle, [&](const MSG& msg) {
        Window* w = desktop.find(handle);
        if (w == nullptr)
            return true;
        const POINT delta{msg.pt.x - anchor.x, msg.pt.y - anchor.y};
        if (!dragging) {
            if (IsLeftButtonUp(msg.message))
                return true;
            if (std::abs(delta.x) <= GetSystemMetrics(SM_CXDRAG) && std::abs(delta.y) <= GetSystemMetrics(SM_CYDRAG))
                return false;
            begin();
            // A manager that took the drag follows the pointer from here.
            if (!ours || (w = desktop.find(handle)) == nullptr)
                return true;
        }
        MoveWindowInternal(*w, DraggedRect(start, edge, delta, minimum), Origin::Program);
        return IsLeftButtonUp(msg.message);
    });
    if (Window* w = desktop.find(handle)) {
        w->setTracking(NonClientTracking{});
        if (ours)
            SendMessageA(handle, WM_EXITSIZEMOVE, 0, 0);
    }
}

void MoveSizeTracker::trackKeyboardMoveSize(HWND handle, KeyboardMoveSize::Kind kind)
{
    Desktop& desktop = Desktop::get();
    Window* window = desktop.find(handle);
    if (window == nullptr || window->tracking().movingOrSizing)
        return;
    NonClientTracking tracking = window->tracking();
    tracking.movingOrSizing = true;
    window->setTracking(tracking);
    SendMessageA(handle, WM_ENTERSIZEMOVE, 0, 0);
    if ((window = desktop.find(handle)) == nullptr)
        return;

    KeyboardMoveSize mode(kind, window->rect(), MinimumTrackSize(window->style(), window->exStyle()),
                          window->layout().caption, window->layout().frameThickness);
    // A manager that takes the keyboard move grabs the keyboard, which
    // comes here as WM_CANCELMODE; until then, or if it never does, the
    // keys come here and this mode has them. Where no manager was asked, a
    // grab is another client's passing one, and the mode goes on. A grab
    // that then changes nothing for a while is told to let go, and the mode
    // has the keys again. (A manager that answers with a pointer grab only
    // is the backend's to tell to stop: the keys never left the mode.)
    const SurfaceId surface = window->surface();
    // The pointer is put where the keys act before the manager is asked,
    // so that the grab it answers with is seen leaving the window.
    PointerWarps warps;
    warps.to(desktop.backend(), mode.pointerAnchor());
    bool offered = desktop.backend().startKeyboardMoveResize(
        surface, kind == KeyboardMoveSize::Kind::Move ? MoveSizeEdge::Move : MoveSizeEdge::BottomRight,
        mode.pointerAnchor());
    // Where the mode is this program's alone, it holds the pointer, as
    // Windows does: moved anywhere it takes over, and a click anywhere
    // keeps. Never where the manager was offered the move: its own grab
    // must not be refused.
    const bool captured = !offered;
    if (captured)
        desktop.backend().capturePointer(surface, true);
    bool handedOver = false;  // the manager has the keyboard
    RECT handedAt{};
    auto managerActed = [&] {
        const Window* w = desktop.find(handle);
        return handedOver && w != nullptr && w->rect() != handedAt;
    };
    const bool wasActive = GetActiveWindow() == handle;

    auto follow = [&] {
        Window* w = desktop.find(handle);
        if (w != nullptr && w->rect() != mode.rect())
            MoveWindowInternal(*w, mode.rect(), Origin::Program);
        if ((w = desktop.find(handle)) != nullptr)
            ShowCursorOf(*w, KeyboardModeCursor(mode));
    };
    follow();
    RunModalLoop(
        handle,
        [&](const MSG& msg) {
            if (msg.message == WM_CANCELMODE && msg.hwnd == handle) {
                if (offered && !handedOver) {
                    handedOver = true;
                    handedAt = mode.rect();
                    SetTimer(handle, kHandOverTimer, kManagerPatienceMs, nullptr);
                }
                return ModalStep::Consume;
            }
            if (msg.message == WM_TIMER && msg.hwnd == handle && msg.wParam == kHandOverTimer) {
                KillTimer(handle, kHandOverTimer);
                if (handedOver) {
                    handedOver = offered = false;
                    desktop.backend().cancelMoveResize(surface);
                    warps.to(desktop.backend(), mode.pointerAnchor());
                }
                return ModalStep::Consume;
            }
            // Input after the manager moved the window is past its move,
            // for the window as usual; the loop is over.
            if ((IsKeyMessage(msg.message) || IsMouseMessage(msg.message)) && managerActed()) {
                PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
                return ModalStep::End;
            }
            if (IsKeyMessage(msg.message)) {
                if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
                    return ModalStep::Consume;
                // A key here is one the manager no longer holds.
                handedOver = false;
                const POINT anchor = mode.pointerAnchor();
                const KeyboardMoveSize::Outcome outcome = mode.key(static_cast<UINT>(msg.wParam));
                // Escape has put the rectangle back: following it restores the window.
                follow();
                if (outcome != KeyboardMoveSize::Outcome::Going)
                    return ModalStep::End;
                // The pointer goes with what the keys move, so it can take over from there.
                if (mode.pointerAnchor() != anchor)
                    warps.to(desktop.backend(), mode.pointerAnchor());
                return ModalStep::Consume;
            }
            if (!IsMouseMessage(msg.message))
                return ModalStep::Dispatch;
            // A click keeps what the pointer or the keys did.
            if (IsButtonDown(msg.message))
                return ModalStep::End;
            if ((msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) && !warps.echoed(msg.pt)) {
                mode.pointerAt(msg.pt);
                follow();
            }
            return ModalStep::Consume;
        },
        // The manager moved or sized the window: it has the move, and the
        // window follows what it does. Activation gone elsewhere ends it too.
        [&] { return managerActed() || (wasActive && GetActiveWindow() != handle); });
    KillTimer(handle, kHandOverTimer);
    if (captured)
        desktop.backend().capturePointer(surface, false);

    if (Window* w = desktop.find(handle)) {
        w->setTracking(NonClientTracking{});
        SendMessageA(handle, WM_EXITSIZEMOVE, 0, 0);
    }
}

} // namespace platform
