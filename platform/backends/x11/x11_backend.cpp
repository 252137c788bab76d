#include "platform/backends/x11/x11_backend.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include <poll.h>
#include <xcb/shm.h>
#include <xcb/sync.h>
#include <xcb/xcb_icccm.h>

#include "platform/api/rect.h"
#include "platform/backends/x11/x11_shm_segment.h"
#include "platform/backends/x11/x11_surface_properties.h"
#include "platform/text/quoted_value.h"

namespace platform {

namespace {

constexpr xcb_window_t kNoWindow = XCB_WINDOW_NONE;

constexpr std::uint32_t kSurfaceEventMask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
    XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
    XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;

// The root tells us of window managers coming and going, work-area changes
// and screen resizes.
constexpr std::uint32_t kRootEventMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// How long a window manager may take over a state change before what it has
// done so far is reported as its answer.
constexpr Instant kAnswerGrace = std::chrono::seconds(1);

constexpr std::uint32_t kToWindowManager =
    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

// X positions are 16-bit signed and sizes 16-bit unsigned, at least 1.
RECT ToXRange(const RECT& rect)
{
    const LONG left = std::clamp<LONG>(rect.left, INT16_MIN, INT16_MAX);
    const LONG top = std::clamp<LONG>(rect.top, INT16_MIN, INT16_MAX);
    const LONG width = std::clamp<LONG>(Width(rect), 1, INT16_MAX);
    const LONG height = std::clamp<LONG>(Height(rect), 1, INT16_MAX);
    return RECT{left, top, left + width, top + height};
}

bool EnvironmentFlag(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

// Writing to a socket the server has closed raises SIGPIPE, whose default
// action ends the process without a word. Ignored, the write fails with
// EPIPE instead, XCB marks the connection broken and we report DisplayLost.
void IgnoreBrokenPipes()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; --number, xcb_screen_next(&it))
        if (number == 0)
            return it.data;
    return nullptr;
}

std::uint32_t AsCard32(LONG value) { return static_cast<std::uint32_t>(static_cast<std::int32_t>(value)); }

xcb_ewmh_moveresize_direction_t DirectionOf(MoveSizeEdge edge)
{
    switch (edge) {
    case MoveSizeEdge::Move:
        return XCB_EWMH_WM_MOVERESIZE_MOVE;
    case MoveSizeEdge::Left:
        return XCB_EWMH_WM_MOVERESIZE_SIZE_LEFT;
    case MoveSizeEdge::Right:
        return XCB_EWMH_WM_MOVERESIZE_SIZE_RIGHT;
    case MoveSizeEdge::Top:
        return XCB_EWMH_WM_MOVERESIZE_SIZE_TOP;
    case MoveSizeEdge::Bottom:
        return XCB_EWMH_WM_MOVERESIZE_SIZE_BOTTOM;
    case MoveSizeEdge::TopLeft:
        return XCB_EWMH_WM_MOVERESIZE_SIZE_TOPLEFT;
    case MoveSizeEdge::TopRight:
        return XCB_EWMH_WM_MOVERESIZE_SIZE_TOPRIGHT;
    case MoveSizeEdge::BottomLeft:
        return XCB_EWMH_WM_MOVERESIZE_SIZE_BOTTOMLEFT;
    case MoveSizeEdge::BottomRight:
        return XCB_EWMH_WM_MOVERESIZE_SIZE_BOTTOMRIGHT;
    }
    return XCB_EWMH_WM_MOVERESIZE_MOVE;
}

} // namespace

std::unique_ptr<X11Backend> X11Backend::Connect(const char* displayName, std::string& error)
{
    std::string name;
    if (displayName) {
        name = displayName;
    } else {
        const char* fromEnvironment = std::getenv("DISPLAY");
        if (!fromEnvironment || !*fromEnvironment) {
            error = "no display: DISPLAY is not set";
            return nullptr;
        }
        name = fromEnvironment;
    }

    IgnoreBrokenPipes();
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "cannot open display " + QuotedValue(name);
        return nullptr;
    }
    std::unique_ptr<X11Backend> backend(new X11Backend(connection, screenNumber));
    std::string why;
    if (!backend->initialise(why)) {
        error = "cannot use display " + QuotedValue(name) + ": " + why;
        return nullptr;
    }
    return backend;
}

