// What a managed surface remembers of its conversation with the window
// manager between events, and the pure rules by which the manager's answers
// become what the core is told.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_keyboard_focus.h"
#include "platform/backends/x11/x11_notices.h"

namespace platform::x11 {

// A manager carries out a change in steps (an iconic window is mapped, then
// loses its iconic state, then is maximised), and each step can be read
// back as a state. While a change is pending, states on its way are not
// reported; one that is not, or the pending change outliving `until`, ends
// the wait and the state is reported as it is.
struct PendingState {
    SurfaceState from = SurfaceState::Hidden;
    SurfaceState target = SurfaceState::Normal;
    Instant until{};
};

bool IsOnTheWay(const PendingState& pending, SurfaceState state);

// Who carries out show states: nobody (the platform maps, unmaps and sizes
// windows itself), an ICCCM manager (it iconifies and restores; the
// platform sizes a maximised window itself), or an EWMH manager (it does
// all of it, and says so in _NET_WM_STATE).
enum class Manager { None, Icccm, Ewmh };

struct SurfaceTracking {
    SurfaceId id = kNoSurface;
    // What the core believes, whether it asked for it or was told: events
    // that would only repeat it are not sent.
    SurfaceState state = SurfaceState::Hidden;
    RECT rect{};
    // The size the server last reported, which a request for another size
    // does not change: a manager that refuses one says so with a synthetic
    // notice, whose size is not to be believed.
    SIZE serverSize{};
    KeyboardFocus keyboard;
    bool focused = false;  // as last reported: keyboard.has() then
    bool mapped = false;
    // A window manager has put the window inside a frame of its own, so a
    // real ConfigureNotify's position is relative to that frame.
    bool reparented = false;
    // Expose rectangles gathered until the server's series of them ends.
    RECT exposed{};
    // The sequence numbers of the core's latest state and geometry requests,
    // until an event shows the server has handled them. Notices generated
    // before that describe what the request replaces: acted on, they would
    // tell the core of a state it has just left.
    std::optional<std::uint32_t> stateRequest;
    std::optional<std::uint32_t> geometryRequest;
    // A state change asked of the window manager and not yet seen done.
    std::optional<PendingState> pendingState;
    // A change of place or size asked of the window manager and not yet
    // answered by any notice: when this passes, the server is asked where
    // the window is.
    std::optional<Instant> geometryAnswerDue;
    // _NET_WM_SYNC_REQUEST: the value the manager asked the window's counter
    // to take once the resize that follows is painted, and whether that
    // resize's configure notice has come.
    std::optional<std::uint64_t> syncValue;
    bool syncConfigured = false;
};

// True when an event with `sequence` was generated before the server handled
// `request`; the first later event ends the wait.
bool PredatesRequest(std::optional<std::uint32_t>& request, std::uint32_t sequence);

// The window manager's word on a window: WM_STATE and _NET_WM_STATE.
struct WindowFacts {
    bool iconic = false;        // WM_STATE is IconicState
    bool hidden = false;        // _NET_WM_STATE_HIDDEN
    bool maximizedVert = false; // _NET_WM_STATE_MAXIMIZED_VERT
    bool maximizedHorz = false; // _NET_WM_STATE_MAXIMIZED_HORZ
};

// The show state the window is in now, or null when its properties say
// nothing the core can use: while the core keeps it hidden, while a manager
// has it unmapped between states, or, without a manager, while it is where
// the core put it. Without a manager only an outside map (a dying manager
// restoring its windows) changes a minimised window to normal; an ICCCM
// manager decides only between iconic and not.
std::optional<SurfaceState> DeriveState(const SurfaceTracking& tracking, const WindowFacts& facts,
                                        Manager manager);

// The state to report after the manager's word on the window (its map
// state or its properties, read as `facts`), or null when there is nothing
// new: a step on the way to a state asked for, before `now` passes its
// grace time, is not reported. Updates `tracking` to what is reported.
std::optional<SurfaceState> TakeStateAnswer(SurfaceTracking& tracking, const WindowFacts& facts, Manager manager,
                                            Instant now);

// The rectangle to report after the server's word on the window's place and
// size, or null when the core has it already. Any such word answers the
// geometry asked for, whatever it grants.
std::optional<RECT> TakeGeometryAnswer(SurfaceTracking& tracking, const RECT& rect);

// Gathers an Expose series; the whole area once its last part has come, or
// null before that and for a series that covered nothing.
std::optional<RECT> GatherExposed(SurfaceTracking& tracking, const notice::Exposed& expose);

// Where a ConfigureNotify puts the window, in root coordinates. A synthetic
// notice (another client's, or a manager's for a move alone, which ICCCM
// has it send in root coordinates) gives the position, never the size: that
// stays the server's last word, which is not the one asked for when the
// manager refused it. A real notice gives the size; its position is the
// root's for a window that hangs there, and for a framed one is relative to
// the frame: then `framed` is where the server says the window is.
bool NeedsRootPosition(const SurfaceTracking& tracking, const notice::Configured& configure);
RECT ConfiguredRect(SurfaceTracking& tracking, const notice::Configured& configure, POINT framed);

} // namespace platform::x11
