// What one X event tells the backend, decoded and typed: a notice for one of
// our surfaces, or for the display as a whole. A notice is plain data; the
// surface or the display it concerns decides what follows from it.
#pragma once

#include <cstdint>
#include <variant>

#include <xcb/xcb.h>

#include "platform/backends/backend.h"

namespace platform::x11 {

// What every device event carries: where the pointer was, which modifiers
// were held, and the server's time of it.
struct InputFacts {
    POINT position{};        // in the surface
    POINT screenPosition{};  // on the root
    unsigned modifiers = 0;  // Modifier bits
    xcb_timestamp_t time = XCB_CURRENT_TIME;
};

namespace notice {

// A part of the window to show again; `last` ends the server's series.
struct Exposed {
    RECT area{};
    bool last = true;
};
// The window's place and size as a ConfigureNotify gave them. A synthetic
// one (another client's, or a manager's for a move) is in root coordinates
// and its size is never to be believed; a real one is relative to the
// parent.
struct Configured {
    POINT origin{};
    SIZE size{};
    bool synthetic = false;
};
// The window has been put into a manager's frame, or handed back to the root
// at `origin`.
struct Reparented {
    bool toRoot = false;
    POINT origin{};
};
struct Mapped {
    bool mapped = true;
};
// WM_STATE or _NET_WM_STATE changed: the manager's word on the show state.
struct StateProperty {};
// The server destroyed the window (another client did it).
struct Destroyed {};
struct CloseRequested {};
// _NET_WM_PING: the message goes back to the root as it came.
struct Ping {
    xcb_client_message_event_t message{};
};
// _NET_WM_SYNC_REQUEST: the counter's value once the coming resize is painted.
struct SyncRequest {
    std::uint64_t value = 0;
};
struct Focus {
    bool in = true;
    std::uint8_t detail = 0;
    std::uint8_t mode = 0;
};
struct Crossing {
    bool enter = true;
    std::uint8_t detail = 0;
    std::uint8_t mode = 0;
    bool focusFlag = false;  // the focus is the window or one of its ancestors
    InputFacts input;
};
struct Button {
    bool press = true;
    PointerButton button = PointerButton::Left;
    InputFacts input;
};
struct Motion {
    InputFacts input;
};
struct Key {
    bool press = true;
    xcb_keycode_t keycode = 0;
    InputFacts input;
};

// For the display as a whole.
// The server's notice of the root: its size, which may be the size it had
// (the server sends one when a monitor is set or taken away too).
struct ScreenResized {
    int width = 0;
    int height = 0;
};
// RandR says the screen's outputs, monitors or size changed: the monitors
// are to be asked for again.
struct MonitorsMayHaveChanged {};
// A manager may have come or gone, or changed what it supports.
struct ManagerMayHaveChanged {};
struct WorkAreaMayHaveChanged {};
// The root's note of where the accessibility bus is changed.
struct AccessibilityBusChanged {};
// The root's RESOURCE_MANAGER changed: the desktop's X resources.
struct ResourcesChanged {};
struct KeyboardMappingChanged {
    xcb_mapping_notify_event_t event{};
};
// A request the server refused, by its major opcode and the sequence number
// it was sent with; unchecked requests are answered this way or not at all.
struct RequestFailed {
    std::uint8_t majorCode = 0;
    std::uint8_t errorCode = 0;
};

} // namespace notice

using NoticeKind =
    std::variant<std::monostate, notice::Exposed, notice::Configured, notice::Reparented, notice::Mapped,
                 notice::StateProperty, notice::Destroyed, notice::CloseRequested, notice::Ping,
                 notice::SyncRequest, notice::Focus, notice::Crossing, notice::Button, notice::Motion, notice::Key,
                 notice::ScreenResized, notice::MonitorsMayHaveChanged, notice::ManagerMayHaveChanged,
                 notice::WorkAreaMayHaveChanged, notice::AccessibilityBusChanged, notice::ResourcesChanged,
                 notice::KeyboardMappingChanged, notice::RequestFailed>;

struct Notice {
    // The surface it concerns; kNoSurface for the display's own notices
    // and for events that mean nothing.
    SurfaceId surface = kNoSurface;
    // XCB's full sequence number of the event: the last request the server
    // had handled when it made it.
    std::uint32_t sequence = 0;
    NoticeKind what;

    bool empty() const { return std::holds_alternative<std::monostate>(what); }
};

} // namespace platform::x11