X11Backend::X11Backend(xcb_connection_t* connection, int screenNumber)
    : connection_(connection)
    , screenNumber_(screenNumber)
    , epoch_(std::chrono::steady_clock::now())
    , keyboard_(connection)
{
}

bool X11Backend::initialise(std::string& error)
{
    startup_ = x11::StartupNotification::FromEnvironment();
    screen_ = ScreenOf(connection_, screenNumber_);
    if (!screen_) {
        error = "it has no screen " + std::to_string(screenNumber_);
        return false;
    }
    root_ = screen_->root;
    screenRect_ = RECT{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    const std::optional<x11::PixelFormat> format = x11::DescribeRootFormat(xcb_get_setup(connection_), screen_);
    if (!format) {
        error = "its root visual is not TrueColor with 8, 16, 24 or 32 bits per pixel";
        return false;
    }

    // Listen first, then read: a change in between arrives as an event.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &kRootEventMask);

    // Ask for what start-up will need at once, so the answers come in one
    // round trip instead of one each.
    xcb_prefetch_extension_data(connection_, &xcb_shm_id);
    xcb_prefetch_extension_data(connection_, &xcb_sync_id);
    xcb_prefetch_maximum_request_length(connection_);

    xcb_intern_atom_cookie_t* ewmhCookies = xcb_ewmh_init_atoms(connection_, &ewmh_);
    const x11::AtomRequests atomRequests = x11::RequestAtoms(connection_, screenNumber_);
    if (!ewmhCookies || !xcb_ewmh_init_atoms_replies(&ewmh_, ewmhCookies, nullptr)) {
        error = "the server did not intern the window-manager atoms";
        return false;
    }
    ewmhReady_ = true;
    atoms_ = x11::ReceiveAtoms(connection_, atomRequests, ewmh_);
    if (atoms_.atSpiBus != XCB_ATOM_NONE)
        accessibilityBusRequest_ = xcb_get_property(connection_, 0, root_, atoms_.atSpiBus, XCB_ATOM_STRING, 0, 1024);

    wakeTimer_ = x11::DeadlineTimer::Create();
    if (!wakeTimer_) {
        error = std::string("the system gives no timer to wait with: ") + std::strerror(errno);
        return false;
    }

    desktopScale_.start(connection_, root_, screenNumber_);
    cursors_.start(connection_, screen_, desktopScale_.scale());
    colorScheme_ = x11::ColorSchemeOfTheme(desktopScale_.themeName());
    windowManager_ = x11::DetectWindowManager(&ewmh_, screenNumber_, atoms_);

    const std::size_t maxRequestBytes = std::size_t{xcb_get_maximum_request_length(connection_)} * 4;
    const bool shared = !EnvironmentFlag("KELVARO_NO_SHM") && x11::ServerHasShm(connection_);
    if (const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection_, &xcb_sync_id);
        sync && sync->present) {
        // The version is asked for once, as the extension wants, before
        // any other of its requests; the answer is not needed.
        xcb_discard_reply(connection_, xcb_sync_initialize(connection_, 3, 1).sequence);
        hasSync_ = true;
    }
    presenter_ = std::make_unique<x11::Presenter>(
        connection_, root_, *format, maxRequestBytes,
        shared ? x11::Presenter::Transport::SharedMemory : x11::Presenter::Transport::PutImage);

    if (xcb_connection_has_error(connection_)) {
        error = "the connection failed while setting up";
        return false;
    }
    return true;
}

X11Backend::~X11Backend()
{
    surfaces_.clear();
    cursors_.stop();
    presenter_.reset();
    pending_.clear();
    if (ewmhReady_)
        xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(connection_);
}

Instant X11Backend::now() const
{
    return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now() - epoch_);
}

RECT X11Backend::screenRect() const { return screenRect_; }

RECT X11Backend::workArea() const
{
    // The work area lies on the screen; of one that claims more, only the
    // part on the screen counts, and one beside it counts for nothing.
    if (windowManager_.present && windowManager_.workArea) {
        const RECT onScreen = Intersect(*windowManager_.workArea, screenRect_);
        if (!IsEmpty(onScreen))
            return onScreen;
    }
    return screenRect_;
}

