// Translation of X key symbols and modifier masks into the platform's
// virtual-key codes and Modifier bits.
#pragma once

#include <cstdint>

#include <xcb/xcb.h>

#include "platform/api/types.h"

namespace platform::x11 {

// The virtual-key code of the key that carries `keysym` in its first column,
// or 0 for keys the platform has no code for.
UINT VirtualKeyFromKeysym(xcb_keysym_t keysym);

// Shift, Control and Alt (Mod1) from the state field of an input event.
unsigned ModifiersFromState(std::uint16_t state);

} // namespace platform::x11
