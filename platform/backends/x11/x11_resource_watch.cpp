#include "platform/backends/x11/x11_resource_watch.h"

#include <cstdlib>
#include <memory>

#include "platform/backends/x11/x11_resources.h"
#include "platform/backends/x11/x11_sequence.h"

namespace platform::x11 {

namespace {

std::optional<std::string> Named(std::string_view text, std::string_view name)
{
    const std::optional<std::string_view> value = ResourceValue(text, name);
    return value ? std::optional<std::string>(std::string(*value)) : std::nullopt;
}

} // namespace

DesktopResources ParseDesktopResources(std::string_view text)
{
    return DesktopResources{Named(text, "Xft.dpi"), Named(text, "Xcursor.theme"), Named(text, "Xcursor.size")};
}

std::string_view WholeLines(std::string_view text, bool cut)
{
    if (!cut)
        return text;
    const std::size_t end = text.rfind('\n');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

void ResourceWatch::ask(xcb_connection_t* connection, xcb_window_t root)
{
    connection_ = connection;
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER,
                                                              XCB_ATOM_STRING, 0, kMaxBytes / 4);
    request_ = cookie;
    readSequence_ = cookie.sequence;
    due_ = false;
}

void ResourceWatch::hear()
{
    if (!request_)
        return;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection_, *request_, nullptr), &std::free);
    request_.reset();
    ++reads_;
    current_ = DesktopResources{};
    if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8)
        return;
    const std::string_view text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    current_ = ParseDesktopResources(WholeLines(text, reply->bytes_after > 0));
}

void ResourceWatch::changed(std::uint32_t sequence)
{
    // A notice made before the last read was handled is of a change that
    // read already saw.
    if (!readSequence_ || !GeneratedBefore(sequence, *readSequence_))
        due_ = true;
}

} // namespace platform::x11
