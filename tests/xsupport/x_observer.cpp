#include "x_observer.h"

#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <xcb/sync.h>
#include <xcb/xtest.h>

namespace kelvaro::xtest {

namespace {

template <typename Reply>
struct Freed {
    Reply* reply;
    explicit Freed(Reply* r) : reply(r) {}
    ~Freed() { std::free(reply); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

Property ReadProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    Property result;
    Freed reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
        nullptr));
    if (!reply)
        return result;
    result.type = reply->type;
    result.format = reply->format;
    const auto* value = static_cast<const std::uint8_t*>(xcb_get_property_value(reply.reply));
    result.bytes.assign(value, value + xcb_get_property_value_length(reply.reply));
    return result;
}

std::vector<xcb_window_t> Children(xcb_connection_t* connection, xcb_window_t window)
{
    Freed tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.reply);
    return std::vector<xcb_window_t>(children, children + xcb_query_tree_children_length(tree.reply));
}

} // namespace

std::vector<std::uint32_t> Property::cardinals() const
{
    if (format != 32)
        return {};
    std::vector<std::uint32_t> values(bytes.size() / 4);
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

std::unique_ptr<XObserver> XObserver::Connect(const std::string& display, std::string& error)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "cannot connect to " + display;
        return nullptr;
    }
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection, &xcb_test_id);
    if (!xtest || !xtest->present) {
        xcb_disconnect(connection);
        error = display + " has no XTEST extension";
        return nullptr;
    }
    return std::unique_ptr<XObserver>(new XObserver(connection));
}

XObserver::XObserver(xcb_connection_t* connection)
    : connection_(connection)
    , screen_(xcb_setup_roots_iterator(xcb_get_setup(connection)).data)
    , keySymbols_(xcb_key_symbols_alloc(connection))
{
}

XObserver::XObserver()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    connection_ = connection;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    keySymbols_ = xcb_key_symbols_alloc(connection);
}

XObserver::~XObserver()
{
    if (keySymbols_)
        xcb_key_symbols_free(keySymbols_);
    if (connection_)
        xcb_disconnect(connection_);
}

RECT XObserver::screenRect() const { return RECT{0, 0, screen_->width_in_pixels, screen_->height_in_pixels}; }

bool XObserver::broken() const { return xcb_connection_has_error(connection_) != 0; }

xcb_window_t XObserver::topLevelOf(xcb_window_t window)
{
    for (int depth = 0; depth < 16; ++depth) {
        const xcb_window_t above = parent(window);
        if (above == XCB_WINDOW_NONE || above == root())
            return window;
        window = above;
    }
    return window;
}

