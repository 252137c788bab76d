/*
 * Wraps one XCB connection for tests that look at windows from outside. Queries send a request,
 * block for its reply, copy out what is needed and free it; a null reply, from an error or a lost
 * connection, becomes an empty, false or otherwise neutral result. Requests without a reply are
 * followed by sync(), so the server has handled them when the method returns. Other methods may be
 * used only once connected() holds, since they rely on the connection and screen set by the
 * constructor.
 */
#include "x11_observer.h"

#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace platform::x11::testing {

// Whole 32-bit values only: 10 bytes of format 32 give two values and the last 2 bytes are
// dropped, while any other format gives an empty list.
std::vector<std::uint32_t> Property::cardinals() const
{
    std::vector<std::uint32_t> values(bytes.size() / 4);
    if (format == 32 && !values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return format == 32 ? values : std::vector<std::uint32_t>{};
}

Observer::Observer()
{
    // The null name takes the display from $DISPLAY. xcb_connect returns an object even on
    // failure, and that too must be disconnected.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    // The first screen. It points into the setup data the connection owns, so it is not freed and
    // lasts only until the disconnect.
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
}

Observer::~Observer()
{
    if (connection_)
        xcb_disconnect(connection_);
}

// The size reported when connecting; a later resize of the screen does not alter it.
RECT Observer::screenRect() const { return RECT{0, 0, screen_->width_in_pixels, screen_->height_in_pixels}; }

// Creates the atom if the server does not know the name yet, so XCB_ATOM_NONE means that the
// request failed, not that the name is new.
xcb_atom_t Observer::atom(const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The server handles a connection's requests in order, so a reply to this small one proves that
// the earlier ones are done.
void Observer::sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

Property Observer::property(xcb_window_t window, const char* name)
{
    Property result;
    // The length is in units of 4 bytes, so up to 4 MiB is read and a longer value is cut. A
    // missing property still gets a reply, with type XCB_ATOM_NONE and no bytes.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr);
    if (!reply)
        return result;
    result.type = reply->type;
    result.format = reply->format;
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
    result.bytes.assign(value, value + xcb_get_property_value_length(reply));
    std::free(reply);
    return result;
}

std::optional<RECT> Observer::rootGeometry(xcb_window_t window)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
    // GetGeometry's position is relative to the parent, which may be a manager's frame, so the
    // window's own origin is translated to the root. An origin at (50, 70) and a size of 200 x 100
    // give {50, 70, 250, 170}.
    xcb_translate_coordinates_reply_t* position = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root(), 0, 0), nullptr);
    std::optional<RECT> rect;
    if (geometry && position)
        rect = RECT{position->dst_x, position->dst_y, position->dst_x + geometry->width,
                    position->dst_y + geometry->height};
    std::free(geometry);
    std::free(position);
    return rect;
}

namespace {

// Null when the server knows no such window. The caller frees the reply.
xcb_get_window_attributes_reply_t* Attributes(xcb_connection_t* connection, xcb_window_t window)
{
    return xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
}

} // namespace

bool Observer::exists(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes = Attributes(connection_, window);
    std::free(attributes);
    return attributes != nullptr;
}

bool Observer::viewable(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes = Attributes(connection_, window);
    // Viewable needs every ancestor mapped too; a mapped window inside an unmapped parent is not.
    const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return viewable;
}

bool Observer::overrideRedirect(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes = Attributes(connection_, window);
    const bool overrideRedirect = attributes && attributes->override_redirect;
    std::free(attributes);
    return overrideRedirect;
}

xcb_window_t Observer::inputFocus()
{
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    // May also be the PointerRoot constant, 1, which is no window.
    const xcb_window_t focus = reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return focus;
}

int Observer::wmState(xcb_window_t window)
{
    const Property state = property(window, "WM_STATE");
    const std::vector<std::uint32_t> values = state.cardinals();
    return values.empty() ? -1 : static_cast<int>(values[0]);
}

bool Observer::hasNetState(xcb_window_t window, const char* state)
{
    const xcb_atom_t wanted = atom(state);
    // cardinals() returns a vector of its own, so the loop stays valid after the temporary
    // Property is gone.
    for (const std::uint32_t value : property(window, "_NET_WM_STATE").cardinals())
        if (value == wanted)
            return true;
    return false;
}

std::optional<xcb_window_t> Observer::windowManager()
{
    const std::vector<std::uint32_t> check = property(root(), "_NET_SUPPORTING_WM_CHECK").cardinals();
    if (check.empty())
        return std::nullopt;
    // The check window must name itself as well. A manager that died can leave its property on the
    // root, pointing at a window that is gone or an id since reused.
    const std::vector<std::uint32_t> self = property(check[0], "_NET_SUPPORTING_WM_CHECK").cardinals();
    if (self.empty() || self[0] != check[0])
        return std::nullopt;
    return check[0];
}