std::string X11Backend::accessibilityBusAddress()
{
    if (atoms_.atSpiBus == XCB_ATOM_NONE)
        return {};
    // The start-up request's answer the first time, a new request after.
    const xcb_get_property_cookie_t cookie =
        accessibilityBusRequest_ ? *accessibilityBusRequest_
                                 : xcb_get_property(connection_, 0, root_, atoms_.atSpiBus, XCB_ATOM_STRING, 0, 1024);
    accessibilityBusRequest_.reset();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
    std::string address;
    if (reply && reply->format == 8 && reply->type == XCB_ATOM_STRING)
        address.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return address;
}

X11Backend::Surface* X11Backend::find(SurfaceId id)
{
    const auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

const X11Backend::Surface* X11Backend::find(SurfaceId id) const
{
    const auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

xcb_window_t X11Backend::windowOf(SurfaceId id) const
{
    const Surface* surface = find(id);
    return surface ? surface->window : kNoWindow;
}

bool X11Backend::usesSharedMemory() const
{
    return presenter_ && presenter_->transport() == x11::Presenter::Transport::SharedMemory;
}

bool X11Backend::connectionLost() const { return socketFailed_ || xcb_connection_has_error(connection_) != 0; }

SurfaceId X11Backend::createSurface(const SurfaceInfo& requested)
{
    if (connectionLost())
        return kNoSurface;
    const xcb_window_t window = xcb_generate_id(connection_);
    if (window == static_cast<xcb_window_t>(-1))
        return kNoSurface;

    SurfaceInfo info = requested;
    info.outer = ToXRange(requested.outer);
    // No background: the server paints nothing of its own before we
    // present, so there is no flash of another colour. Contents stay put
    // on resize; the core repaints what changed.
    // A popup is override-redirect: no manager frames, moves or focuses it.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, info.popup ? 1u : 0u,
                                    kSurfaceEventMask};
    const auto cookie = xcb_create_window_checked(
        connection_, XCB_COPY_FROM_PARENT, window, root_, static_cast<std::int16_t>(info.outer.left),
        static_cast<std::int16_t>(info.outer.top), static_cast<std::uint16_t>(Width(info.outer)),
        static_cast<std::uint16_t>(Height(info.outer)), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
        values);
    if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        std::free(error);
        return kNoSurface;
    }
    if (connectionLost())
        return kNoSurface;
    cursors_.apply(window, CursorShape::Arrow);

    const Surface* owner = find(requested.owner);
    // A counter for managers that resize in step with our painting; menus
    // are never resized by a manager.
    xcb_sync_counter_t counter = XCB_NONE;
    if (hasSync_ && !info.popup) {
        counter = xcb_generate_id(connection_);
        xcb_sync_create_counter(connection_, counter, xcb_sync_int64_t{0, 0});
    }
    x11::WriteCreationProperties(&ewmh_, atoms_, window, info, owner ? owner->window : kNoWindow, counter);

    if (nextId_ == kNoSurface)
        ++nextId_;
    const SurfaceId id = nextId_++;
    Surface& surface = surfaces_[id];
    surface.window = window;
    surface.popup = info.popup;
    surface.syncCounter = counter;
    surface.modal = info.dialog && owner != nullptr;
    surface.tracking.id = id;
    surface.tracking.rect = info.outer;
    surface.tracking.serverSize = SIZE{Width(info.outer), Height(info.outer)};
    windows_[window] = id;
    return id;
}

void X11Backend::destroySurface(SurfaceId id)
{
    Surface* surface = find(id);
    if (!surface)
        return;
    if (surface->popup)
        showPopup(*surface, false);
    xcb_destroy_window(connection_, surface->window);
    forget(id);
}

void X11Backend::forget(SurfaceId id)
{
    Surface* surface = find(id);
    if (!surface)
        return;
    presenter_->release(surface->image);
    if (surface->syncCounter != XCB_NONE)
        xcb_sync_destroy_counter(connection_, surface->syncCounter);
    if (moveResizeHandedOver_ == id)
        moveResizeHandedOver_ = kNoSurface;
    windows_.erase(surface->window);
    surfaces_.erase(id);
}

