// A keyboard move or size offered to the window manager
// (_NET_WM_MOVERESIZE_MOVE_KEYBOARD or SIZE_KEYBOARD), followed by the grabs
// its answer shows on the window. A manager that takes the keyboard move
// grabs the keyboard. One that grabs only the pointer has started a pointer
// move that only a click would end (fluxbox does this): it has not taken the
// keyboard move, so it is told to stop, the program's own keyboard mode has
// the keys, and that manager is not offered keyboard moves again.
#pragma once

#include <optional>

#include "platform/backends/backend.h"

namespace platform::x11 {

class KeyboardMoveOffer {
public:
    // How long after its pointer grab a manager may take to grab the
    // keyboard too. Both grabs answer one message, so they come together.
    static constexpr Instant kKeyboardGrabGrace = std::chrono::milliseconds(250);
    // How long an offer no grab has answered is watched. Past it, a grab is
    // no answer to the offer (a click-to-focus grab, another client's).
    static constexpr Instant kAnswerGrace = std::chrono::seconds(2);

    // The offer was sent at `now`; it replaces any earlier one.
    void offered(Instant now);
    // The offer is over: taken back, or a click or a pointer move began.
    void ended() { state_ = State::None; }

    // Another client grabbed the keyboard while its keys came to the
    // window: a manager that took the keyboard move. Nothing more to watch.
    void keyboardGrabbed() { state_ = State::None; }
    // The pointer left the window for another client's grab (a LeaveNotify
    // of mode Grab), or that grab ended (a crossing of mode Ungrab).
    void pointerGrabbed(Instant now);
    void pointerReleased();

    // A key reached the window at `now`. True when that shows the manager
    // answered with a pointer move only: the keyboard is not grabbed while
    // its pointer grab holds. The offer is then over.
    bool declinedByKey(Instant now);
    // True when, by `now`, the manager has held only the pointer past the
    // grace time. The offer is then over.
    bool declinedBy(Instant now);

    // When declinedBy or the end of an unanswered offer falls due.
    std::optional<Instant> deadline() const;

private:
    enum class State { None, Offered, PointerOnly };
    void expire(Instant now);

    State state_ = State::None;
    Instant until_{};
};

} // namespace platform::x11