std::optional<std::vector<Pixel>> Observer::image(xcb_window_t window, const RECT& rect)
{
    const auto width = static_cast<std::uint16_t>(rect.right - rect.left);
    const auto height = static_cast<std::uint16_t>(rect.bottom - rect.top);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<std::int16_t>(rect.left),
                      static_cast<std::int16_t>(rect.top), width, height, ~0u),
        nullptr);
    if (!reply)
        return std::nullopt;
    // The test servers run 24-bit TrueColor in 32-bit little-endian pixels.
    std::vector<Pixel> pixels(static_cast<std::size_t>(width) * height);
    const std::size_t bytes = static_cast<std::size_t>(xcb_get_image_data_length(reply));
    // Guards the copy below against a server with smaller pixels: 10 x 10 needs 400 bytes, and
    // 16-bit pixels would bring only 200.
    if (bytes < pixels.size() * 4) {
        std::free(reply);
        return std::nullopt;
    }
    std::memcpy(pixels.data(), xcb_get_image_data(reply), pixels.size() * 4);
    // The top byte is padding with no defined value; clearing it lets pixels be compared as plain
    // numbers.
    for (Pixel& pixel : pixels)
        pixel &= 0x00FFFFFF;
    std::free(reply);
    return pixels;
}

void Observer::sendClientMessage(xcb_window_t destination, std::uint32_t eventMask, xcb_window_t window,
                                 xcb_atom_t type, std::vector<std::uint32_t> data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    // A client message carries five 32-bit values: missing ones stay zero, further ones are
    // dropped.
    for (std::size_t i = 0; i < data.size() && i < 5; ++i)
        message.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, destination, eventMask, reinterpret_cast<const char*>(&message));
    sync();
}

// `event` must point to 32 readable bytes, the size of an event on the wire; forge() pads shorter
// ones to that.
void Observer::sendEvent(xcb_window_t window, std::uint32_t eventMask, const char* event)
{
    xcb_send_event(connection_, 0, window, eventMask, event);
    sync();
}

void Observer::sendProtocol(xcb_window_t window, const char* protocol, std::vector<std::uint32_t> extra)
{
    // The protocol's atom takes the first of the five values, leaving room for four extras. With
    // an empty event mask the message goes to the client that created the window.
    std::vector<std::uint32_t> data{atom(protocol)};
    data.insert(data.end(), extra.begin(), extra.end());
    sendClientMessage(window, XCB_EVENT_MASK_NO_EVENT, window, atom("WM_PROTOCOLS"), data);
}

void Observer::killClientOf(xcb_window_t window)
{
    // Closes the whole connection of the window's creator, so the window must not be this
    // observer's own or sync() would fail.
    xcb_kill_client(connection_, window);
    sync();
}

bool Observer::hasXTest()
{
    // XCB caches this reply and owns it, so it is not freed.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_test_id);
    return extension && extension->present;
}

void Observer::fakeMotion(int rootX, int rootY)
{
    // Detail 0 makes the position absolute on the root, not relative to the pointer.
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(), static_cast<std::int16_t>(rootX),
                        static_cast<std::int16_t>(rootY), 0);
    sync();
}

void Observer::fakeButton(int button, bool press)
{
    xcb_test_fake_input(connection_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button),
                        XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    sync();
}

bool Observer::fakeKey(xcb_keysym_t keysym, bool press)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection_);
    // Finds a key carrying the keysym at any shift level and presses no modifier, so "A" and "a"
    // usually give the same key. Keycode 0 is never a real key and stands for none.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    if (code == 0)
        return false;
    xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    sync();
    return true;
}

void Observer::listen(xcb_window_t window, std::uint32_t mask)
{
    // Replaces the mask this connection had on the window; other clients' masks are untouched.
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    sync();
}

bool Observer::waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& match,
                            std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Empties XCB's queue before sleeping, since events already read from the socket would not
        // wake poll(). Events that do not match are consumed and lost to later calls, and `match`
        // may also see errors, which have response_type 0.
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const bool found = match(*event);
            std::free(event);
            if (found)
                return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(connection_))
            return false;
        pollfd socket{xcb_get_file_descriptor(connection_), POLLIN, 0};
        // The result does not matter: after an early wake or a timeout the loop looks at the queue
        // and the remaining time again.
        poll(&socket, 1, static_cast<int>(left.count()));
    }
}

} // namespace platform::x11::testing