void X11Backend::setTitle(SurfaceId id, const std::string& title)
{
    if (Surface* surface = find(id))
        x11::WriteTitle(&ewmh_, surface->window, title);
}

void X11Backend::setGeometry(SurfaceId id, const RECT& requested)
{
    Surface* surface = find(id);
    if (!surface)
        return;
    const RECT outer = ToXRange(requested);
    // Root coordinates for the client window itself, as ICCCM has clients
    // ask even when a manager has framed it.
    const std::uint32_t values[] = {AsCard32(outer.left), AsCard32(outer.top), AsCard32(Width(outer)),
                                    AsCard32(Height(outer))};
    xcb_configure_window(connection_, surface->window,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    surface->tracking.rect = outer;
    surface->tracking.geometryRequest = markRequests();
    // ICCCM has a manager answer with a notice even when it refuses; one
    // that says nothing leaves the window as the server has it.
    if (windowManager_.present)
        surface->tracking.geometryAnswerDue = now() + kAnswerGrace;
}

void X11Backend::setMinimumSize(SurfaceId id, SIZE minimum)
{
    if (Surface* surface = find(id); surface && !connectionLost())
        x11::WriteNormalHints(connection_, surface->window, surface->tracking.rect, minimum);
}

void X11Backend::setIcon(SurfaceId id, std::span<const std::uint32_t> icon)
{
    Surface* surface = find(id);
    if (!surface || connectionLost())
        return;
    if (icon.empty()) {
        xcb_delete_property(connection_, surface->window, ewmh_._NET_WM_ICON);
        return;
    }
    // xcb-ewmh takes the data as mutable, though it only sends it.
    xcb_ewmh_set_wm_icon(&ewmh_, XCB_PROP_MODE_REPLACE, surface->window, static_cast<std::uint32_t>(icon.size()),
                         const_cast<std::uint32_t*>(icon.data()));
}

void X11Backend::setState(SurfaceId id, SurfaceState state, bool activate)
{
    Surface* surface = find(id);
    if (!surface || connectionLost())
        return;
    if (surface->popup) {
        surface->tracking.state = state;
        showPopup(*surface, state != SurfaceState::Hidden);
        return;
    }
    const SurfaceState from = surface->tracking.state;
    surface->tracking.state = state;
    surface->tracking.pendingState.reset();
    if (windowManager_.present && state != SurfaceState::Hidden && state != from)
        surface->tracking.pendingState = x11::PendingState{from, state, now() + kAnswerGrace};
    if (state == SurfaceState::Hidden) {
        withdraw(*surface);
    } else {
        // The first window shown ends the launch that started us.
        const bool first = surface->withdrawn;
        if (first)
            startup_.nameWindow(connection_, atoms_, surface->window);
        show(*surface, state, activate);
        if (first)
            startup_.complete(connection_, atoms_, root_, surface->window);
    }
    surface->tracking.stateRequest = markRequests();
}

void X11Backend::showPopup(Surface& surface, bool shown)
{
    if (!shown) {
        xcb_ungrab_pointer(connection_, XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(connection_, XCB_CURRENT_TIME);
        xcb_unmap_window(connection_, surface.window);
        xcb_flush(connection_);
        return;
    }
    // Mapped at once, with no manager to ask, so the grabs that follow find
    // it viewable. With owner events, our other windows still get their own
    // pointer events; everything else comes to the popup, outside its area.
    xcb_map_window(connection_, surface.window);
    const std::uint16_t pointerEvents =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    xcb_grab_pointer(connection_, 1, surface.window, pointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                     XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME);
    xcb_grab_keyboard(connection_, 1, surface.window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(connection_);
}

std::uint32_t X11Backend::markRequests()
{
    // A request that does nothing, for its sequence number: events carry
    // the number of the last request the server had handled.
    return xcb_no_operation(connection_).sequence;
}

void X11Backend::withdraw(Surface& surface)
{
    if (surface.withdrawn)
        return;
    xcb_unmap_window(connection_, surface.window);
    // The synthetic UnmapNotify tells a manager the window is withdrawn, not
    // iconified; it is also the only notice for a window already iconic.
    xcb_unmap_notify_event_t notice{};
    notice.response_type = XCB_UNMAP_NOTIFY;
    notice.event = root_;
    notice.window = surface.window;
    notice.from_configure = 0;
    xcb_send_event(connection_, 0, root_, kToWindowManager, reinterpret_cast<const char*>(&notice));
    surface.withdrawn = true;
}

void X11Backend::show(Surface& surface, SurfaceState state, bool wantActivate)
{
    const bool minimized = state == SurfaceState::Minimized;
    const bool maximized = state == SurfaceState::Maximized;
    const xcb_window_t window = surface.window;

    // A manager may have started since we last looked, without a word to
    // us (twm announces nothing).
    if (surface.withdrawn)
        windowManagerMayHaveChanged();
    if (!windowManager_.present) {
        // Without a manager nothing could bring an unmapped window back:
        // a minimised one stays mapped, and the core places it as an
        // iconic bar and a maximised one over the work area itself.
        surface.withdrawn = false;
        xcb_map_window(connection_, window);
        if (wantActivate && !minimized)
            requestFocus(surface);
        return;
    }

    if (surface.withdrawn) {
        // A withdrawn window is the client's own: its starting state is
        // written as properties the manager reads when the window is mapped.
        x11::WriteWmHints(connection_, window, minimized);
        std::vector<xcb_atom_t> netState;
        if (maximized)
            netState = {atoms_.netWmStateMaximizedVert, atoms_.netWmStateMaximizedHorz};
        if (surface.modal)
            netState.push_back(atoms_.netWmStateModal);
        xcb_ewmh_set_wm_state(&ewmh_, window, static_cast<std::uint32_t>(netState.size()), netState.data());
        // A user time of 0 asks the manager not to focus the window on map.
        if (wantActivate)
            xcb_delete_property(connection_, window, ewmh_._NET_WM_USER_TIME);
        else
            xcb_ewmh_set_wm_user_time(&ewmh_, window, 0);
        xcb_map_window(connection_, window);
        surface.withdrawn = false;
        if (wantActivate && !minimized)
            requestFocus(surface);
        return;
    }

    // A managed window changes state by asking its manager: ICCCM for
    // iconic, EWMH for maximised. Without EWMH the core sizes a maximised
    // window itself.
    if (minimized) {
        sendWmChangeState(surface, XCB_ICCCM_WM_STATE_ICONIC);
        return;
    }
    if (windowManager_.ewmh)
        xcb_ewmh_request_change_wm_state(&ewmh_, screenNumber_, window,
                                         maximized ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                         atoms_.netWmStateMaximizedVert, atoms_.netWmStateMaximizedHorz,
                                         XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    // Mapping an iconic window is how ICCCM has a client restore it.
    xcb_map_window(connection_, window);
    if (wantActivate)
        requestFocus(surface);
}

void X11Backend::requestFocus(SurfaceId id)
{
    Surface* surface = find(id);
    if (surface && !surface->withdrawn && !surface->popup && !connectionLost())
        requestFocus(*surface);
}

void X11Backend::focusOnClick(SurfaceId id)
{
    // With no manager to do it, a click focuses and raises its window.
    Surface* surface = find(id);
    if (surface && !windowManager_.present && !surface->popup && !surface->tracking.focused)
        requestFocus(*surface);
}

void X11Backend::requestFocus(Surface& surface)
{
    if (windowManager_.ewmh) {
        xcb_ewmh_request_change_active_window(&ewmh_, screenNumber_, surface.window,
                                              XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL, lastInputTime_, XCB_WINDOW_NONE);
        return;
    }
    if (windowManager_.present) {
        // ICCCM lets a client with the input hint take the focus itself, in
        // answer to the user's input: with that input's time, so the server
        // drops the request if the focus has moved on since.
        if (lastInputTime_ != XCB_CURRENT_TIME && surface.tracking.mapped)
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, surface.window, lastInputTime_);
        return;
    }
    // Without a manager the platform does what one would: raise and focus.
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(connection_, surface.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, surface.window, XCB_CURRENT_TIME);
}

void X11Backend::sendToRoot(const xcb_client_message_event_t& message)
{
    xcb_send_event(connection_, 0, root_, kToWindowManager, reinterpret_cast<const char*>(&message));
}

void X11Backend::sendWmChangeState(Surface& surface, std::uint32_t state)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = surface.window;
    message.type = atoms_.wmChangeState;
    message.data.data32[0] = state;
    sendToRoot(message);
}

void X11Backend::present(SurfaceId id, const Bitmap& pixels, const RECT& damage)
{
    Surface* surface = find(id);
    if (!surface || pixels.empty() || connectionLost())
        return;
    presenter_->present(surface->window, pixels, damage, surface->image);
}

bool X11Backend::startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition, PointerButton button)
{
    Surface* surface = find(id);
    if (!surface || connectionLost() || !windowManager_.ewmh || !windowManager_.supportsMoveResize ||
        surface->withdrawn || !surface->tracking.mapped)
        return false;
    // The manager cannot grab the pointer while our implicit grab from the
    // button press holds it.
    xcb_ungrab_pointer(connection_, lastInputTime_);
    xcb_ewmh_request_wm_moveresize(&ewmh_, screenNumber_, surface->window, AsCard32(screenPosition.x),
                                   AsCard32(screenPosition.y), DirectionOf(edge),
                                   static_cast<xcb_button_index_t>(button), XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    xcb_flush(connection_);
    moveResizeHandedOver_ = id;
    return true;
}

void X11Backend::cancelMoveResize(SurfaceId id)
{
    moveResizeHandedOver_ = kNoSurface;
    Surface* surface = find(id);
    if (!surface || connectionLost())
        return;
    xcb_ewmh_request_wm_moveresize(&ewmh_, screenNumber_, surface->window, 0, 0, XCB_EWMH_WM_MOVERESIZE_CANCEL,
                                   XCB_BUTTON_INDEX_ANY, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    xcb_flush(connection_);
}

void X11Backend::readQueuedEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_))
        pending_.emplace_back(event);
}

