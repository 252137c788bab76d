// Presses on the non-client area that last until the button comes up: a
// caption button being held, and a move or size that no window manager took
// over, so the platform follows the pointer itself.
#pragma once

#include "platform/backend.h"
#include "platform/window.h"

namespace platform {

class MoveSizeTracker {
public:
    // Starts tracking caption button `hit` (HTMINBUTTON, HTMAXBUTTON, HTCLOSE).
    static void pressCaptionButton(Window& window, LRESULT hit);
    // Starts a move (SC_MOVE) or a size from edge `edge`: hands it to the
    // window manager, or tracks it here when there is none.
    static void beginMoveSize(Window& window, MoveSizeEdge edge);

    // Takes a pointer event while a press is tracked; false when none is.
    static bool handlePointer(Window& window, const BackendEvent& event);

    // The outer rectangle a size from `edge` gives, `delta` pointer pixels
    // away from `start`, kept at or above `minimum`.
    static RECT SizedRect(const RECT& start, MoveSizeEdge edge, POINT delta, SIZE minimum);
};

} // namespace platform
