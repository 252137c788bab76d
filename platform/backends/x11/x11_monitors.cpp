#include "platform/backends/x11/x11_monitors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/api/rect.h"
#include "platform/backends/x11/x11_extension_requests.h"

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

// An answer and its length in bytes; none where the server sent an error.
struct Answer {
    std::unique_ptr<void, decltype(&std::free)> reply{nullptr, &std::free};
    std::size_t length = 0;
};

Answer Wait(xcb_connection_t* connection, unsigned sequence)
{
    Answer answer;
    xcb_generic_error_t* error = nullptr;
    answer.reply.reset(xcb_wait_for_reply(connection, sequence, &error));
    std::free(error);
    if (answer.reply)
        answer.length = 32 + std::size_t{static_cast<const xcb_generic_reply_t*>(answer.reply.get())->length} * 4;
    return answer;
}

std::vector<ServerMonitor> XineramaScreens(xcb_connection_t* connection)
{
    std::vector<ServerMonitor> screens;
    if (!Present(connection, &kXineramaExtension))
        return screens;
    // Both at once: an old server's only cost is this one wait (and the
    // extension's own).
    const unsigned activeCookie = xinerama::IsActive(connection);
    const unsigned screensCookie = xinerama::QueryScreens(connection);
    const Answer active = Wait(connection, activeCookie);
    // IsActive's answer is its state, a CARD32 after the 8 bytes of header.
    std::uint32_t state = 0;
    if (active.length >= 12)
        std::memcpy(&state, static_cast<const std::uint8_t*>(active.reply.get()) + 8, sizeof state);
    const Answer reply = Wait(connection, screensCookie);
    if (state == 0 || !reply.reply)
        return screens;
    // Xinerama has no primary: its first screen is the one.
    const std::vector<xinerama::ScreenInfo> info = xinerama::Screens(reply.reply.get(), reply.length);
    for (std::size_t i = 0; i < info.size(); ++i)
        screens.push_back(ServerMonitor{RECT{info[i].x, info[i].y, info[i].x + info[i].width,
                                             info[i].y + info[i].height},
                                        i == 0});
    return screens;
}

} // namespace

MonitorQuery MonitorQuery::Send(xcb_connection_t* connection, xcb_window_t root, bool listen)
{
    MonitorQuery query;
    if (!Present(connection, &kRandrExtension))
        return query;
    query.randr_ = true;
    // The version first, as the extension wants, and in the same batch:
    // the server has taken it by the time it reads what follows.
    query.version_ = xcb_randr_query_version_cookie_t{randr::QueryVersion(connection, kMajor, kMinor)};
    query.monitors_ = xcb_randr_get_monitors_cookie_t{randr::GetMonitors(connection, root, true)};
    if (listen)
        randr::SelectInput(connection, root, kRandrNotices);
    return query;
}

std::vector<ServerMonitor> MonitorQuery::receive(xcb_connection_t* connection)
{
    std::vector<ServerMonitor> listed;
    if (!randr_)
        return XineramaScreens(connection);
    const Answer version = Wait(connection, version_.sequence);
    bool hasMonitors = false;
    if (version.length >= sizeof(xcb_randr_query_version_reply_t)) {
        xcb_randr_query_version_reply_t fields;
        std::memcpy(&fields, version.reply.get(), sizeof fields);
        hasMonitors = fields.major_version > kMajor ||
                      (fields.major_version == kMajor && fields.minor_version >= kMinor);
    }
    // Before 1.5 the request is an error, which the missing answer swallows.
    const Answer reply = Wait(connection, monitors_.sequence);
    if (!hasMonitors || !reply.reply)
        return XineramaScreens(connection);
    for (const randr::MonitorInfo& monitor : randr::Monitors(reply.reply.get(), reply.length))
        listed.push_back(ServerMonitor{
            RECT{monitor.x, monitor.y, monitor.x + monitor.width, monitor.y + monitor.height}, monitor.primary});
    return listed;
}

std::uint8_t RandrFirstEvent(xcb_connection_t* connection)
{
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, &kRandrExtension);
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
