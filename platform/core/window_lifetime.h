// Creating and destroying windows: the desktop's side of CreateWindowExA and
// DestroyWindow, which the desktop and its parts call directly.
#pragma once

#include "platform/api/types.h"
#include "platform/api/window_api.h"

namespace platform {

class Desktop;
class Window;

// Creates the window `request` asks for (its x, y, cx, cy may be
// CW_USEDEFAULT), sends WM_NCCREATE and WM_CREATE with `request` and shows
// it as its WS_VISIBLE, WS_MINIMIZE and WS_MAXIMIZE styles say. Null, with
// the desktop's last error set, when it cannot be made or refuses creation.
HWND CreateWindowInternal(Desktop& desktop, const CREATESTRUCTA& request);

// Destroys the window and those it owns, first: hides it, sends WM_DESTROY,
// removes its timers, sends WM_NCDESTROY last and forgets it. False when it
// is already being destroyed.
bool DestroyWindowInternal(Window& window);

} // namespace platform