void X11Backend::readAllEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        pending_.emplace_back(event);
}

void X11Backend::setCursor(SurfaceId id, CursorShape shape)
{
    Surface* surface = find(id);
    if (!surface || surface->cursor == shape || connectionLost())
        return;
    surface->cursor = shape;
    cursors_.apply(surface->window, shape);
}

bool X11Backend::pollEvent(BackendEvent& event)
{
    if (lossReported_)
        return false;
    if (std::exchange(colorSchemeNoticeDue_, false)) {
        event = BackendEvent{};
        event.type = BackendEvent::Type::ColorSchemeChanged;
        event.time = now();
        return true;
    }
    if (std::exchange(socketQuiet_, false))
        readQueuedEvents();
    else
        readAllEvents();
    while (!pending_.empty()) {
        EventPointer raw = std::move(pending_.front());
        pending_.pop_front();
        desktopScale_.notice(*raw);
        if (const ColorScheme scheme = x11::ColorSchemeOfTheme(desktopScale_.themeName()); scheme != colorScheme_) {
            colorScheme_ = scheme;
            colorSchemeNoticeDue_ = true;
        }
        // Both are asked: each reloads the theme if the event changed what it follows.
        if (cursors_.notice(*raw, root_) | cursors_.setScale(desktopScale_.scale()))
            for (const auto& [id, surface] : surfaces_)
                cursors_.apply(surface.window, surface.cursor);
        // Compression needs to see what follows, which may still be unread.
        if (pending_.empty())
            readAllEvents();
        if (!pending_.empty() && x11::IsSupersededBy(*raw, *pending_.front()))
            continue;
        if (std::optional<BackendEvent> translated = x11::TranslateEvent(raw.get(), *this)) {
            event = *translated;
            if (event.type == BackendEvent::Type::ButtonPressed || event.type == BackendEvent::Type::KeyPressed)
                noteUserActivity(event.surface);
            if (event.type == BackendEvent::Type::ButtonPressed) {
                moveResizeHandedOver_ = kNoSurface;
                focusOnClick(event.surface);
            }
            if (event.type == BackendEvent::Type::ButtonReleased && event.surface == moveResizeHandedOver_)
                cancelMoveResize(event.surface);
            // Nothing more may be sent to a window that is gone.
            if (event.type == BackendEvent::Type::SurfaceLost)
                forget(event.surface);
            return true;
        }
    }
    if (std::optional<BackendEvent> overdue = reportOverdueAnswers()) {
        event = *overdue;
        return true;
    }
    if (connectionLost()) {
        lossReported_ = true;
        event = BackendEvent{};
        event.type = BackendEvent::Type::DisplayLost;
        event.time = now();
        return true;
    }
    return false;
}

