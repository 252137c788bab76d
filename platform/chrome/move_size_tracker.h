// Presses on the non-client area that last until the button comes up (a
// caption button being held, a move or size that no window manager took
// over), and the keyboard move and size of the window menu. Each runs a
// loop of its own, as Windows does, that takes the input it is about and
// dispatches everything else, so timers keep running.
#pragma once

#include "platform/backends/backend.h"
#include "platform/chrome/keyboard_move_size.h"
#include "platform/core/window.h"

namespace platform {

class MoveSizeTracker {
public:
    // Tracks caption button `hit` (HTMINBUTTON, HTMAXBUTTON, HTCLOSE) until
    // release, drawing it pressed while the pointer is on it. Released on the
    // button, its command is posted as WM_SYSCOMMAND.
    static void trackCaptionButton(HWND window, LRESULT hit);
    // A move (MoveSizeEdge::Move) or a size from `edge` with the button held:
    // handed to the window manager, or followed here until the button comes
    // up. It begins only once the pointer has gone further than a click may
    // wander, so a click or a double-click on the caption moves nothing.
    static void trackMoveSize(HWND window, MoveSizeEdge edge);
    // The keyboard move or size of Move and Size in the window menu: offered
    // to the window manager, and run here until Enter, Escape or a click,
    // or until the manager takes the keyboard for its own.
    static void trackKeyboardMoveSize(HWND window, KeyboardMoveSize::Kind kind);

    // The outer rectangle a drag of `delta` from `start` gives, no smaller
    // than `minimum`.
    static RECT DraggedRect(const RECT& start, MoveSizeEdge edge, POINT delta, SIZE minimum);
};

} // namespace platform