xcb_atom_t XObserver::atom(const char* name)
{
    Freed reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

void XObserver::sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

std::vector<xcb_window_t> XObserver::windowsOf(pid_t pid)
{
    // A manager puts a client one or two levels down inside its frames.
    std::vector<xcb_window_t> found;
    const xcb_atom_t pidAtom = atom("_NET_WM_PID");
    std::vector<std::pair<xcb_window_t, int>> pending{{root(), 0}};
    while (!pending.empty()) {
        const auto [window, depth] = pending.front();
        pending.erase(pending.begin());
        for (const xcb_window_t child : Children(connection_, window)) {
            const Property property = ReadProperty(connection_, child, pidAtom);
            if (property.format == 32 && property.bytes.size() >= 4) {
                std::uint32_t value;
                std::memcpy(&value, property.bytes.data(), 4);
                if (static_cast<pid_t>(value) == pid)
                    found.push_back(child);
            }
            if (depth < 3)
                pending.emplace_back(child, depth + 1);
        }
    }
    return found;
}

bool XObserver::exists(xcb_window_t window)
{
    Freed attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return static_cast<bool>(attributes);
}

bool XObserver::viewable(xcb_window_t window)
{
    Freed attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

bool XObserver::overrideRedirect(xcb_window_t window)
{
    Freed attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
    return attributes && attributes->override_redirect;
}

xcb_window_t XObserver::parent(xcb_window_t window)
{
    Freed tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
    return tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
}

std::optional<RECT> XObserver::rootGeometry(xcb_window_t window)
{
    Freed geometry(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    Freed position(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root(), 0, 0), nullptr));
    if (!geometry || !position)
        return std::nullopt;
    return RECT{position->dst_x, position->dst_y, position->dst_x + geometry->width,
                position->dst_y + geometry->height};
}

Property XObserver::property(xcb_window_t window, const char* name)
{
    return ReadProperty(connection_, window, atom(name));
}

std::string XObserver::text(xcb_window_t window, const char* name)
{
    const Property raw = property(window, name);
    return raw.format == 8 ? raw.text() : std::string();
}

std::vector<std::uint32_t> XObserver::cardinals(xcb_window_t window, const char* name)
{
    return property(window, name).cardinals();
}

std::vector<std::string> XObserver::strings(xcb_window_t window, const char* property)
{
    const std::string all = text(window, property);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos)
            end = all.size();
        parts.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

int XObserver::wmState(xcb_window_t window)
{
    const std::vector<std::uint32_t> state = cardinals(window, "WM_STATE");
    return state.empty() ? -1 : static_cast<int>(state[0]);
}

bool XObserver::hasNetWmState(xcb_window_t window, const char* state)
{
    const xcb_atom_t wanted = atom(state);
    for (const std::uint32_t value : cardinals(window, "_NET_WM_STATE"))
        if (value == wanted)
            return true;
    return false;
}

xcb_window_t XObserver::transientFor(xcb_window_t window)
{
    const std::vector<std::uint32_t> owner = cardinals(window, "WM_TRANSIENT_FOR");
    return owner.empty() ? xcb_window_t{XCB_WINDOW_NONE} : owner[0];
}

std::optional<std::int64_t> XObserver::syncCounterValue(xcb_window_t window)
{
    const std::vector<std::uint32_t> counter = cardinals(window, "_NET_WM_SYNC_REQUEST_COUNTER");
    if (counter.size() != 1)
        return std::nullopt;
    xcb_sync_query_counter_reply_t* reply =
        xcb_sync_query_counter_reply(connection_, xcb_sync_query_counter(connection_, counter[0]), nullptr);
    if (!reply)
        return std::nullopt;
    const std::int64_t value =
        static_cast<std::int64_t>((std::uint64_t(std::uint32_t(reply->counter_value.hi)) << 32) | reply->counter_value.lo);
    std::free(reply);
    return value;
}

std::optional<xcb_window_t> XObserver::windowManager()
{
    const std::vector<std::uint32_t> check = cardinals(root(), "_NET_SUPPORTING_WM_CHECK");
    if (check.empty())
        return std::nullopt;
    const std::vector<std::uint32_t> self = cardinals(check[0], "_NET_SUPPORTING_WM_CHECK");
    if (self.empty() || self[0] != check[0])
        return std::nullopt;
    return check[0];
}

std::optional<xcb_window_t> XObserver::managerSelectionOwner()
{
    // The observer works on the first screen, the only one the servers
    // these tools start have.
    Freed owner(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom("WM_S0")),
                                              nullptr));
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    return owner->owner;
}

bool XObserver::rootIsRedirected()
{
    // Only one client may select SubstructureRedirect on a window; asking
    // for it fails with BadAccess while a manager holds it.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_change_window_attributes_checked(connection_, root(), XCB_CW_EVENT_MASK, &mask));
    if (!error) {
        // It was free: give it back at once, so no manager is kept out.
        const std::uint32_t none = 0;
        xcb_change_window_attributes(connection_, root(), XCB_CW_EVENT_MASK, &none);
        sync();
        return false;
    }
    std::free(error);
    return true;
}

RECT XObserver::workArea()
{
    const std::vector<std::uint32_t> areas = cardinals(root(), "_NET_WORKAREA");
    const std::vector<std::uint32_t> current = cardinals(root(), "_NET_CURRENT_DESKTOP");
    std::size_t desktop = current.empty() ? 0 : current[0];
    if ((desktop + 1) * 4 > areas.size())
        desktop = 0;
    if (areas.size() < 4)
        return screenRect();
    const auto* area = &areas[desktop * 4];
    return RECT{static_cast<LONG>(area[0]), static_cast<LONG>(area[1]), static_cast<LONG>(area[0] + area[2]),
                static_cast<LONG>(area[1] + area[3])};
}