void X11Backend::noteUserActivity(SurfaceId id)
{
    // EWMH: the time of the latest user input, which managers weigh against
    // requests to activate other windows.
    if (const Surface* surface = find(id); surface && lastInputTime_ != XCB_CURRENT_TIME)
        xcb_ewmh_set_wm_user_time(&ewmh_, surface->window, lastInputTime_);
}

std::optional<BackendEvent> X11Backend::reportOverdueAnswers()
{
    // The clock is read only when an answer is outstanding, which is
    // seldom: this runs at every look for events.
    std::optional<Instant> time;
    for (auto& [id, surface] : surfaces_) {
        const x11::SurfaceTracking& tracking = surface.tracking;
        if (!tracking.pendingState && !tracking.geometryAnswerDue)
            continue;
        if (!time)
            time = now();
        if (std::optional<BackendEvent> event = reportOverdueState(id, surface, *time))
            return event;
        if (std::optional<BackendEvent> event = reportOverdueGeometry(id, surface, *time))
            return event;
    }
    return std::nullopt;
}

std::optional<BackendEvent> X11Backend::reportOverdueState(SurfaceId id, Surface& surface, Instant time)
{
    x11::SurfaceTracking& tracking = surface.tracking;
    if (!tracking.pendingState || time < tracking.pendingState->until)
        return std::nullopt;
    tracking.pendingState.reset();
    const x11::Manager manager = windowManager();
    const x11::WindowFacts facts = manager != x11::Manager::None ? readWindowFacts(surface.window) : x11::WindowFacts{};
    const std::optional<SurfaceState> state = x11::DeriveState(tracking, facts, manager);
    if (!state || *state == tracking.state)
        return std::nullopt;
    tracking.state = *state;
    BackendEvent event;
    event.type = BackendEvent::Type::StateChanged;
    event.surface = id;
    event.state = *state;
    event.time = time;
    return event;
}

