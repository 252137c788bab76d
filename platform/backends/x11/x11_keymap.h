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

// The character a key of `keysym` types, as UTF-32: Latin-1 and Unicode
// keysyms, and the Cyrillic ones of Russian, Ukrainian and Belarusian
// layouts; 0 for keys that type nothing (arrows, modifiers, F-keys) and for
// symbols the platform does not read.
char32_t CharacterFromKeysym(xcb_keysym_t keysym);

// Shift, Control and Alt (Mod1) from the state field of an input event.
unsigned ModifiersFromState(std::uint16_t state);

} // namespace platform::x11
