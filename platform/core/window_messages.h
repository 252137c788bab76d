// Messages as the desktop and its parts send and post them: straight to a
// window's procedure, or onto the queue, with no look back through the
// public API. The API's SendMessageA and PostMessageA are thin over these.
#pragma once

#include "platform/api/types.h"
#include "platform/backends/backend.h"

namespace platform {

class Desktop;
class Window;

// Calls the window's procedure. The call may destroy the window: look it up
// again by its handle before touching it afterwards.
LRESULT Send(Window& window, UINT message, WPARAM wParam, LPARAM lParam);
// The same for a handle that may have gone: 0 unless it is a live window.
LRESULT Send(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// GetTickCount's value at a reading of the desktop's clock: milliseconds,
// wrapping as a DWORD does.
DWORD TickCountAt(Instant at);

// A message stamped with the desktop's clock and the pointer's position now.
MSG MakeMessage(const Desktop& desktop, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The same, stamped with a reading of the desktop's clock already taken.
MSG MakeMessage(const Desktop& desktop, HWND window, UINT message, WPARAM wParam, LPARAM lParam, Instant now);

// Posts to a window, or to the thread for null. False for a handle that is
// not a live window.
bool Post(Desktop& desktop, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

} // namespace platform
