#include "platform/backends/x11/x11_keyboard_move_offer.h"

namespace platform::x11 {

void KeyboardMoveOffer::offered(Instant now)
{
    state_ = State::Offered;
    until_ = now + kAnswerGrace;
}

void KeyboardMoveOffer::expire(Instant now)
{
    if (state_ == State::Offered && now >= until_)
        state_ = State::None;
}

void KeyboardMoveOffer::pointerGrabbed(Instant now)
{
    expire(now);
    if (state_ != State::Offered)
        return;
    state_ = State::PointerOnly;
    until_ = now + kKeyboardGrabGrace;
}

void KeyboardMoveOffer::pointerReleased()
{
    // A manager that let go of the pointer by itself has nothing to stop.
    // The end of a grab from before the answer (our own menu's) changes
    // nothing.
    if (state_ == State::PointerOnly)
        state_ = State::None;
}

bool KeyboardMoveOffer::declinedByKey(Instant now)
{
    expire(now);
    if (state_ != State::PointerOnly)
        return false;
    state_ = State::None;
    return true;
}

bool KeyboardMoveOffer::declinedBy(Instant now)
{
    if (state_ == State::PointerOnly && now >= until_) {
        state_ = State::None;
        return true;
    }
    expire(now);
    return false;
}

std::optional<Instant> KeyboardMoveOffer::deadline() const
{
    if (state_ == State::None)
        return std::nullopt;
    return until_;
}

} // namespace platform::x11
