// A plain XCB connection that looks at a display from outside, as the user,
// a pager or a window manager would: it finds a program's windows, reads
// their geometry and properties, reads pixels back, sends the client
// messages a window manager or taskbar sends, and fakes input through XTEST.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/api/types.h"
#include "screen_image.h"

namespace kelvaro::xtest {

struct Property {
    xcb_atom_t type = XCB_ATOM_NONE;
    int format = 0;
    std::vector<std::uint8_t> bytes;

    bool exists() const { return type != XCB_ATOM_NONE; }
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
    // The values of a format-32 property; empty for any other format.
    std::vector<std::uint32_t> cardinals() const;
};

class XObserver {
public:
    // Null with `error` set when the display cannot be reached or lacks XTEST.
    static std::unique_ptr<XObserver> Connect(const std::string& display, std::string& error);
    // Connects to $DISPLAY; connected() tells whether that worked.
    XObserver();
    ~XObserver();
    XObserver(const XObserver&) = delete;
    XObserver& operator=(const XObserver&) = delete;

    bool connected() const { return connection_ != nullptr; }
    xcb_connection_t* connection() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    RECT screenRect() const;
    bool broken() const;
    xcb_atom_t atom(const char* name);
    // A round trip: the server has carried out everything sent before.
    void sync();

    // Windows anywhere below the root (window-manager frames included) whose
    // _NET_WM_PID is `pid`.
    std::vector<xcb_window_t> windowsOf(pid_t pid);
    bool exists(xcb_window_t window);
    bool viewable(xcb_window_t window);
    bool overrideRedirect(xcb_window_t window);
    // The window's outer rectangle on the root, border excluded.
    std::optional<RECT> rootGeometry(xcb_window_t window);
    // The window's parent: the root, or a window manager's frame.
    xcb_window_t parent(xcb_window_t window);
    // The child of the root that holds `window`: a manager's outermost
    // frame, or the window itself when nothing reparented it.
    xcb_window_t topLevelOf(xcb_window_t window);

    Property property(xcb_window_t window, const char* name);
    // Property values; empty when absent or of another format.
    std::string text(xcb_window_t window, const char* property);  // format 8
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* property);
    std::vector<std::string> strings(xcb_window_t window, const char* property);  // NUL-separated
    // WM_STATE's state field: 1 normal, 3 iconic, -1 none (withdrawn).
    int wmState(xcb_window_t window);
    bool hasNetWmState(xcb_window_t window, const char* state);
    xcb_window_t transientFor(xcb_window_t window);
    // The value of the XSync counter the window names in
    // _NET_WM_SYNC_REQUEST_COUNTER; null without one.
    std::optional<std::int64_t> syncCounterValue(xcb_window_t window);

    // The running EWMH window manager's check window, if it names itself.
    std::optional<xcb_window_t> windowManager();
    // The owner of the ICCCM WM_S<screen> selection, which any manager that
    // follows ICCCM 2.0 holds.
    std::optional<xcb_window_t> managerSelectionOwner();
    // True when another client holds SubstructureRedirect on the root: the
    // mark of a window manager, even one that announces itself nowhere.
    bool rootIsRedirected();
    // _NET_WORKAREA for the current desktop, or the screen without one.
    RECT workArea();

    // A plain top-level window of the observer's own at `rect`, asking to
    // be placed there (USPosition), titled `title` and mapped.
    xcb_window_t createWindow(const RECT& rect, const std::string& title);
    // A small one at (0, 0): for finding out whether a window manager
    // manages new windows yet.
    xcb_window_t createProbeWindow();
    // A panel along the bottom of the screen, `height` pixels tall: a dock
    // window that reserves its strip with _NET_WM_STRUT_PARTIAL (and the
    // older _NET_WM_STRUT), as a desktop's taskbar does.
    xcb_window_t createPanel(int height);
    void destroyWindow(xcb_window_t window);
    // Takes `window` into a new window of the observer's, then destroys
    // that one, and with it `window`.
    void destroyWithNewParent(xcb_window_t window);

    xcb_window_t inputFocus();
    // Whether keys go to `window`: it has the focus, or the focus follows
    // the pointer (PointerRoot, as twm leaves it) and the pointer is on it.
    bool keysGoTo(xcb_window_t window);
    void setInputFocus(xcb_window_t window);
    // Whether another client holds the pointer grabbed, as a window manager
    // does through a move. Found by trying a grab, let go at once.
    bool pointerGrabbed();
    // A ConfigureWindow as any client may send; a manager may adjust it.
    void moveWindow(xcb_window_t window, int x, int y);
    // A MapWindow of another client's window, as a pager or an ICCCM
    // manager's icon does to bring an iconic window back.
    void mapWindow(xcb_window_t window);

    // Pixels of `rect` on the root, as the screen shows them.
    std::optional<ScreenImage> capture(const RECT& rootRect);
    // Pixels of `rect` in `window`'s coordinates; null when the server refuses.
    std::optional<ScreenImage> image(xcb_window_t window, const RECT& rect);

    // Faked input, as if from the real mouse and keyboard.
    bool hasXTest();
    void movePointer(POINT rootPosition);
    void button(int button, bool press);
    void click(POINT rootPosition);
    // Two clicks at one place, sent together so that the server stamps
    // them a moment apart however busy the machine is: a double-click
    // whatever double-click time the program or the manager keeps.
    void doubleClick(POINT rootPosition);
    // False when the keyboard has no key for `keysym`.
    bool key(xcb_keysym_t keysym, bool press);
    // Presses the keys in order, then releases them in reverse.
    bool chord(const std::vector<xcb_keysym_t>& keysyms);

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
    // Forged events of the kinds the end-to-end tests send: a key with
    // modifier state `state`, a button at `windowPoint`, a notice of a new
    // geometry.
    bool forgeKey(xcb_window_t window, xcb_keysym_t keysym, bool press, std::uint16_t state);
    void forgeButton(xcb_window_t window, POINT windowPoint, int button, bool press);
    void forgeConfigure(xcb_window_t window, const RECT& rect);
    // Whether another client holds the pointer or keyboard grabbed.
    bool inputGrabbedElsewhere();
    // Whether another client holds the keyboard grabbed.
    bool keyboardGrabbedElsewhere();

    void sendClientMessage(xcb_window_t destination, std::uint32_t eventMask, xcb_window_t window,
                           xcb_atom_t type, const std::vector<std::uint32_t>& data);
    // WM_PROTOCOLS/`protocol` with the given further data, as a manager sends it.
    void sendProtocol(xcb_window_t window, const char* protocol, std::vector<std::uint32_t> extra = {});
    // WM_PROTOCOLS/WM_DELETE_WINDOW, as a window manager sends it.
    void sendDeleteWindow(xcb_window_t window);
    // Requests to the window manager, as a pager or taskbar sends them.
    void requestClose(xcb_window_t window);
    void requestActivate(xcb_window_t window);
    // Ends the connection that made `window`, as xkill does.
    void killClientOf(xcb_window_t window);

    // Selects `mask` on `window` for this connection's own event queue.
    void listen(xcb_window_t window, std::uint32_t mask);
    // The first event of this connection that `match` accepts, within `limit`.
    bool waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& match,
                      std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    XObserver(xcb_connection_t* connection);
    void sendEvent(xcb_window_t window, std::uint32_t eventMask, const char* event);

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    xcb_key_symbols_t* keySymbols_ = nullptr;
};

} // namespace kelvaro::xtest
