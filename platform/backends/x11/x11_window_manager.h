// Finding the EWMH window manager, if one runs, and reading what it says
// about the screen and about our windows.
#pragma once

#include <optional>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "platform/api/types.h"
#include "platform/backends/x11/x11_atoms.h"
#include "platform/backends/x11/x11_surface_state.h"

namespace platform::x11 {

struct WindowManagerInfo {
    bool present = false;
    // The manager's _NET_SUPPORTING_WM_CHECK window; we watch it for
    // destruction, which is how a manager's exit shows.
    xcb_window_t checkWindow = XCB_WINDOW_NONE;
    bool supportsMoveResize = false;
    std::optional<RECT> workArea;
};

// A manager runs when the root's _NET_SUPPORTING_WM_CHECK names a window
// whose own property names itself; a stale property left by a dead manager
// fails that test.
WindowManagerInfo DetectWindowManager(xcb_ewmh_connection_t* ewmh, int screenNumber, const Atoms& atoms);

// _NET_WORKAREA for the current desktop; null when absent or empty.
std::optional<RECT> ReadWorkArea(xcb_ewmh_connection_t* ewmh, int screenNumber);

// WM_STATE and _NET_WM_STATE of `window`, read in one round trip.
WindowFacts ReadWindowFacts(xcb_ewmh_connection_t* ewmh, const Atoms& atoms, xcb_window_t window);

} // namespace platform::x11
