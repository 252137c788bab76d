// Startup notification, as freedesktop.org has launchers and programs do it:
// a launcher that shows a busy cursor or a taskbar entry for a program it
// starts hands it an ID in DESKTOP_STARTUP_ID. The program's first window
// carries the ID in _NET_STARTUP_ID (managers take the launch's time from
// it, against focus stealing), and once that window is shown the program
// broadcasts "remove", so the launcher stops waiting.
#pragma once

#include <string>

#include <xcb/xcb.h>

#include "platform/backends/x11/x11_atoms.h"

namespace platform::x11 {

class StartupNotification {
public:
    // Takes DESKTOP_STARTUP_ID and removes it from the environment, so that
    // programs started from this one do not answer for this launch.
    static StartupNotification FromEnvironment();

    bool pending() const { return !id_.empty(); }
    const std::string& id() const { return id_; }

    // Names `window`, about to be mapped, as the launch's.
    void nameWindow(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window) const;
    // With the window mapped, tells every listener the launch is complete;
    // only the first call does anything.
    void complete(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t root, xcb_window_t window);

private:
    std::string id_;
};

// The "remove" message for `id`, quoted as the startup-notification protocol quotes values,
// with its terminating NUL.
std::string RemoveMessage(const std::string& id);

} // namespace platform::x11
