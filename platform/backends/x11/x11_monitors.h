// The X server's monitors: RandR 1.5's list where the server has it,
// Xinerama's screens where that is all there is, else the root as the one
// monitor. Asked for with start-up's batch and again whenever the server
// says its screen or outputs changed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "platform/backends/monitor.h"

namespace platform::x11 {

// One monitor as the server lists it, in root coordinates.
struct ServerMonitor {
    RECT rect{};
    bool primary = false;
};

// The questions in flight: sent beside others, read when their batch is.
class MonitorQuery {
public:
    // Asks for the RandR version and its monitors, where the server has
    // RandR (known from the extension data, fetched earlier so this costs
    // no wait); with `listen`, also selects its notices on the root.
    static MonitorQuery Send(xcb_connection_t* connection, xcb_window_t root, bool listen);
    // The monitors the server lists; empty where it lists none (no RandR
    // 1.5 and no active Xinerama), for the caller to take the root. Only a
    // server without RandR 1.5 waits here, twice: for Xinerama's extension
    // data, then for its answers.
    std::vector<ServerMonitor> receive(xcb_connection_t* connection);

private:
    bool randr_ = false;
    xcb_randr_query_version_cookie_t version_{};
    xcb_randr_get_monitors_cookie_t monitors_{};
};

// The first event code of RandR's notices (ScreenChangeNotify, then
// Notify), 0 where the server has no RandR. Known without a wait once the
// extension data has come.
std::uint8_t RandrFirstEvent(xcb_connection_t* connection);

// The monitors the platform works with: each of the server's clipped to
// the screen (a monitor the screen shrank away from is gone), duplicates
// dropped, one primary (the first where the server marks none, or where
// its primary is gone), and each with its work area: `desktopWorkArea`
// (a manager's _NET_WORKAREA, which spans the whole desktop) within the
// monitor, else the whole monitor. None left gives the screen itself.
MonitorList ArrangeMonitors(std::span<const ServerMonitor> listed, const RECT& screen,
                            const std::optional<RECT>& desktopWorkArea);

} // namespace platform::x11
