// One surface's X window and its whole conversation with the window
// manager: every request for a place, size, state or focus, every answer
// the manager gives (as notices the decoder made of its events), and what
// is reported when no answer comes in time. A change to how one window
// talks to its manager belongs here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <xcb/xcb.h>

#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_keyboard_move_offer.h"
#include "platform/backends/x11/x11_notices.h"
#include "platform/backends/x11/x11_presenter.h"
#include "platform/backends/x11/x11_surface_state.h"

namespace platform {
class X11Backend;
}

namespace platform::x11 {

class ManagedSurface {
public:
    // Sends the window's creation and its properties. The request is not
    // checked: a refusal comes back later as an error, which the display
    // hands to refused().
    ManagedSurface(X11Backend& display, SurfaceId id, const SurfaceInfo& info, xcb_window_t ownerWindow);
    // Frees what the surface holds on the server but the window itself:
    // destroy() does that, for a window not already gone.
    ~ManagedSurface();

    ManagedSurface(const ManagedSurface&) = delete;
    ManagedSurface& operator=(const ManagedSurface&) = delete;

    SurfaceId id() const { return tracking_.id; }
    xcb_window_t window() const { return window_; }
    // True when the server's error for `sequence` is the refusal of this
    // window's creation.
    bool refused(std::uint32_t sequence, std::uint8_t majorCode) const
    {
        return majorCode == XCB_CREATE_WINDOW && sequence == creation_;
    }

    void destroy();
    void setTitle(const std::string& title);
    void setGeometry(const RECT& outer);
    void setState(SurfaceState state, bool activate);
    void setMinimumSize(SIZE minimum);
    void setIcon(std::span<const std::uint32_t> icon);
    // False when the memory to send pixels of that size cannot be had.
    bool present(const Bitmap& pixels, const RECT& damage);
    bool startMoveResize(MoveSizeEdge edge, POINT screenPosition, PointerButton button);
    bool startKeyboardMoveResize(MoveSizeEdge edge, POINT screenPosition);
    void cancelMoveResize();
    void capturePointer(bool captured);
    void requestFocus();

    // What a notice about this surface means for the core, after the
    // surface has done what follows from it.
    std::optional<BackendEvent> take(const Notice& notice);
    // What a manager was asked and has not answered by `now`, told as the
    // server has it then.
    std::optional<BackendEvent> overdue(Instant now);
    // When the next answer falls due, if one is outstanding.
    std::optional<Instant> nextDeadline() const;
    // Whether an answer is outstanding, as nextDeadline has one: asked at
    // every look for events.
    bool awaitsAnswer() const;
    // Sets the sync counter once a resize the manager asked to be told of
    // has come and been painted, so it goes on to its next step.
    void completeSyncRequest();

private:
    xcb_connection_t* connection() const;
    // Each returns the sequence number of the request that makes the
    // change: notices the server generated before it handled that request
    // describe what the change replaces. (Taken as it is sent, since the
    // requests that follow may wait for the server, and a manager may
    // answer meanwhile.)
    std::uint32_t show(SurfaceState state, bool activate);
    std::optional<std::uint32_t> withdraw();
    void showPopup(bool shown);
    std::uint32_t sendWmChangeState(std::uint32_t state);
    void requestFocusNow();
    // EWMH: the time of the latest user input, which managers weigh
    // against requests to activate other windows.
    void noteUserActivity();
    // The show state the manager's word says now, for the core.
    std::optional<BackendEvent> stateAnswer(std::uint32_t sequence);
    std::optional<BackendEvent> geometryAnswer(std::uint32_t sequence, const RECT& rect);
    std::optional<BackendEvent> configured(const Notice& notice, const notice::Configured& configure);
    std::optional<BackendEvent> input(const Notice& notice);
    std::optional<POINT> rootPosition();
    // The manager answered the keyboard move with a pointer move only: it
    // is told to stop, and not offered another.
    void keyboardMoveDeclined();

    X11Backend& display_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::uint32_t creation_ = 0;  // the CreateWindow's sequence number
    SurfaceTracking tracking_;
    // Never shown, or hidden since: no manager holds the window, so its
    // show-time properties may be written directly.
    bool withdrawn_ = true;
    bool popup_ = false;  // override-redirect, grabbing input while mapped
    bool modal_ = false;  // a dialog that blocks its owner: _NET_WM_STATE_MODAL
    std::uint32_t syncCounter_ = XCB_NONE;  // _NET_WM_SYNC_REQUEST_COUNTER, if any
    // What the window's _NET_WM_STATE and _NET_WM_USER_TIME hold as we
    // wrote them, so a first map writes only what differs from nothing.
    std::vector<xcb_atom_t> netState_;
    bool userTimeWritten_ = false;
    // The icon, written once the window has first been mapped.
    std::span<const std::uint32_t> icon_;
    bool iconWritten_ = false;
    // A move or size handed to the manager whose button release may still
    // reach us, if it came before the manager's grab: then the manager must
    // be told to stop, or it would go on moving with no button held.
    bool moveResizeHandedOver_ = false;
    // A keyboard move offered to the manager, until its grabs have shown
    // whether it took the keys.
    KeyboardMoveOffer keyboardMoveOffer_;
    SurfaceImage image_;
    // WM_STATE and _NET_WM_STATE as last read, and the first request of
    // that read.
    WindowFacts facts_;
    std::optional<std::uint32_t> factsReadAt_;
};

} // namespace platform::x11
