// The harness's own view of the display, as any other X client would have
// it: it sees top-level windows being mapped, is told by the DAMAGE
// extension whenever a window's pixels change, reads them back, and asks a
// window to close the way a window manager does.
//
// Every event is stamped with the monotonic time it was read from the
// socket. Events XCB reads while it waits for a reply are stamped when the
// reply comes, at most one round trip late.
#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "monotonic_clock.h"
#include "x_observer.h"

namespace bench {

struct Region {
    int x = 0, y = 0, width = 0, height = 0;
};

class DisplayObserver {
public:
    // Connects and watches the root window's children. Throws
    // std::runtime_error without a display or without DAMAGE.
    explicit DisplayObserver(const std::string& display);
    DisplayObserver(const DisplayObserver&) = delete;
    DisplayObserver& operator=(const DisplayObserver&) = delete;

    enum class Wake { Event, Timeout, ProgramEnded, DisplayLost };
    struct Event {
        std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> raw{nullptr, &std::free};
        Nanoseconds receivedAt = 0;
        int type() const { return raw->response_type & 0x7f; }
    };

    // The next event, or why there is none before `deadline`: the process
    // behind `exitFd` ended (a pidfd), or the display went away.
    Wake next(Nanoseconds deadline, int exitFd, Event& event);

    // The window a MapNotify names, if it is a child of the root.
    static xcb_window_t MappedWindow(const Event& event);
    bool isDamageNotify(const Event& event) const;

    std::string windowName(xcb_window_t window);

    // From now on each change to `window` brings one damage event, until
    // the next countInk() takes note of it.
    void watchDamage(xcb_window_t window);
    // Re-arms the damage report, then counts the pixels of `region` (window
    // coordinates) that are not white; -1 if the window cannot be read.
    long countInk(xcb_window_t window, const Region& region);

    // Sends WM_DELETE_WINDOW, as a window manager does for a close button.
    void requestClose(xcb_window_t window);

private:
    void keepQueuedEvents();

    // The connection, its properties and client messages; this class adds
    // the damage reports and the time stamps.
    std::unique_ptr<kelvaro::xtest::XObserver> observer_;
    xcb_connection_t* connection_ = nullptr;
    std::uint8_t damageEventBase_ = 0;
    xcb_damage_damage_t damage_ = 0;
    std::deque<Event> queued_;
};

} // namespace bench
