// The atoms the X11 backend reads, writes and recognises in events. Those
// xcb-ewmh interns (the EWMH ones, WM_PROTOCOLS and UTF8_STRING) are taken
// from its connection; only the ICCCM and Motif atoms it does not know are
// interned here.
#pragma once

#include <array>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace platform::x11 {

struct Atoms {
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow = XCB_ATOM_NONE;
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmChangeState = XCB_ATOM_NONE;
    xcb_atom_t motifWmHints = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t netWmPing = XCB_ATOM_NONE;
    xcb_atom_t netWmState = XCB_ATOM_NONE;
    xcb_atom_t netWmStateMaximizedVert = XCB_ATOM_NONE;
    xcb_atom_t netWmStateMaximizedHorz = XCB_ATOM_NONE;
    xcb_atom_t netWmStateHidden = XCB_ATOM_NONE;
    xcb_atom_t netSupportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t netSupported = XCB_ATOM_NONE;
    xcb_atom_t netWorkarea = XCB_ATOM_NONE;
    xcb_atom_t netCurrentDesktop = XCB_ATOM_NONE;
    xcb_atom_t netWmMoveresize = XCB_ATOM_NONE;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t netWmStateModal = XCB_ATOM_NONE;
    xcb_atom_t netWmSyncRequest = XCB_ATOM_NONE;
    xcb_atom_t netWmSyncRequestCounter = XCB_ATOM_NONE;
    xcb_atom_t netStartupId = XCB_ATOM_NONE;
    xcb_atom_t netStartupInfoBegin = XCB_ATOM_NONE;
    xcb_atom_t netStartupInfo = XCB_ATOM_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    // Where the accessibility bus is, as its launcher notes on the root.
    xcb_atom_t atSpiBus = XCB_ATOM_NONE;
    // WM_S<n> for the connection's screen: the selection an ICCCM window
    // manager of that screen owns.
    xcb_atom_t wmScreenSelection = XCB_ATOM_NONE;
};

// The intern requests for the atoms xcb-ewmh does not know, sent before any
// reply is read so that they share the round trip of the EWMH ones.
struct AtomRequests {
    std::array<xcb_intern_atom_cookie_t, 8> cookies{};
    xcb_intern_atom_cookie_t screenSelection{};
};
// WM_S<n> is asked for `screenNumber`.
AtomRequests RequestAtoms(xcb_connection_t* connection, int screenNumber);

// Reads those replies and takes the rest from `ewmh`, whose atoms are
// interned. An atom the server could not intern stays XCB_ATOM_NONE, which
// matches no event and names no property.
Atoms ReceiveAtoms(xcb_connection_t* connection, const AtomRequests& requests, const xcb_ewmh_connection_t& ewmh);

} // namespace platform::x11