xcb_window_t XObserver::createWindow(const RECT& rect, const std::string& title)
{
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t white = screen_->white_pixel;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), static_cast<std::int16_t>(rect.left),
                      static_cast<std::int16_t>(rect.top), static_cast<std::uint16_t>(rect.right - rect.left),
                      static_cast<std::uint16_t>(rect.bottom - rect.top), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &white);
    // WM_NORMAL_HINTS with USPosition and USSize: a manager that would
    // otherwise let the user place a new window (twm) takes it where it is.
    std::uint32_t hints[18] = {1u | 2u, static_cast<std::uint32_t>(rect.left), static_cast<std::uint32_t>(rect.top),
                               static_cast<std::uint32_t>(rect.right - rect.left),
                               static_cast<std::uint32_t>(rect.bottom - rect.top)};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    // Input hint set, so managers that follow ICCCM give it the focus.
    const std::uint32_t wmHints[9] = {1u, 1u};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                        wmHints);
    xcb_map_window(connection_, window);
    sync();
    return window;
}

xcb_window_t XObserver::createProbeWindow() { return createWindow(RECT{0, 0, 10, 10}, "probe"); }

xcb_window_t XObserver::createPanel(int height)
{
    const xcb_window_t window = xcb_generate_id(connection_);
    const std::uint32_t grey = 0x808080;
    const int top = screen_->height_in_pixels - height;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window, root(), 0, static_cast<std::int16_t>(top),
                      screen_->width_in_pixels, static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &grey);
    const xcb_atom_t dock = atom("_NET_WM_WINDOW_TYPE_DOCK");
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                        &dock);
    // left, right, top, bottom, then the start and end of each strip.
    const std::uint32_t strut[12] = {0, 0, 0, static_cast<std::uint32_t>(height), 0, 0, 0, 0,
                                     0, 0, 0, static_cast<std::uint32_t>(screen_->width_in_pixels - 1)};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                        32, 12, strut);
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4,
                        strut);
    std::uint32_t hints[18] = {1u | 2u, 0, static_cast<std::uint32_t>(top), screen_->width_in_pixels,
                               static_cast<std::uint32_t>(height)};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
    xcb_map_window(connection_, window);
    sync();
    return window;
}

void XObserver::destroyWindow(xcb_window_t window)
{
    xcb_destroy_window(connection_, window);
    sync();
}

void XObserver::destroyWithNewParent(xcb_window_t window)
{
    const xcb_window_t parent = xcb_generate_id(connection_);
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, parent, root(), 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_reparent_window(connection_, window, parent, 0, 0);
    xcb_destroy_window(connection_, parent);
    sync();
}

xcb_window_t XObserver::inputFocus()
{
    Freed reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    return reply ? reply->focus : xcb_window_t{XCB_WINDOW_NONE};
}

bool XObserver::keysGoTo(xcb_window_t window)
{
    const xcb_window_t focus = inputFocus();
    if (focus == window)
        return true;
    if (focus != XCB_INPUT_FOCUS_POINTER_ROOT)
        return false;
    Freed pointer(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root()), nullptr));
    return pointer && pointer->child != XCB_WINDOW_NONE && pointer->child == topLevelOf(window);
}

bool XObserver::pointerGrabbed()
{
    Freed grab(xcb_grab_pointer_reply(connection_,
                                      xcb_grab_pointer(connection_, 0, root(), 0, XCB_GRAB_MODE_ASYNC,
                                                       XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                                                       XCB_CURRENT_TIME),
                                      nullptr));
    if (!grab)
        return false;
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
        sync();
        return false;
    }
    return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED || grab->status == XCB_GRAB_STATUS_FROZEN;
}

void XObserver::setInputFocus(xcb_window_t window)
{
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
}