std::optional<BackendEvent> X11Backend::reportOverdueGeometry(SurfaceId id, Surface& surface, Instant time)
{
    x11::SurfaceTracking& tracking = surface.tracking;
    if (!tracking.geometryAnswerDue || time < *tracking.geometryAnswerDue)
        return std::nullopt;
    tracking.geometryAnswerDue.reset();
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, surface.window), nullptr);
    if (!geometry)
        return std::nullopt;
    const SIZE size{geometry->width, geometry->height};
    std::free(geometry);
    const std::optional<POINT> position = rootPosition(surface.window);
    if (!position)
        return std::nullopt;
    tracking.serverSize = size;
    const RECT rect{position->x, position->y, position->x + size.cx, position->y + size.cy};
    if (rect == tracking.rect)
        return std::nullopt;
    tracking.rect = rect;
    BackendEvent event;
    event.type = BackendEvent::Type::Configured;
    event.surface = id;
    event.rect = rect;
    event.time = time;
    return event;
}

std::optional<Instant> X11Backend::nextAnswerDeadline() const
{
    std::optional<Instant> earliest;
    auto consider = [&](const std::optional<Instant>& due) {
        if (due && (!earliest || *due < *earliest))
            earliest = due;
    };
    for (const auto& [id, surface] : surfaces_) {
        if (surface.tracking.pendingState)
            consider(surface.tracking.pendingState->until);
        consider(surface.tracking.geometryAnswerDue);
    }
    return earliest;
}

