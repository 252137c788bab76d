#include "platform/backends/x11/x11_keyboard_focus.h"

#include <xcb/xcb.h>

namespace platform::x11 {

bool KeyboardFocus::takenByGrab(bool in, std::uint8_t mode) const
{
    return !in && mode == XCB_NOTIFY_MODE_GRAB && has();
}

void KeyboardFocus::onFocus(bool in, std::uint8_t detail, std::uint8_t mode)
{
    if (mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB)
        return;
    switch (detail) {
    case XCB_NOTIFY_DETAIL_ANCESTOR:
    case XCB_NOTIFY_DETAIL_VIRTUAL:
        // The focus moves between an ancestor and the window: keys that
        // came by the pointer now come directly, or the other way round.
        if (pointerInside_)
            pointerFocus_ = !in;
        [[fallthrough]];
    case XCB_NOTIFY_DETAIL_NONLINEAR:
    case XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL:
        focusWindow_ = in;
        break;
    case XCB_NOTIFY_DETAIL_POINTER:
        // Sent to the window under the pointer when the focus becomes
        // PointerRoot (in) or stops being it (out).
        pointerFocus_ = in;
        break;
    default:
        // Inferior: between the window and its own children, still ours.
        // PointerRoot and None go to the root, never to our windows.
        break;
    }
}

void KeyboardFocus::onCrossing(bool enter, std::uint8_t detail, std::uint8_t mode, bool focusFlag)
{
    if (detail == XCB_NOTIFY_DETAIL_INFERIOR || mode != XCB_NOTIFY_MODE_NORMAL)
        return;
    pointerInside_ = enter;
    // With the focus on an ancestor, the window under the pointer gets the
    // keys; no focus event says so when only the pointer moved.
    if (focusFlag && !focusWindow_)
        pointerFocus_ = enter;
}

} // namespace platform::x11
