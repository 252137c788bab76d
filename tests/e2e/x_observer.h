// A plain XCB connection that looks at the program from outside, as the user,
// a pager or a window manager would: it finds the program's windows, reads
// their geometry and properties, reads pixels back, sends the client
// messages a window manager or taskbar sends, and fakes input through XTEST.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/api/types.h"
#include "screen_image.h"

namespace kelvaro::e2e {

class XObserver {
public:
    // Null with `error` set when the display cannot be reached or lacks XTEST.
    static std::unique_ptr<XObserver> Connect(const std::string& display, std::string& error);
    ~XObserver();
    XObserver(const XObserver&) = delete;
    XObserver& operator=(const XObserver&) = delete;

    xcb_window_t root() const { return root_; }
    RECT screenRect() const { return screen_; }
    bool broken() const;
    xcb_atom_t atom(const char* name);
    // A round trip: the server has carried out everything sent before.
    void sync();

    // Windows anywhere below the root (window-manager frames included) whose
    // _NET_WM_PID is `pid`.
    std::vector<xcb_window_t> windowsOf(pid_t pid);
    bool exists(xcb_window_t window);
    bool viewable(xcb_window_t window);
    // The window's outer rectangle on the root, border excluded.
    std::optional<RECT> rootGeometry(xcb_window_t window);

    // Property values; empty when absent.
    std::string text(xcb_window_t window, const char* property);
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* property);
    std::vector<std::string> strings(xcb_window_t window, const char* property);  // NUL-separated
    // WM_STATE's state field: 1 normal, 3 iconic, -1 none (withdrawn).
    int wmState(xcb_window_t window);
    bool hasNetWmState(xcb_window_t window, const char* state);
    xcb_window_t transientFor(xcb_window_t window);

    // The running EWMH window manager's check window, if one runs.
    std::optional<xcb_window_t> windowManager();
    // _NET_WORKAREA for the current desktop, or the screen without one.
    RECT workArea();

    // A plain top-level window of the observer's own, mapped; for finding out
    // whether a window manager manages new windows yet.
    xcb_window_t createProbeWindow();
    void destroyWindow(xcb_window_t window);

    xcb_window_t inputFocus();
    void setInputFocus(xcb_window_t window);
    // A ConfigureWindow as any client may send; a manager may adjust it.
    void moveWindow(xcb_window_t window, int x, int y);

    // Pixels of `rect` on the root, as the screen shows them.
    std::optional<ScreenImage> capture(const RECT& rootRect);

    // Faked input, as if from the real mouse and keyboard.
    void movePointer(POINT rootPosition);
    void button(int button, bool press);
    void click(POINT rootPosition);
    // False when the keyboard has no key for `keysym`.
    bool key(xcb_keysym_t keysym, bool press);
    // Presses the keys in order, then releases them in reverse.
    bool chord(const std::vector<xcb_keysym_t>& keysyms);

    // Events forged with SendEvent, as a hostile client sends them: a key
    // with modifier state `state`, a button at `windowPoint`, a notice of
    // a new geometry.
    bool forgeKey(xcb_window_t window, xcb_keysym_t keysym, bool press, std::uint16_t state);
    void forgeButton(xcb_window_t window, POINT windowPoint, int button, bool press);
    void forgeConfigure(xcb_window_t window, const RECT& rect);
    // Whether another client holds the pointer or keyboard grabbed.
    bool inputGrabbedElsewhere();

    // WM_PROTOCOLS/WM_DELETE_WINDOW, as a window manager sends it.
    void sendDeleteWindow(xcb_window_t window);
    // Requests to the window manager, as a pager or taskbar sends them.
    void requestClose(xcb_window_t window);
    void requestActivate(xcb_window_t window);

private:
    XObserver(xcb_connection_t* connection, xcb_screen_t* screen);
    void sendClientMessage(xcb_window_t destination, std::uint32_t mask, xcb_window_t window, xcb_atom_t type,
                           const std::vector<std::uint32_t>& data);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    RECT screen_;
    xcb_key_symbols_t* keySymbols_ = nullptr;
};

} // namespace kelvaro::e2e
