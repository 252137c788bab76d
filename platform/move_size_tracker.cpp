#include "platform/move_size_tracker.h"

#include <algorithm>

#include "platform/desktop.h"
#include "platform/message_api.h"
#include "platform/messages.h"
#include "platform/nonclient/frame_layout.h"
#include "platform/rect.h"
#include "platform/window_geometry.h"

namespace platform {
namespace {

void RepaintFrame(Window& window)
{
    window.frameNeeded = false;
    SendMessageA(window.handle, WM_NCPAINT, 1, 0);
}

bool OverPressedButton(const Window& window, POINT screen)
{
    RECT button = CaptionButtonRect(LayoutOf(window), window.tracking.hit);
    return Contains(button, POINT{screen.x - window.rect.left, screen.y - window.rect.top});
}

} // namespace

void MoveSizeTracker::pressCaptionButton(Window& window, LRESULT hit)
{
    window.tracking = NonClientTracking{};
    window.tracking.hit = hit;
    window.tracking.pressedInside = true;
    RepaintFrame(window);
}

void MoveSizeTracker::beginMoveSize(Window& window, MoveSizeEdge edge)
{
    Desktop& desktop = Desktop::get();
    if (desktop.backend().startMoveResize(window.surface, edge, desktop.pointerPosition(), desktop.lastButton()))
        return;
    window.tracking = NonClientTracking{};
    window.tracking.movingOrSizing = true;
    window.tracking.edge = edge;
    window.tracking.anchor = desktop.pointerPosition();
    window.tracking.startRect = window.rect;
    SendMessageA(window.handle, WM_ENTERSIZEMOVE, 0, 0);
}

RECT MoveSizeTracker::SizedRect(const RECT& start, MoveSizeEdge edge, POINT delta, SIZE minimum)
{
    RECT r = start;
    const bool left = edge == MoveSizeEdge::Left || edge == MoveSizeEdge::TopLeft || edge == MoveSizeEdge::BottomLeft;
    const bool right =
        edge == MoveSizeEdge::Right || edge == MoveSizeEdge::TopRight || edge == MoveSizeEdge::BottomRight;
    const bool top = edge == MoveSizeEdge::Top || edge == MoveSizeEdge::TopLeft || edge == MoveSizeEdge::TopRight;
    const bool bottom =
        edge == MoveSizeEdge::Bottom || edge == MoveSizeEdge::BottomLeft || edge == MoveSizeEdge::BottomRight;
    if (edge == MoveSizeEdge::Move)
        return Offset(start, delta.x, delta.y);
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

bool MoveSizeTracker::handlePointer(Window& window, const BackendEvent& event)
{
    NonClientTracking& tracking = window.tracking;
    const bool release = event.type == BackendEvent::Type::ButtonReleased;

    if (tracking.movingOrSizing) {
        POINT delta{event.screenPosition.x - tracking.anchor.x, event.screenPosition.y - tracking.anchor.y};
        RECT next = SizedRect(tracking.startRect, tracking.edge, delta, MinimumTrackSize(window.style, window.exStyle));
        HWND handle = window.handle;
        MoveWindowInternal(window, next, Origin::Program);
        if (release) {
            if (Window* still = Desktop::get().find(handle)) {
                still->tracking = NonClientTracking{};
                SendMessageA(handle, WM_EXITSIZEMOVE, 0, 0);
            }
        }
        return true;
    }

    if (tracking.hit == HTNOWHERE)
        return false;
    if (event.type == BackendEvent::Type::ButtonPressed)
        return true;
    const bool inside = OverPressedButton(window, event.screenPosition);
    if (!release) {
        if (inside != tracking.pressedInside) {
            tracking.pressedInside = inside;
            RepaintFrame(window);
        }
        return true;
    }
    // Released: the button acts only if the pointer is still on it.
    const UINT command = inside ? CaptionButtonCommand(LayoutOf(window), tracking.hit) : 0;
    tracking = NonClientTracking{};
    RepaintFrame(window);
    if (command != 0)
        PostMessageA(window.handle, WM_SYSCOMMAND, command, MAKELPARAM(event.screenPosition.x, event.screenPosition.y));
    return true;
}

} // namespace platform