void X11Backend::waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched)
{
    if (lossReported_ || connectionLost())
        return;
    // A change the manager has not finished or answered wakes us once, to
    // report where it stopped.
    if (const std::optional<Instant> pending = nextAnswerDeadline(); pending && (!deadline || *pending < *deadline))
        deadline = pending;
    // Idle means every resize that came has been painted and presented.
    completeSyncRequests();
    // Replies read since the last poll may have brought events with them:
    // XCB holds those while the socket is quiet.
    readQueuedEvents();
    if (xcb_flush(connection_) <= 0 || !pending_.empty())
        return;

    // The deadline is absolute, to the nanosecond: one that passed while
    // the process was stopped is due the moment it runs again.
    if (deadline) {
        if (*deadline <= now())
            return;
        wakeTimer_->arm(epoch_ + *deadline);
    } else {
        wakeTimer_->disarm();
    }
    pollSet_.resize(2 + watched.size());
    pollSet_[0] = {xcb_get_file_descriptor(connection_), POLLIN, 0};
    pollSet_[1] = {wakeTimer_->fd(), POLLIN, 0};
    std::copy(watched.begin(), watched.end(), pollSet_.begin() + 2);
    for (;;) {
        const int ready = poll(pollSet_.data(), pollSet_.size(), -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            socketFailed_ = true;
            return;
        }
        if (pollSet_[1].revents & POLLIN)
            wakeTimer_->fired();
        if (pollSet_[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            socketFailed_ = true;
        socketQuiet_ = pollSet_[0].revents == 0;
        for (std::size_t i = 0; i < watched.size(); ++i)
            watched[i].revents = pollSet_[2 + i].revents;
        return;
    }
}

void X11Backend::completeSyncRequests()
{
    for (auto& [id, surface] : surfaces_) {
        x11::SurfaceTracking& tracking = surface.tracking;
        if (!tracking.syncValue || !tracking.syncConfigured || surface.syncCounter == XCB_NONE)
            continue;
        const std::uint64_t value = *tracking.syncValue;
        xcb_sync_set_counter(connection_, surface.syncCounter,
                             xcb_sync_int64_t{static_cast<std::int32_t>(value >> 32), static_cast<std::uint32_t>(value)});
        tracking.syncValue.reset();
        tracking.syncConfigured = false;
    }
}

x11::SurfaceTracking* X11Backend::tracking(xcb_window_t window)
{
    const auto it = windows_.find(window);
    if (it == windows_.end())
        return nullptr;
    Surface* surface = find(it->second);
    return surface ? &surface->tracking : nullptr;
}

Instant X11Backend::inputTime(xcb_timestamp_t timestamp)
{
    if (timestamp != XCB_CURRENT_TIME)
        lastInputTime_ = timestamp;
    return serverClock_.toInstant(timestamp, now());
}

x11::WindowFacts X11Backend::readWindowFacts(xcb_window_t window)
{
    return x11::ReadWindowFacts(&ewmh_, atoms_, window);
}

std::optional<POINT> X11Backend::rootPosition(xcb_window_t window)
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const POINT position{reply->dst_x, reply->dst_y};
    std::free(reply);
    return position;
}

xcb_keysym_t X11Backend::keysym(xcb_keycode_t keycode)
{
    return keyboard_.firstSymbol(keycode);
}

void X11Backend::keyboardMappingChanged(const xcb_mapping_notify_event_t& event)
{
    keyboard_.changed(event);
}

void X11Backend::answerPing(const xcb_client_message_event_t& event)
{
    // EWMH: the reply is the same message, sent back to the root.
    xcb_client_message_event_t reply = event;
    reply.response_type = XCB_CLIENT_MESSAGE;
    reply.window = root_;
    sendToRoot(reply);
}

x11::Manager X11Backend::windowManager() const
{
    if (!windowManager_.present)
        return x11::Manager::None;
    return windowManager_.ewmh ? x11::Manager::Ewmh : x11::Manager::Icccm;
}

void X11Backend::windowManagerMayHaveChanged()
{
    windowManager_ = x11::DetectWindowManager(&ewmh_, screenNumber_, atoms_);
}

void X11Backend::workAreaMayHaveChanged()
{
    if (windowManager_.present)
        windowManager_.workArea = x11::ReadWorkArea(&ewmh_, screenNumber_);
}

void X11Backend::screenResized(int width, int height) { screenRect_ = RECT{0, 0, width, height}; }

} // namespace platform
