// A second, plain XCB connection that looks at the backend's windows from
// outside, as a window manager, a pager or the user would: it reads
// properties and pixels back, sends client messages, and fakes input.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "platform/gfx/bitmap.h"
#include "platform/api/types.h"

namespace platform::x11::testing {

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    int format = 0;
    std::vector<std::uint8_t> bytes;

    bool exists() const { return type != XCB_ATOM_NONE; }
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
    std::vector<std::uint32_t> cardinals() const;
};

class Observer {
public:
    Observer();
    ~Observer();
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    bool connected() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    RECT screenRect() const;

    xcb_atom_t atom(const char* name);
    // A round trip: everything sent before has been done by the server.
    void sync();

    Property property(xcb_window_t window, const char* name);
    // The window's rectangle on the root, border excluded; null if it is gone.
    std::optional<RECT> rootGeometry(xcb_window_t window);
    bool exists(xcb_window_t window);
    bool viewable(xcb_window_t window);
    bool overrideRedirect(xcb_window_t window);
    xcb_window_t inputFocus();
    // WM_STATE's first field, or -1 without the property.
    int wmState(xcb_window_t window);
    bool hasNetState(xcb_window_t window, const char* state);
    // The window manager's check window, if a manager runs.
    std::optional<xcb_window_t> windowManager();

    // `rect` of the window's pixels as 0x00RRGGBB; null when the server refuses.
    std::optional<std::vector<Pixel>> image(xcb_window_t window, const RECT& rect);

    void sendClientMessage(xcb_window_t destination, std::uint32_t eventMask, xcb_window_t window,
                           xcb_atom_t type, std::vector<std::uint32_t> data);
    void sendProtocol(xcb_window_t window, const char* protocol, std::vector<std::uint32_t> extra = {});
    // Any core event, sent to `window` with SendEvent as a hostile client
    // would forge it (the server sets the send-event flag).
    template <typename Event>
    void forge(xcb_window_t window, std::uint32_t eventMask, const Event& event)
    {
        static_assert(sizeof(Event) <= 32);
        char wire[32] = {};
        std::memcpy(wire, &event, sizeof event);
        sendEvent(window, eventMask, wire);
    }
    void killClientOf(xcb_window_t window);

    // Faked input through XTEST, as if from the real devices.
    bool hasXTest();
    void fakeMotion(int rootX, int rootY);
    void fakeButton(int button, bool press);
    // False when no key of the keyboard carries `keysym`.
    bool fakeKey(xcb_keysym_t keysym, bool press);

    // Selects `mask` on `window` for this connection's own event queue.
    void listen(xcb_window_t window, std::uint32_t mask);
    // The first event of this connection that `match` accepts, within `limit`.
    bool waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& match,
                      std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    void sendEvent(xcb_window_t window, std::uint32_t eventMask, const char* event);

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
};

} // namespace platform::x11::testing
