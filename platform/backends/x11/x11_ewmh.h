// The EWMH properties and messages the backend uses, on plain xcb
// requests. Each is a property write, a read checked for its type and
// format, or a client message to the root, so libxcb-ewmh (whose relocated
// pages would stay dirty, 8 KiB, all the run) is not linked; its header
// still gives the atom table (`xcb_ewmh_connection_t`, which BindEwmh
// fills with our atoms) and the protocol's constants.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

namespace platform::x11::ewmh {

// Properties of the client's own windows.
void SetWmName(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::string_view utf8);
void SetWmIconName(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::string_view utf8);
void SetWmIcon(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::span<const std::uint32_t> icon);
void SetWmPid(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::uint32_t pid);
void SetWmWindowType(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::span<const xcb_atom_t> types);
void SetWmState(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::span<const xcb_atom_t> states);
void SetWmUserTime(xcb_ewmh_connection_t* ewmh, xcb_window_t window, xcb_timestamp_t time);

// Messages to the manager, sent to the root of `screen`.
xcb_void_cookie_t RequestChangeWmState(xcb_ewmh_connection_t* ewmh, int screen, xcb_window_t window,
                                       xcb_ewmh_wm_state_action_t action, xcb_atom_t first, xcb_atom_t second,
                                       xcb_ewmh_client_source_type_t source);
xcb_void_cookie_t RequestChangeActiveWindow(xcb_ewmh_connection_t* ewmh, int screen, xcb_window_t window,
                                            xcb_ewmh_client_source_type_t source, xcb_timestamp_t time,
                                            xcb_window_t currentlyActive);
xcb_void_cookie_t RequestWmMoveResize(xcb_ewmh_connection_t* ewmh, int screen, xcb_window_t window,
                                      std::uint32_t rootX, std::uint32_t rootY,
                                      xcb_ewmh_moveresize_direction_t direction, xcb_button_index_t button,
                                      xcb_ewmh_client_source_type_t source);

// Reads: ask, then take the answer. An answer of another type or format
// than EWMH gives the property, or none, is nothing.
xcb_get_property_cookie_t GetSupportingWmCheck(xcb_ewmh_connection_t* ewmh, xcb_window_t window);
std::optional<xcb_window_t> SupportingWmCheckReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie);
xcb_get_property_cookie_t GetSupported(xcb_ewmh_connection_t* ewmh, int screen);
xcb_get_property_cookie_t GetWmState(xcb_ewmh_connection_t* ewmh, xcb_window_t window);
std::optional<std::vector<xcb_atom_t>> AtomsReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie);
xcb_get_property_cookie_t GetCurrentDesktop(xcb_ewmh_connection_t* ewmh, int screen);
std::optional<std::uint32_t> CardinalReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie);

struct Geometry {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};
xcb_get_property_cookie_t GetWorkArea(xcb_ewmh_connection_t* ewmh, int screen);
// One rectangle a desktop; a trailing part of one is left out.
std::optional<std::vector<Geometry>> WorkAreaReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie);

} // namespace platform::x11::ewmh
