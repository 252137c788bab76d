#include "platform/backends/x11/x11_ewmh.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::x11::ewmh {
namespace {

// As much as any of these lists may hold: no limit but the server's.
constexpr std::uint32_t kWholeList = UINT32_MAX;

void Replace(xcb_ewmh_connection_t* ewmh, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
             std::uint8_t format, std::uint32_t count, const void* data)
{
    xcb_change_property(ewmh->connection, XCB_PROP_MODE_REPLACE, window, property, type, format, count, data);
}

xcb_void_cookie_t SendToRoot(xcb_ewmh_connection_t* ewmh, int screen, xcb_window_t window, xcb_atom_t type,
                             const std::uint32_t (&data)[5])
{
    // The manager hears these through its redirect on the root.
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::memcpy(message.data.data32, data, sizeof data);
    char event[32];
    static_assert(sizeof message == sizeof event);
    std::memcpy(event, &message, sizeof event);
    return xcb_send_event(ewmh->connection, 0, ewmh->screens[screen]->root,
                          XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT, event);
}

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

// The answer's 32-bit values, when it is of `type` in format 32.
std::optional<std::vector<std::uint32_t>> Words(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie,
                                                xcb_atom_t type)
{
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(
        xcb_get_property_reply(ewmh->connection, cookie, nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return std::nullopt;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    const auto count = static_cast<std::size_t>(xcb_get_property_value_length(reply.get())) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

} // namespace

void SetWmName(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::string_view utf8)
{
    Replace(ewmh, window, ewmh->_NET_WM_NAME, ewmh->UTF8_STRING, 8, static_cast<std::uint32_t>(utf8.size()),
            utf8.data());
}

void SetWmIconName(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::string_view utf8)
{
    Replace(ewmh, window, ewmh->_NET_WM_ICON_NAME, ewmh->UTF8_STRING, 8, static_cast<std::uint32_t>(utf8.size()),
            utf8.data());
}

void SetWmIcon(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::span<const std::uint32_t> icon)
{
    Replace(ewmh, window, ewmh->_NET_WM_ICON, XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(icon.size()),
            icon.data());
}

void SetWmPid(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::uint32_t pid)
{
    Replace(ewmh, window, ewmh->_NET_WM_PID, XCB_ATOM_CARDINAL, 32, 1, &pid);
}

void SetWmWindowType(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::span<const xcb_atom_t> types)
{
    Replace(ewmh, window, ewmh->_NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(types.size()),
            types.data());
}

void SetWmState(xcb_ewmh_connection_t* ewmh, xcb_window_t window, std::span<const xcb_atom_t> states)
{
    Replace(ewmh, window, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()),
            states.data());
}

void SetWmUserTime(xcb_ewmh_connection_t* ewmh, xcb_window_t window, xcb_timestamp_t time)
{
    Replace(ewmh, window, ewmh->_NET_WM_USER_TIME, XCB_ATOM_CARDINAL, 32, 1, &time);
}

xcb_void_cookie_t RequestChangeWmState(xcb_ewmh_connection_t* ewmh, int screen, xcb_window_t window,
                                       xcb_ewmh_wm_state_action_t action, xcb_atom_t first, xcb_atom_t second,
                                       xcb_ewmh_client_source_type_t source)
{
    return SendToRoot(ewmh, screen, window, ewmh->_NET_WM_STATE, {action, first, second, source, 0});
}

xcb_void_cookie_t RequestChangeActiveWindow(xcb_ewmh_connection_t* ewmh, int screen, xcb_window_t window,
                                            xcb_ewmh_client_source_type_t source, xcb_timestamp_t time,
                                            xcb_window_t currentlyActive)
{
    return SendToRoot(ewmh, screen, window, ewmh->_NET_ACTIVE_WINDOW, {source, time, currentlyActive, 0, 0});
}

xcb_void_cookie_t RequestWmMoveResize(xcb_ewmh_connection_t* ewmh, int screen, xcb_window_t window,
                                      std::uint32_t rootX, std::uint32_t rootY,
                                      xcb_ewmh_moveresize_direction_t direction, xcb_button_index_t button,
                                      xcb_ewmh_client_source_type_t source)
{
    return SendToRoot(ewmh, screen, window, ewmh->_NET_WM_MOVERESIZE, {rootX, rootY, direction, button, source});
}

xcb_get_property_cookie_t GetSupportingWmCheck(xcb_ewmh_connection_t* ewmh, xcb_window_t window)
{
    return xcb_get_property(ewmh->connection, 0, window, ewmh->_NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW, 0, 1);
}

std::optional<xcb_window_t> SupportingWmCheckReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie)
{
    const std::optional<std::vector<std::uint32_t>> words = Words(ewmh, cookie, XCB_ATOM_WINDOW);
    if (!words || words->size() != 1)
        return std::nullopt;
    return words->front();
}

xcb_get_property_cookie_t GetSupported(xcb_ewmh_connection_t* ewmh, int screen)
{
    return xcb_get_property(ewmh->connection, 0, ewmh->screens[screen]->root, ewmh->_NET_SUPPORTED, XCB_ATOM_ATOM,
                            0, kWholeList);
}

xcb_get_property_cookie_t GetWmState(xcb_ewmh_connection_t* ewmh, xcb_window_t window)
{
    return xcb_get_property(ewmh->connection, 0, window, ewmh->_NET_WM_STATE, XCB_ATOM_ATOM, 0, kWholeList);
}

std::optional<std::vector<xcb_atom_t>> AtomsReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie)
{
    return Words(ewmh, cookie, XCB_ATOM_ATOM);
}

xcb_get_property_cookie_t GetCurrentDesktop(xcb_ewmh_connection_t* ewmh, int screen)
{
    return xcb_get_property(ewmh->connection, 0, ewmh->screens[screen]->root, ewmh->_NET_CURRENT_DESKTOP,
                            XCB_ATOM_CARDINAL, 0, 1);
}

std::optional<std::uint32_t> CardinalReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie)
{
    const std::optional<std::vector<std::uint32_t>> words = Words(ewmh, cookie, XCB_ATOM_CARDINAL);
    if (!words || words->size() != 1)
        return std::nullopt;
    return words->front();
}

xcb_get_property_cookie_t GetWorkArea(xcb_ewmh_connection_t* ewmh, int screen)
{
    return xcb_get_property(ewmh->connection, 0, ewmh->screens[screen]->root, ewmh->_NET_WORKAREA,
                            XCB_ATOM_CARDINAL, 0, kWholeList);
}

std::optional<std::vector<Geometry>> WorkAreaReply(xcb_ewmh_connection_t* ewmh, xcb_get_property_cookie_t cookie)
{
    const std::optional<std::vector<std::uint32_t>> words = Words(ewmh, cookie, XCB_ATOM_CARDINAL);
    if (!words)
        return std::nullopt;
    std::vector<Geometry> areas;
    for (std::size_t i = 0; i + 4 <= words->size(); i += 4)
        areas.push_back(Geometry{(*words)[i], (*words)[i + 1], (*words)[i + 2], (*words)[i + 3]});
    return areas;
}

} // namespace platform::x11::ewmh
