// Decoding X events: a pure function from the event and a read-only view of
// the display to a typed notice. It asks the server nothing and changes
// nothing, so any bytes can be fed to it (as a fuzzer does) with nothing to
// fake but the view.
#pragma once

#include <unordered_map>

#include <xcb/xcb.h>

#include "platform/backends/x11/x11_atoms.h"
#include "platform/backends/x11/x11_notices.h"

namespace platform::x11 {

// What decoding needs to know of the display: the atoms it recognises, the
// root, which windows are our surfaces, and which are the manager's.
struct DisplaySnapshot {
    const Atoms& atoms;
    xcb_window_t root = XCB_WINDOW_NONE;
    const std::unordered_map<xcb_window_t, SurfaceId>& surfaces;
    // Windows whose destruction is how a manager's exit shows.
    xcb_window_t managerCheck = XCB_WINDOW_NONE;
    xcb_window_t managerSelectionOwner = XCB_WINDOW_NONE;
    // The first of RandR's event codes (its screen change, then its other
    // notices); 0 where the server has no RandR.
    std::uint8_t randrFirstEvent = 0;

    SurfaceId surfaceOf(xcb_window_t window) const
    {
        const auto it = surfaces.find(window);
        return it == surfaces.end() ? kNoSurface : it->second;
    }
    bool isManagerWindow(xcb_window_t window) const
    {
        return window != XCB_WINDOW_NONE && (window == managerCheck || window == managerSelectionOwner);
    }
};

// The notice `event` means; empty when it means nothing. `event` must point
// to a whole xcb_generic_event_t as XCB hands them out: the 32 bytes every
// core event has on the wire, then XCB's full sequence number. Any bytes are
// accepted. Input another client sent (keys, buttons, motion, crossings with
// the send-event flag) means nothing, as xterm treats it by default; client
// messages, which only clients send, are taken; notices of the server's own
// (destruction, focus, map state, parent) count only when the server sent
// them.
Notice DecodeEvent(const xcb_generic_event_t* event, const DisplaySnapshot& display);

// True when `event` says nothing once `next` is seen: a motion followed by
// another of the same window, or the release half of an auto-repeat (a
// release and a press of the same key with the same timestamp).
bool IsSupersededBy(const xcb_generic_event_t& event, const xcb_generic_event_t& next);

} // namespace platform::x11
