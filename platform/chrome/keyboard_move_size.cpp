#include "platform/chrome/keyboard_move_size.h"

#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/chrome/move_size_tracker.h"

namespace platform {

KeyboardMoveSize::KeyboardMoveSize(Kind kind, const RECT& start, SIZE minimum, const RECT& caption, int grip)
    : kind_(kind), start_(start), minimum_(minimum), caption_(caption), grip_(grip), rect_(start), base_(start)
{
    rebase();
}

std::optional<MoveSizeEdge> KeyboardMoveSize::edge() const
{
    if (kind_ == Kind::Move)
        return MoveSizeEdge::Move;
    switch (vertical_) {
    case Side::None:
        if (horizontal_ == Side::None)
            return std::nullopt;
        return horizontal_ == Side::Low ? MoveSizeEdge::Left : MoveSizeEdge::Right;
    case Side::Low:
        if (horizontal_ == Side::None)
            return MoveSizeEdge::Top;
        return horizontal_ == Side::Low ? MoveSizeEdge::TopLeft : MoveSizeEdge::TopRight;
    case Side::High:
        if (horizontal_ == Side::None)
            return MoveSizeEdge::Bottom;
        return horizontal_ == Side::Low ? MoveSizeEdge::BottomLeft : MoveSizeEdge::BottomRight;
    }
    return std::nullopt;
}

POINT KeyboardMoveSize::pointerAnchor() const
{
    const POINT middle{(rect_.left + rect_.right) / 2, (rect_.top + rect_.bottom) / 2};
    if (kind_ == Kind::Move) {
        if (IsEmpty(caption_))
            return middle;
        return POINT{rect_.left + (caption_.left + caption_.right) / 2, rect_.top + (caption_.top + caption_.bottom) / 2};
    }
    auto along = [](Side side, LONG low, LONG high, LONG centre) {
        return side == Side::Low ? low : side == Side::High ? high - 1 : centre;
    };
    return POINT{along(horizontal_, rect_.left, rect_.right, middle.x), along(vertical_, rect_.top, rect_.bottom, middle.y)};
}

KeyboardMoveSize::Outcome KeyboardMoveSize::key(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_RETURN:
        return Outcome::Keep;
    case VK_ESCAPE:
        rect_ = start_;
        return Outcome::Restore;
    case VK_LEFT:
        arrow(-1, 0);
        break;
    case VK_RIGHT:
        arrow(1, 0);
        break;
    case VK_UP:
        arrow(0, -1);
        break;
    case VK_DOWN:
        arrow(0, 1);
        break;
    default:
        break;
    }
    return Outcome::Going;
}

void KeyboardMoveSize::arrow(int dx, int dy)
{
    if (kind_ == Kind::Move) {
        rect_ = Offset(rect_, dx * kKeyboardMoveStep, dy * kKeyboardMoveStep);
        rebase();
        return;
    }
    // An arrow along an axis with no edge picked picks that edge; with
    // one picked it moves it.
    Side& side = dx != 0 ? horizontal_ : vertical_;
    if (side == Side::None)
        side = (dx + dy) < 0 ? Side::Low : Side::High;
    else
        rect_ = MoveSizeTracker::DraggedRect(rect_, *edge(), POINT{dx * kKeyboardMoveStep, dy * kKeyboardMoveStep},
                                             minimum_);
    rebase();
}

void KeyboardMoveSize::pointerAt(POINT screen)
{
    if (kind_ == Kind::Size && !edge()) {
        // The pointer picks the edges it comes to, as an arrow towards them would.
        if (screen.x < rect_.left + grip_)
            horizontal_ = Side::Low;
        else if (screen.x >= rect_.right - grip_)
            horizontal_ = Side::High;
        if (screen.y < rect_.top + grip_)
            vertical_ = Side::Low;
        else if (screen.y >= rect_.bottom - grip_)
            vertical_ = Side::High;
        if (edge()) {
            base_ = rect_;
            basePointer_ = screen;
        }
        return;
    }
    rect_ = MoveSizeTracker::DraggedRect(base_, *edge(), POINT{screen.x - basePointer_.x, screen.y - basePointer_.y},
                                         minimum_);
}

void KeyboardMoveSize::rebase()
{
    base_ = rect_;
    basePointer_ = pointerAnchor();
}

} // namespace platform
