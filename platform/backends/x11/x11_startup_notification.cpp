#include "platform/backends/x11/x11_startup_notification.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace platform::x11 {

StartupNotification StartupNotification::FromEnvironment()
{
    StartupNotification notification;
    if (const char* id = std::getenv("DESKTOP_STARTUP_ID"))
        notification.id_ = id;
    unsetenv("DESKTOP_STARTUP_ID");
    return notification;
}

std::string RemoveMessage(const std::string& id)
{
    std::string message = "remove: ID=\"";
    for (const char c : id) {
        if (c == '"' || c == '\\')
            message += '\\';
        message += c;
    }
    message += '"';
    message += '\0';
    return message;
}

void StartupNotification::nameWindow(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t window) const
{
    if (!id_.empty())
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.netStartupId, atoms.utf8String, 8,
                            static_cast<std::uint32_t>(id_.size()), id_.data());
}

void StartupNotification::complete(xcb_connection_t* connection, const Atoms& atoms, xcb_window_t root,
                                   xcb_window_t window)
{
    if (id_.empty())
        return;

    // The message goes in 20-byte pieces: the first as _NET_STARTUP_INFO_BEGIN,
    // the rest as _NET_STARTUP_INFO, to everyone listening on the root.
    const std::string message = RemoveMessage(id_);
    constexpr std::size_t kPiece = 20;
    for (std::size_t offset = 0; offset < message.size(); offset += kPiece) {
        xcb_client_message_event_t piece{};
        piece.response_type = XCB_CLIENT_MESSAGE;
        piece.format = 8;
        piece.window = window;
        piece.type = offset == 0 ? atoms.netStartupInfoBegin : atoms.netStartupInfo;
        std::memcpy(piece.data.data8, message.data() + offset, std::min(kPiece, message.size() - offset));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&piece));
    }
    id_.clear();
}

} // namespace platform::x11
