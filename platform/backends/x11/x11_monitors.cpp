#include "platform/backends/x11/x11_monitors.h"

#include <algorithm>
#include <cstdlib>

#include <xcb/xinerama.h>

#include "platform/api/rect.h"

namespace platform::x11 {

namespace {

// GetMonitors came with 1.5.
constexpr std::uint32_t kMajor = 1;
constexpr std::uint32_t kMinor = 5;

constexpr std::uint16_t kRandrNotices = XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                        XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE;

bool Present(xcb_connection_t* connection, xcb_extension_t* extension)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    return data != nullptr && data->present;
}

std::vector<ServerMonitor> XineramaScreens(xcb_connection_t* connection)
{
    std::vector<ServerMonitor> screens;
    if (!Present(connection, &xcb_xinerama_id))
        return screens;
    // Both at once: an old server's only cost is this one wait (and the
    // extension's own).
    const xcb_xinerama_is_active_cookie_t activeCookie = xcb_xinerama_is_active(connection);
    const xcb_xinerama_query_screens_cookie_t screensCookie = xcb_xinerama_query_screens(connection);
    xcb_xinerama_is_active_reply_t* active = xcb_xinerama_is_active_reply(connection, activeCookie, nullptr);
    const bool on = active != nullptr && active->state != 0;
    std::free(active);
    xcb_xinerama_query_screens_reply_t* reply = xcb_xinerama_query_screens_reply(connection, screensCookie, nullptr);
    if (!on || reply == nullptr) {
        std::free(reply);
        return screens;
    }
    // Xinerama has no primary: its first screen is the one.
    const xcb_xinerama_screen_info_t* info = xcb_xinerama_query_screens_screen_info(reply);
    const int count = xcb_xinerama_query_screens_screen_info_length(reply);
    for (int i = 0; i < count; ++i)
        screens.push_back(ServerMonitor{RECT{info[i].x_org, info[i].y_org, info[i].x_org + info[i].width,
                                             info[i].y_org + info[i].height},
                                        i == 0});
    std::free(reply);
    return screens;
}

} // namespace

MonitorQuery MonitorQuery::Send(xcb_connection_t* connection, xcb_window_t root, bool listen)
{
    MonitorQuery query;
    if (!Present(connection, &xcb_randr_id))
        return query;
    query.randr_ = true;
    // The version first, as the extension wants, and in the same batch:
    // the server has taken it by the time it reads what follows.
    query.version_ = xcb_randr_query_version(connection, kMajor, kMinor);
    query.monitors_ = xcb_randr_get_monitors(connection, root, 1);
    if (listen)
        xcb_randr_select_input(connection, root, kRandrNotices);
    return query;
}

std::vector<ServerMonitor> MonitorQuery::receive(xcb_connection_t* connection)
{
    std::vector<ServerMonitor> listed;
    if (!randr_)
        return XineramaScreens(connection);
    xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(connection, version_, nullptr);
    const bool hasMonitors =
        version != nullptr && (version->major_version > kMajor ||
                               (version->major_version == kMajor && version->minor_version >= kMinor));
    std::free(version);
    // Before 1.5 the request is an error, which the reply's null swallows.
    xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(connection, monitors_, nullptr);
    if (!hasMonitors || reply == nullptr) {
        std::free(reply);
        return XineramaScreens(connection);
    }
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem; xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& monitor = *it.data;
        listed.push_back(ServerMonitor{
            RECT{monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height}, monitor.primary != 0});
    }
    std::free(reply);
    return listed;
}

std::uint8_t RandrFirstEvent(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &xcb_randr_id);
    return data != nullptr && data->present ? data->first_event : 0;
}

MonitorList ArrangeMonitors(std::span<const ServerMonitor> listed, const RECT& screen,
                            const std::optional<RECT>& desktopWorkArea)
{
    MonitorList monitors;
    bool primaryKept = false;
    for (const ServerMonitor& server : listed) {
        const RECT rect = Intersect(server.rect, screen);
        if (IsEmpty(rect))
            continue;
        const auto same = std::find_if(monitors.begin(), monitors.end(),
                                       [&](const Monitor& kept) { return kept.rect == rect; });
        if (same != monitors.end()) {
            // Two names for one area (a monitor set over an output's own):
            // primary if either is.
            if (server.primary && !primaryKept)
                same->primary = primaryKept = true;
            continue;
        }
        const bool primary = server.primary && !primaryKept;
        primaryKept = primaryKept || primary;
        monitors.push_back(Monitor{rect, rect, primary});
    }
    if (monitors.empty())
        monitors.push_back(Monitor{screen, screen, true});
    if (!primaryKept)
        monitors.front().primary = true;
    for (Monitor& monitor : monitors) {
        if (!desktopWorkArea)
            continue;
        // A work area that leaves nothing of a monitor (a forged one, or
        // one for another layout) counts for nothing there.
        const RECT area = Intersect(*desktopWorkArea, monitor.rect);
        if (!IsEmpty(area))
            monitor.workArea = area;
    }
    return monitors;
}

} // namespace platform::x11