void XObserver::moveWindow(xcb_window_t window, int x, int y)
{
    const std::uint32_t values[] = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)};
    xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    sync();
}

std::optional<ScreenImage> XObserver::capture(const RECT& rect)
{
    const RECT screen = screenRect();
    const RECT clipped{std::max(rect.left, screen.left), std::max(rect.top, screen.top),
                       std::min(rect.right, screen.right), std::min(rect.bottom, screen.bottom)};
    if (clipped.right <= clipped.left || clipped.bottom <= clipped.top)
        return std::nullopt;
    return image(root(), clipped);
}

std::optional<ScreenImage> XObserver::image(xcb_window_t window, const RECT& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return std::nullopt;
    const auto width = static_cast<std::uint16_t>(rect.right - rect.left);
    const auto height = static_cast<std::uint16_t>(rect.bottom - rect.top);
    Freed reply(xcb_get_image_reply(connection_,
                                    xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, window,
                                                  static_cast<std::int16_t>(rect.left),
                                                  static_cast<std::int16_t>(rect.top), width, height, ~0u),
                                    nullptr));
    if (!reply)
        return std::nullopt;
    // The test servers run 24-bit TrueColor, 32 bits a pixel, little-endian.
    std::vector<Rgb> pixels(static_cast<std::size_t>(width) * height);
    if (static_cast<std::size_t>(xcb_get_image_data_length(reply.reply)) < pixels.size() * 4)
        return std::nullopt;
    std::memcpy(pixels.data(), xcb_get_image_data(reply.reply), pixels.size() * 4);
    for (Rgb& pixel : pixels)
        pixel &= 0x00FFFFFF;
    return ScreenImage(width, height, std::move(pixels));
}

bool XObserver::hasXTest()
{
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_test_id);
    return extension && extension->present;
}

void XObserver::movePointer(POINT position)
{
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root(),
                        static_cast<std::int16_t>(position.x), static_cast<std::int16_t>(position.y), 0);
    sync();
}

void XObserver::button(int button, bool press)
{
    xcb_test_fake_input(connection_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, static_cast<std::uint8_t>(button),
                        XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0, 0);
    sync();
}

void XObserver::mapWindow(xcb_window_t window)
{
    xcb_map_window(connection_, window);
    sync();
}

void XObserver::doubleClick(POINT position)
{
    movePointer(position);
    for (const bool press : {true, false, true, false})
        xcb_test_fake_input(connection_, press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            XCB_WINDOW_NONE, 0, 0, 0);
    sync();
}

void XObserver::click(POINT position)
{
    movePointer(position);
    button(1, true);
    button(1, false);
}

bool XObserver::key(xcb_keysym_t keysym, bool press)
{
    xcb_keycode_t* codes = keySymbols_ ? xcb_key_symbols_get_keycode(keySymbols_, keysym) : nullptr;
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    if (code == 0)
        return false;
    xcb_test_fake_input(connection_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code, XCB_CURRENT_TIME,
                        XCB_WINDOW_NONE, 0, 0, 0);
    sync();
    return true;
}

bool XObserver::chord(const std::vector<xcb_keysym_t>& keysyms)
{
    for (const xcb_keysym_t keysym : keysyms)
        if (!key(keysym, true))
            return false;
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
        key(*it, false);
    return true;
}

void XObserver::sendEvent(xcb_window_t window, std::uint32_t eventMask, const char* event)
{
    xcb_send_event(connection_, 0, window, eventMask, event);
    sync();
}

bool XObserver::forgeKey(xcb_window_t window, xcb_keysym_t keysym, bool press, std::uint16_t state)
{
    xcb_keycode_t* codes = keySymbols_ ? xcb_key_symbols_get_keycode(keySymbols_, keysym) : nullptr;
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    if (code == 0)
        return false;
    xcb_key_press_event_t event{};
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = code;
    event.root = root();
    event.event = window;
    event.state = state;
    event.same_screen = 1;
    forge(window, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE, event);
    return true;
}

