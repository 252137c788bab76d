// The properties a surface's X window carries for the window manager: names,
// class, owner, icon, protocols, hints, and the Motif hint that removes the
// manager's decorations (the platform draws its own frame).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_atoms.h"

namespace platform::x11 {

// Our titles are 8-bit Latin-1; _NET_WM_NAME is UTF-8.
std::string Latin1ToUtf8(std::string_view latin1);


// The WM_CLASS instance name: $RESOURCE_NAME as Xlib programs honour it,
// else the program's name.
std::string InstanceName();
// The WM_CLASS class: "Kelvaro", however the program was started.
std::string ClassName();

// The _MOTIF_WM_HINTS layout, five 32-bit fields.
struct MotifWmHints {
    std::uint32_t flags = 0;
    std::uint32_t functions = 0;
    std::uint32_t decorations = 0;
    std::int32_t inputMode = 0;
    std::uint32_t status = 0;
};
constexpr std::uint32_t kMotifHintsDecorations = 1u << 1;

// Everything a new window carries from its creation on, but for WM_HINTS
// (written when it is shown) and the icon (written after that). `ownerWindow` is
// XCB_WINDOW_NONE for a surface without an owner; `syncCounter` is the XSync
// counter a manager waits on while it resizes the window, or XCB_NONE.
void WriteCreationProperties(xcb_ewmh_connection_t* ewmh, const Atoms& atoms, xcb_window_t window,
                             const SurfaceInfo& info, xcb_window_t ownerWindow, std::uint32_t syncCounter);

// WM_NAME, _NET_WM_NAME and the two icon names.
void WriteTitle(xcb_ewmh_connection_t* ewmh, xcb_window_t window, const std::string& title);

// _NET_WM_ICON, or no icon at all when `icon` is empty.
void WriteIcon(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::span<const std::uint32_t> icon);

// WM_HINTS: we take input, and a window first mapped `iconic` starts minimised.
void WriteWmHints(xcb_connection_t* connection, xcb_window_t window, bool iconic);

// WM_NORMAL_HINTS: the position and size are the program's own choice, to be
// honoured; static gravity places the window itself, not a manager's frame,
// at that position.
void WriteNormalHints(xcb_connection_t* connection, xcb_window_t window, const RECT& outer, SIZE minimum);

} // namespace platform::x11
