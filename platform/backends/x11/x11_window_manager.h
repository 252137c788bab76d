// Finding the window manager, if one runs, and reading what it says about
// the screen and about our windows.
#pragma once

#include <optional>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "platform/api/types.h"
#include "platform/backends/x11/x11_atoms.h"
#include "platform/backends/x11/x11_surface_state.h"

namespace platform::x11 {

struct WindowManagerInfo {
    // Some client manages top-level windows: it holds SubstructureRedirect
    // on the root (the root's all-event-masks say so, with no change to
    // anyone's). Owning the WM_S<screen> selection is no proof: any client
    // can. twm holds the redirect and owns no selection; it knows nothing of
    // EWMH.
    bool present = false;
    // It also speaks EWMH: it named a check window that names itself, so it
    // takes _NET_WM_STATE, _NET_ACTIVE_WINDOW and the like.
    bool ewmh = false;
    // Windows whose destruction is how a manager's exit shows: its EWMH
    // check window and its selection owner, each watched when it exists
    // and is neither the root nor one of ours.
    xcb_window_t checkWindow = XCB_WINDOW_NONE;
    xcb_window_t selectionOwner = XCB_WINDOW_NONE;
    bool supportsMoveResize = false;
    std::optional<RECT> workArea;

    // Someone owns WM_S<screen> without holding the redirect: a manager
    // starting, which may take the redirect without a word, or a forgery.
    bool selectionWithoutRedirect() const { return !present && selectionOwner != XCB_WINDOW_NONE; }

    bool watches(xcb_window_t window) const
    {
        return window != XCB_WINDOW_NONE && (window == checkWindow || window == selectionOwner);
    }
};

// True for a window this connection created: its id lies in the range the
// server gave us. The platform never takes such a window, or the root, for
// a window manager's, whatever another client writes into properties.
bool IsOwnWindow(xcb_connection_t* connection, xcb_window_t window);

// Finds out who manages windows, in the steps the answers allow, so that
// start-up can send each step's questions beside its other ones: first the
// root's redirect, the WM_S<n> owner and the root's check window; then
// whether that check window names itself; then what an EWMH manager
// supports and its work area. Watching a manager's windows never changes
// the event mask of the root or of our own windows.
class ManagerProbe {
public:
    // Sends the first questions.
    ManagerProbe(xcb_ewmh_connection_t* ewmh, int screenNumber, const Atoms& atoms);
    // Reads their answers: after this, `info().present` is known. Sends the
    // check window's question, if there is a check window to ask.
    void hearOwners();
    // Reads the check window's answer and, for an EWMH manager, asks and
    // reads what it supports and its work area. Needs the atoms of after
    // the map.
    void finish(const Atoms& atoms);
    const WindowManagerInfo& info() const { return info_; }
    // The sequence number of its first question: a notice made before the
    // server handled it tells nothing this probe will not find out.
    std::uint32_t firstSequence() const { return owner_.sequence; }

private:
    xcb_ewmh_connection_t* ewmh_;
    int screenNumber_;
    xcb_window_t root_;
    xcb_get_selection_owner_cookie_t owner_{};
    xcb_get_window_attributes_cookie_t attributes_{};
    xcb_get_property_cookie_t check_{};
    xcb_window_t checkCandidate_ = XCB_WINDOW_NONE;
    std::optional<xcb_get_property_cookie_t> namesItself_;
    bool noSelection_ = false;
    WindowManagerInfo info_;
};

// _NET_WORKAREA for the current desktop; null when absent, empty, or out of
// the range of X coordinates.
// The sequence number of its first request in `askedAt`, where given.
std::optional<RECT> ReadWorkArea(xcb_ewmh_connection_t* ewmh, int screenNumber, std::uint32_t* askedAt = nullptr);

// WM_STATE and _NET_WM_STATE of `window`, read in one round trip; the
// sequence number of the first request in `askedAt`, where given.
WindowFacts ReadWindowFacts(xcb_ewmh_connection_t* ewmh, const Atoms& atoms, xcb_window_t window,
                            std::uint32_t* askedAt = nullptr);

} // namespace platform::x11
