// Whether keys reach a top-level window, followed from the focus and
// crossing events the server sends it. Keys reach it when the focus is the
// window itself or inside it, and also when the focus is PointerRoot (or an
// ancestor of the window, as under a focus-follows-mouse manager) and the
// pointer is inside: X reports that second way with detail Pointer, or
// only through the focus flag of the crossing events.
#pragma once

#include <cstdint>

namespace platform::x11 {

class KeyboardFocus {
public:
    bool has() const { return focusWindow_ || pointerFocus_; }
    // Whether a FocusIn (`in`) or FocusOut of `mode` says that another
    // client grabbed the keyboard while its keys came here, as a manager
    // does for a keyboard move. The focus itself stays: onFocus ignores it.
    bool takenByGrab(bool in, std::uint8_t mode) const;

    // A FocusIn (`in`) or FocusOut with its detail and mode. Focus moved by
    // a keyboard grab (a manager's Alt+Tab, our own menu) does not count:
    // it returns when the grab ends.
    void onFocus(bool in, std::uint8_t detail, std::uint8_t mode);
    // An EnterNotify (`enter`) or LeaveNotify with its detail, mode and the
    // flag that says the focus is the window or one of its ancestors.
    void onCrossing(bool enter, std::uint8_t detail, std::uint8_t mode, bool focusFlag);

private:
    bool focusWindow_ = false;   // the focus is the window or inside it
    bool pointerInside_ = false;
    bool pointerFocus_ = false;  // keys come by way of the pointer
};

} // namespace platform::x11
