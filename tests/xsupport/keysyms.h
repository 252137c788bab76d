// The few X keysyms the tests type.
#pragma once

#include <xcb/xcb.h>

namespace kelvaro::xtest::keysym {

constexpr xcb_keysym_t kReturn = 0xff0d;
constexpr xcb_keysym_t kEscape = 0xff1b;
constexpr xcb_keysym_t kF4 = 0xffc1;
constexpr xcb_keysym_t kAltLeft = 0xffe9;
constexpr xcb_keysym_t kSpace = 0x0020;

} // namespace kelvaro::xtest::keysym