void XObserver::forgeButton(xcb_window_t window, POINT windowPoint, int button, bool press)
{
    xcb_button_press_event_t event{};
    event.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
    event.detail = static_cast<xcb_button_t>(button);
    event.root = root();
    event.event = window;
    const RECT where = rootGeometry(window).value_or(RECT{});
    event.root_x = static_cast<std::int16_t>(where.left + windowPoint.x);
    event.root_y = static_cast<std::int16_t>(where.top + windowPoint.y);
    event.event_x = static_cast<std::int16_t>(windowPoint.x);
    event.event_y = static_cast<std::int16_t>(windowPoint.y);
    event.same_screen = 1;
    forge(window, press ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE, event);
}

void XObserver::forgeConfigure(xcb_window_t window, const RECT& rect)
{
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = window;
    event.window = window;
    event.x = static_cast<std::int16_t>(rect.left);
    event.y = static_cast<std::int16_t>(rect.top);
    event.width = static_cast<std::uint16_t>(rect.right - rect.left);
    event.height = static_cast<std::uint16_t>(rect.bottom - rect.top);
    forge(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY, event);
}

bool XObserver::inputGrabbedElsewhere()
{
    Freed pointer(xcb_grab_pointer_reply(
        connection_,
        xcb_grab_pointer(connection_, 0, root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE,
                         XCB_CURSOR_NONE, XCB_CURRENT_TIME),
        nullptr));
    Freed keyboard(xcb_grab_keyboard_reply(
        connection_, xcb_grab_keyboard(connection_, 0, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    const bool grabbed = (pointer && pointer->status == XCB_GRAB_STATUS_ALREADY_GRABBED) ||
                         (keyboard && keyboard->status == XCB_GRAB_STATUS_ALREADY_GRABBED);
    xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    sync();
    return grabbed;
}

bool XObserver::keyboardGrabbedElsewhere()
{
    Freed keyboard(xcb_grab_keyboard_reply(
        connection_, xcb_grab_keyboard(connection_, 0, root(), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    const bool grabbed = keyboard && keyboard->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
    sync();
    return grabbed;
}

void XObserver::sendClientMessage(xcb_window_t destination, std::uint32_t mask, xcb_window_t window,
                                  xcb_atom_t type, const std::vector<std::uint32_t>& data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size() && i < 5; ++i)
        message.data.data32[i] = data[i];
    xcb_send_event(connection_, 0, destination, mask, reinterpret_cast<const char*>(&message));
    sync();
}

void XObserver::sendProtocol(xcb_window_t window, const char* protocol, std::vector<std::uint32_t> extra)
{
    std::vector<std::uint32_t> data{atom(protocol)};
    data.insert(data.end(), extra.begin(), extra.end());
    sendClientMessage(window, XCB_EVENT_MASK_NO_EVENT, window, atom("WM_PROTOCOLS"), data);
}

void XObserver::sendDeleteWindow(xcb_window_t window) { sendProtocol(window, "WM_DELETE_WINDOW", {XCB_CURRENT_TIME}); }

void XObserver::killClientOf(xcb_window_t window)
{
    xcb_kill_client(connection_, window);
    sync();
}

void XObserver::listen(xcb_window_t window, std::uint32_t mask)
{
    xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
    sync();
}

bool XObserver::waitForEvent(const std::function<bool(const xcb_generic_event_t&)>& match,
                             std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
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
        poll(&socket, 1, static_cast<int>(left.count()));
    }
}

namespace {
constexpr std::uint32_t kToManager = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
constexpr std::uint32_t kFromPager = 2;  // EWMH source indication: a pager or taskbar
} // namespace

void XObserver::requestClose(xcb_window_t window)
{
    sendClientMessage(root(), kToManager, window, atom("_NET_CLOSE_WINDOW"), {XCB_CURRENT_TIME, kFromPager});
}

void XObserver::requestActivate(xcb_window_t window)
{
    sendClientMessage(root(), kToManager, window, atom("_NET_ACTIVE_WINDOW"),
                      {kFromPager, XCB_CURRENT_TIME, XCB_WINDOW_NONE});
}

} // namespace kelvaro::xtest
