// The keyboard's key symbols as the server maps them, read when a key
// first needs one and read again after the mapping changes. A few lines
// over GetKeyboardMapping, where a helper library would cost the process
// another shared object for the one lookup the backend makes.
#pragma once

#include <cstdint>
#include <vector>

#include <xcb/xcb.h>

namespace platform::x11 {

class KeyboardMapping {
public:
    explicit KeyboardMapping(xcb_connection_t* connection) : connection_(connection) {}

    // The symbol in the key's first column (unshifted), or 0 (NoSymbol)
    // for a key the server maps to nothing or that it cannot tell.
    xcb_keysym_t firstSymbol(xcb_keycode_t keycode);
    // A MappingNotify: a changed keyboard mapping is read again when next needed.
    void changed(const xcb_mapping_notify_event_t& event);

private:
    void read();

    xcb_connection_t* connection_;
    bool read_ = false;
    xcb_keycode_t firstKeycode_ = 0;
    std::uint8_t symbolsPerKeycode_ = 0;
    std::vector<xcb_keysym_t> symbols_;
};

} // namespace platform::x11
