// The keyboard move and size that Move and Size from the window menu start.
// The arrow keys move the window a step at a time; for a size the first
// arrow picks the edge to move, an arrow across it makes that a corner, and
// further arrows move the edge or corner. Enter keeps the result, Escape
// puts the window back. The pointer may take over: it moves what the keys
// would, and a click keeps the result. This is the mode's arithmetic; the
// move/size tracker runs it in the modal loop.
#pragma once

#include <optional>

#include "platform/api/types.h"
#include "platform/backends/backend.h"

namespace platform {

// How far one arrow press moves a window or an edge, in logical pixels.
constexpr int kKeyboardMoveStep = 8;

class KeyboardMoveSize {
public:
    enum class Kind { Move, Size };
    enum class Outcome { Going, Keep, Restore };

    // `caption` is in window coordinates, empty where the window has none;
    // the pointer picks an edge once it comes within `grip` of it.
    KeyboardMoveSize(Kind kind, const RECT& start, SIZE minimum, const RECT& caption, int grip);

    Kind kind() const { return kind_; }
    const RECT& start() const { return start_; }
    const RECT& rect() const { return rect_; }
    // The edge or corner being sized, Move for a move; none while a size
    // has not picked one yet.
    std::optional<MoveSizeEdge> edge() const;
    // Where the pointer belongs: the middle of the caption for a move, the
    // middle of the window while a size has no edge, else the middle of the
    // edge or the corner.
    POINT pointerAnchor() const;

    // A key press or its repeat. Keys other than the arrows, Enter and
    // Escape change nothing.
    Outcome key(UINT virtualKey);
    // The pointer is at `screen` now.
    void pointerAt(POINT screen);

private:
    enum class Side { None, Low, High };  // Low is left or top

    void arrow(int dx, int dy);
    void rebase();

    Kind kind_;
    RECT start_;
    SIZE minimum_;
    RECT caption_;
    int grip_;
    RECT rect_;
    Side horizontal_ = Side::None;
    Side vertical_ = Side::None;
    // The pointer moves `base_` by how far it has gone from `basePointer_`,
    // as a drag does; a key press starts both afresh.
    RECT base_;
    POINT basePointer_{};
};

} // namespace platform
