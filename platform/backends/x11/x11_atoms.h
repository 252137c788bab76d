// The atoms the X11 backend reads, writes and recognises in events, interned
// in two batches: before the first map only those the map needs (the
// window's properties, the manager's and the settings' selections), the
// rest right after it, where waiting for them delays nothing on screen.
#pragma once

#include <string>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace platform::x11 {

struct Atoms {
    // Before the map.
    xcb_atom_t wmProtocols = XCB_ATOM_NONE;
    xcb_atom_t wmDeleteWindow = XCB_ATOM_NONE;
    xcb_atom_t utf8String = XCB_ATOM_NONE;
    xcb_atom_t netWmName = XCB_ATOM_NONE;
    xcb_atom_t netWmIconName = XCB_ATOM_NONE;
    xcb_atom_t netWmPid = XCB_ATOM_NONE;
    xcb_atom_t netWmPing = XCB_ATOM_NONE;
    xcb_atom_t netWmSyncRequest = XCB_ATOM_NONE;
    xcb_atom_t netWmSyncRequestCounter = XCB_ATOM_NONE;
    xcb_atom_t motifWmHints = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowType = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeNormal = XCB_ATOM_NONE;
    xcb_atom_t netWmWindowTypeDialog = XCB_ATOM_NONE;
    xcb_atom_t netWmState = XCB_ATOM_NONE;
    xcb_atom_t netWmStateModal = XCB_ATOM_NONE;
    xcb_atom_t netWmStateMaximizedVert = XCB_ATOM_NONE;
    xcb_atom_t netWmStateMaximizedHorz = XCB_ATOM_NONE;
    xcb_atom_t netWmUserTime = XCB_ATOM_NONE;
    xcb_atom_t netSupportingWmCheck = XCB_ATOM_NONE;
    // WM_S<n> for the connection's screen: the selection an ICCCM window
    // manager of that screen owns.
    xcb_atom_t wmScreenSelection = XCB_ATOM_NONE;
    // _XSETTINGS_S<n>, owned by the settings manager, whose window carries
    // _XSETTINGS_SETTINGS.
    xcb_atom_t xsettingsSelection = XCB_ATOM_NONE;
    xcb_atom_t xsettingsSettings = XCB_ATOM_NONE;
    // Before the map only when a launcher handed us a startup ID.
    xcb_atom_t netStartupId = XCB_ATOM_NONE;
    xcb_atom_t netStartupInfoBegin = XCB_ATOM_NONE;
    xcb_atom_t netStartupInfo = XCB_ATOM_NONE;

    // After the map.
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t wmChangeState = XCB_ATOM_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t netSupported = XCB_ATOM_NONE;
    xcb_atom_t netWorkarea = XCB_ATOM_NONE;
    xcb_atom_t netCurrentDesktop = XCB_ATOM_NONE;
    xcb_atom_t netWmMoveresize = XCB_ATOM_NONE;
    xcb_atom_t netActiveWindow = XCB_ATOM_NONE;
    xcb_atom_t netWmStateHidden = XCB_ATOM_NONE;
    xcb_atom_t netWmIcon = XCB_ATOM_NONE;
    // Where the accessibility bus is, as its launcher notes on the root.
    xcb_atom_t atSpiBus = XCB_ATOM_NONE;
};

enum class AtomBatch { BeforeMap, AfterMap };

// Intern requests sent and not yet answered.
class AtomRequests {
public:
    // Sends the intern requests of `batch`; WM_S<n> and _XSETTINGS_S<n> are
    // asked for `screenNumber`. The startup atoms go before the map only
    // when `startupPending`, and after it otherwise.
    static AtomRequests Send(xcb_connection_t* connection, AtomBatch batch, int screenNumber, bool startupPending);

    bool empty() const { return pending_.empty(); }
    // Waits for the answers and writes them into `atoms`. An atom the server
    // could not intern stays XCB_ATOM_NONE, which matches no event and names
    // no property.
    void receive(xcb_connection_t* connection, Atoms& atoms);

private:
    struct Pending {
        xcb_atom_t Atoms::*member;
        xcb_intern_atom_cookie_t cookie;
    };
    std::vector<Pending> pending_;
};

// Points the xcb-ewmh helpers at our atoms, for the requests they build:
// `ewmh` gets the connection, the screens and the atoms it sends, without
// interning its own hundred.
void BindEwmh(xcb_ewmh_connection_t& ewmh, xcb_connection_t* connection, std::vector<xcb_screen_t*>& screens,
              const Atoms& atoms);

} // namespace platform::x11
