#include "platform/backends/x11/x11_managed_surface.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include <xcb/sync.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include "platform/api/rect.h"
#include "platform/backends/x11/x11_backend.h"
#include "platform/backends/x11/x11_keymap.h"
#include "platform/backends/x11/x11_sequence.h"
#include "platform/backends/x11/x11_surface_properties.h"

namespace platform::x11 {

namespace {

constexpr std::uint32_t kSurfaceEventMask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE |
    XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
    XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;

constexpr std::uint32_t kToWindowManager =
    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

// How long a window manager may take over a state change, or over an
// answer to a change of place or size, before what it has done so far is
// reported as its answer.
constexpr Instant kAnswerGrace = std::chrono::seconds(1);

// X positions are 16-bit signed and sizes 16-bit unsigned, at least 1.
RECT ToXRange(const RECT& rect)
{
    const LONG left = std::clamp<LONG>(rect.left, INT16_MIN, INT16_MAX);
    const LONG top = std::clamp<LONG>(rect.top, INT16_MIN, INT16_MAX);
    const LONG width = std::clamp<LONG>(Width(rect), 1, INT16_MAX);
    const LONG height = std::clamp<LONG>(Height(rect), 1, INT16_MAX);
    return RECT{left, top, left + width, top + height};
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


template <class... Handlers>
struct Overloaded : Handlers... {
    using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

ManagedSurface::ManagedSurface(X11Backend& display, SurfaceId id, const SurfaceInfo& requested,
                               xcb_window_t ownerWindow)
    : display_(display)
    , window_(xcb_generate_id(display.connection_))
{
    SurfaceInfo info = requested;
    info.outer = ToXRange(requested.outer);
    popup_ = info.popup;
    modal_ = info.dialog && ownerWindow != XCB_WINDOW_NONE;
    icon_ = info.icon;
    tracking_.id = id;
    tracking_.rect = info.outer;
    tracking_.serverSize = SIZE{Width(info.outer), Height(info.outer)};

    // No background: the server paints nothing of its own before we
    // present, so there is no flash of another colour. Contents stay put
    // on resize; the core repaints what changed.
    // A popup is override-redirect: no manager frames, moves or focuses it.
    const std::uint32_t values[] = {XCB_BACK_PIXMAP_NONE, 0, XCB_GRAVITY_NORTH_WEST, info.popup ? 1u : 0u,
                                    kSurfaceEventMask};
    creation_ = xcb_create_window(
                    connection(), XCB_COPY_FROM_PARENT, window_, display_.root_,
                    static_cast<std::int16_t>(info.outer.left), static_cast<std::int16_t>(info.outer.top),
                    static_cast<std::uint16_t>(Width(info.outer)), static_cast<std::uint16_t>(Height(info.outer)), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, display_.screen_->root_visual,
                    XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_BIT_GRAVITY | XCB_CW_OVERRIDE_REDIRECT |
                        XCB_CW_EVENT_MASK,
                    values)
                    .sequence;

    // A counter for managers that resize in step with our painting; menus
    // are never resized by a manager.
    if (display_.hasSync_ && !info.popup) {
        syncCounter_ = xcb_generate_id(connection());
        xcb_sync_create_counter(connection(), syncCounter_, xcb_sync_int64_t{0, 0});
    }
    // Only atoms of before the map: asking for the rest would wait for the
    // server before the window is shown.
    WriteCreationProperties(display_.ewmh(), display_.atoms_, window_, info, ownerWindow, syncCounter_);
    if (modal_)
        netState_ = {display_.atoms_.netWmStateModal};
}

ManagedSurface::~ManagedSurface()
{
    if (display_.presenter_)
        display_.presenter_->release(image_);
    if (syncCounter_ != XCB_NONE && !display_.connectionLost())
        xcb_sync_destroy_counter(connection(), syncCounter_);
}

xcb_connection_t* ManagedSurface::connection() const { return display_.connection_; }

void ManagedSurface::destroy()
{
    if (popup_)
        showPopup(false);
    xcb_destroy_window(connection(), window_);
}

void ManagedSurface::setTitle(const std::string& title) { WriteTitle(display_.ewmh(), window_, title); }

void ManagedSurface::setGeometry(const RECT& requested)
{
    const RECT outer = ToXRange(requested);
    // Root coordinates for the client window itself, as ICCCM has clients
    // ask even when a manager has framed it.
    const std::uint32_t values[] = {AsCard32(outer.left), AsCard32(outer.top), AsCard32(Width(outer)),
                                    AsCard32(Height(outer))};
    const xcb_void_cookie_t request = xcb_configure_window(
        connection(), window_,
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    tracking_.rect = outer;
    tracking_.geometryRequest = request.sequence;
    // ICCCM has a manager answer with a notice even when it refuses; one
    // that says nothing leaves the window as the server has it.
    if (display_.windowManager_.present)
        tracking_.geometryAnswerDue = display_.now() + kAnswerGrace;
}

void ManagedSurface::setMinimumSize(SIZE minimum) { WriteNormalHints(connection(), window_, tracking_.rect, minimum); }

void ManagedSurface::setIcon(std::span<const std::uint32_t> icon)
{
    icon_ = icon;
    // Before the first map the icon waits for it.
    if (!iconWritten_ && withdrawn_)
        return;
    display_.completeStartup();
    WriteIcon(display_.ewmh(), window_, icon);
    iconWritten_ = true;
}

bool ManagedSurface::present(const Bitmap& pixels, const RECT& damage)
{
    return display_.presenter(window_).present(window_, pixels, damage, image_);
}

void ManagedSurface::setState(SurfaceState state, bool activate)
{
    if (popup_) {
        tracking_.state = state;
        showPopup(state != SurfaceState::Hidden);
        return;
    }
    // Asking again for the state already asked for is not a new request:
    // what the manager says meanwhile answers the first one, and must
    // neither look older than the repeat nor lose its grace time.
    const SurfaceState from = tracking_.state;
    const bool change = state != from;
    tracking_.state = state;
    if (change) {
        tracking_.pendingState.reset();
        if (display_.windowManager_.present && state != SurfaceState::Hidden)
            tracking_.pendingState = PendingState{from, state, display_.now() + kAnswerGrace};
    }
    if (state == SurfaceState::Hidden) {
        if (const std::optional<std::uint32_t> request = withdraw(); request && (change || !tracking_.stateRequest))
            tracking_.stateRequest = request;
        return;
    }
    // The first window shown ends the launch that started us.
    const bool first = withdrawn_;
    if (first)
        display_.startup_.nameWindow(connection(), display_.atoms_, window_);
    if (const std::uint32_t request = show(state, activate); change || !tracking_.stateRequest)
        tracking_.stateRequest = request;
    // What waited for the map: the icon (its atom among the rest of the
    // atoms, asked for now), and the end of the launch.
    if (!iconWritten_ && !icon_.empty()) {
        display_.completeStartup();
        WriteIcon(display_.ewmh(), window_, icon_);
        iconWritten_ = true;
    }
    if (first && display_.startup_.pending())
        display_.startup_.complete(connection(), display_.atoms(), display_.root_, window_);
}

void ManagedSurface::showPopup(bool shown)
{
    if (!shown) {
        xcb_ungrab_pointer(connection(), XCB_CURRENT_TIME);
        xcb_ungrab_keyboard(connection(), XCB_CURRENT_TIME);
        xcb_unmap_window(connection(), window_);
        xcb_flush(connection());
        return;
    }
    // Mapped at once, with no manager to ask, so the grabs that follow find
    // it viewable. With owner events, our other windows still get their own
    // pointer events; everything else comes to the popup, outside its area.
    xcb_map_window(connection(), window_);
    const std::uint16_t pointerEvents =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    xcb_grab_pointer(connection(), 1, window_, pointerEvents, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                     XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME);
    xcb_grab_keyboard(connection(), 1, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    xcb_flush(connection());
}

std::optional<std::uint32_t> ManagedSurface::withdraw()
{
    if (withdrawn_)
        return std::nullopt;
    const xcb_void_cookie_t request = xcb_unmap_window(connection(), window_);
    // The synthetic UnmapNotify tells a manager the window is withdrawn, not
    // iconified; it is also the only notice for a window already iconic.
    xcb_unmap_notify_event_t notice{};
    notice.response_type = XCB_UNMAP_NOTIFY;
    notice.event = display_.root_;
    notice.window = window_;
    notice.from_configure = 0;
    xcb_send_event(connection(), 0, display_.root_, kToWindowManager, reinterpret_cast<const char*>(&notice));
    withdrawn_ = true;
    return request.sequence;
}

std::uint32_t ManagedSurface::show(SurfaceState state, bool wantActivate)
{
    const bool minimized = state == SurfaceState::Minimized;
    const bool maximized = state == SurfaceState::Maximized;

    // A manager may have started since we last looked, without a word to
    // us (twm announces nothing); at the first map start-up has just asked.
    if (withdrawn_ && !std::exchange(display_.managerFresh_, false))
        display_.recheckManager();
    if (!display_.windowManager_.present) {
        // Without a manager nothing could bring an unmapped window back:
        // a minimised one stays mapped, and the core places it as an
        // iconic bar and a maximised one over the work area itself. A
        // manager that starts later finds the window's hints as it is.
        if (withdrawn_)
            WriteWmHints(connection(), window_, false);
        withdrawn_ = false;
        const xcb_void_cookie_t request = xcb_map_window(connection(), window_);
        if (wantActivate && !minimized)
            requestFocusNow();
        return request.sequence;
    }

    if (withdrawn_) {
        // A withdrawn window is the client's own: its starting state is
        // written as properties the manager reads when the window is mapped.
        WriteWmHints(connection(), window_, minimized);
        std::vector<xcb_atom_t> netState;
        if (maximized)
            netState = {display_.atoms_.netWmStateMaximizedVert, display_.atoms_.netWmStateMaximizedHorz};
        if (modal_)
            netState.push_back(display_.atoms_.netWmStateModal);
        if (netState != netState_) {
            xcb_ewmh_set_wm_state(display_.ewmh(), window_, static_cast<std::uint32_t>(netState.size()),
                                  netState.data());
            netState_ = netState;
        }
        // A user time of 0 asks the manager not to focus the window on map.
        if (!wantActivate) {
            xcb_ewmh_set_wm_user_time(display_.ewmh(), window_, 0);
            userTimeWritten_ = true;
        } else if (std::exchange(userTimeWritten_, false)) {
            xcb_delete_property(connection(), window_, display_.atoms_.netWmUserTime);
        }
        const xcb_void_cookie_t request = xcb_map_window(connection(), window_);
        withdrawn_ = false;
        if (wantActivate && !minimized)
            requestFocusNow();
        return request.sequence;
    }

    // A managed window changes state by asking its manager: ICCCM for
    // iconic, EWMH for maximised. Without EWMH the core sizes a maximised
    // window itself.
    if (minimized)
        return sendWmChangeState(XCB_ICCCM_WM_STATE_ICONIC);
    std::optional<std::uint32_t> first;
    if (display_.manager().ewmh)
        first = xcb_ewmh_request_change_wm_state(display_.ewmh(), display_.screenNumber_, window_,
                                                 maximized ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
                                                 display_.atoms_.netWmStateMaximizedVert,
                                                 display_.atoms_.netWmStateMaximizedHorz,
                                                 XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL)
                    .sequence;
    // Mapping an iconic window is how ICCCM has a client restore it.
    const xcb_void_cookie_t map = xcb_map_window(connection(), window_);
    if (wantActivate)
        requestFocusNow();
    return first.value_or(map.sequence);
}

std::uint32_t ManagedSurface::sendWmChangeState(std::uint32_t state)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window_;
    message.type = display_.atoms().wmChangeState;
    message.data.data32[0] = state;
    return xcb_send_event(connection(), 0, display_.root_, kToWindowManager, reinterpret_cast<const char*>(&message))
        .sequence;
}

void ManagedSurface::requestFocus()
{
    if (!withdrawn_ && !popup_)
        requestFocusNow();
}

void ManagedSurface::requestFocusNow()
{
    if (!display_.windowManager_.present) {
        // Without a manager the platform does what one would: raise and focus.
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection(), window_, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection(), XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        return;
    }
    const xcb_timestamp_t time = display_.lastInputTime();
    if (display_.manager().ewmh) {
        xcb_ewmh_request_change_active_window(display_.ewmh(), display_.screenNumber_, window_,
                                              XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL, time, XCB_WINDOW_NONE);
        return;
    }
    // ICCCM lets a client with the input hint take the focus itself, in
    // answer to the user's input: with that input's time, so the server
    // drops the request if the focus has moved on since.
    if (time != XCB_CURRENT_TIME && tracking_.mapped)
        xcb_set_input_focus(connection(), XCB_INPUT_FOCUS_PARENT, window_, time);
}

bool ManagedSurface::startMoveResize(MoveSizeEdge edge, POINT screenPosition, PointerButton button)
{
    const WindowManagerInfo& manager = display_.manager();
    if (!manager.ewmh || !manager.supportsMoveResize || withdrawn_ || !tracking_.mapped)
        return false;
    keyboardMoveOffer_.ended();
    // The manager cannot grab the pointer while our implicit grab from the
    // button press holds it.
    xcb_ungrab_pointer(connection(), display_.lastInputTime());
    xcb_ewmh_request_wm_moveresize(display_.ewmh(), display_.screenNumber_, window_, AsCard32(screenPosition.x),
                                   AsCard32(screenPosition.y), DirectionOf(edge),
                                   static_cast<xcb_button_index_t>(button), XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    xcb_flush(connection());
    moveResizeHandedOver_ = true;
    return true;
}

bool ManagedSurface::startKeyboardMoveResize(MoveSizeEdge edge, POINT screenPosition)
{
    const WindowManagerInfo& manager = display_.manager();
    if (!manager.ewmh || !manager.supportsMoveResize || withdrawn_ || !tracking_.mapped)
        return false;
    // A manager that answered one with a pointer move only is not asked again.
    if (manager.checkWindow == display_.keyboardMovesDeclinedBy_ && manager.checkWindow != XCB_WINDOW_NONE)
        return false;
    keyboardMoveOffer_.offered(display_.now());
    xcb_ewmh_request_wm_moveresize(
        display_.ewmh(), display_.screenNumber_, window_, AsCard32(screenPosition.x), AsCard32(screenPosition.y),
        edge == MoveSizeEdge::Move ? XCB_EWMH_WM_MOVERESIZE_MOVE_KEYBOARD : XCB_EWMH_WM_MOVERESIZE_SIZE_KEYBOARD,
        XCB_BUTTON_INDEX_ANY, XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    xcb_flush(connection());
    return true;
}

void ManagedSurface::cancelMoveResize()
{
    moveResizeHandedOver_ = false;
    keyboardMoveOffer_.ended();
    xcb_ewmh_request_wm_moveresize(display_.ewmh(), display_.screenNumber_, window_, 0, 0,
                                   XCB_EWMH_WM_MOVERESIZE_CANCEL, XCB_BUTTON_INDEX_ANY,
                                   XCB_EWMH_CLIENT_SOURCE_TYPE_NORMAL);
    xcb_flush(connection());
}

void ManagedSurface::capturePointer(bool captured)
{
    if (!captured) {
        xcb_ungrab_pointer(connection(), XCB_CURRENT_TIME);
        xcb_flush(connection());
        return;
    }
    // Without owner events every motion and press comes to this window,
    // in its coordinates, wherever the pointer is; the pointer keeps the
    // window's shape. A grab someone else holds is left alone: the answer
    // is not waited for.
    const std::uint16_t events =
        XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;
    xcb_discard_reply(connection(), xcb_grab_pointer(connection(), 0, window_, events, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE,
                                                     XCB_CURRENT_TIME)
                                        .sequence);
    xcb_flush(connection());
}

std::optional<BackendEvent> ManagedSurface::take(const Notice& notice)
{
    const Instant now = display_.now();
    return std::visit(
        Overloaded{
            [&](const notice::Exposed& expose) -> std::optional<BackendEvent> {
                if (const std::optional<RECT> exposed = GatherExposed(tracking_, expose))
                    return BackendEvent::exposed(id(), *exposed, now);
                return std::nullopt;
            },
            [&](const notice::Configured& configure) { return configured(notice, configure); },
            [&](const notice::Reparented& reparent) -> std::optional<BackendEvent> {
                // Being framed means a manager has taken the window; being
                // handed back to the root means the manager has gone.
                tracking_.reparented = !reparent.toRoot;
                display_.recheckManager();
                if (tracking_.reparented)
                    return std::nullopt;
                const RECT rect{reparent.origin.x, reparent.origin.y, reparent.origin.x + tracking_.serverSize.cx,
                                reparent.origin.y + tracking_.serverSize.cy};
                return geometryAnswer(notice.sequence, rect);
            },
            [&](const notice::Mapped& mapped) {
                tracking_.mapped = mapped.mapped;
                return stateAnswer(notice.sequence);
            },
            [&](const notice::StateProperty&) { return stateAnswer(notice.sequence); },
            [&](const notice::Destroyed&) -> std::optional<BackendEvent> {
                return BackendEvent::surfaceLost(id(), now);
            },
            [&](const notice::CloseRequested&) -> std::optional<BackendEvent> {
                return BackendEvent::closeRequested(id(), now);
            },
            [&](const notice::Ping& ping) -> std::optional<BackendEvent> {
                // EWMH: the reply is the same message, sent back to the root.
                xcb_client_message_event_t reply = ping.message;
                reply.response_type = XCB_CLIENT_MESSAGE;
                reply.window = display_.root_;
                display_.sendToRoot(reply);
                return std::nullopt;
            },
            [&](const notice::SyncRequest& sync) -> std::optional<BackendEvent> {
                tracking_.syncValue = sync.value;
                tracking_.syncConfigured = false;
                return std::nullopt;
            },
            [&](const notice::Focus& focus) -> std::optional<BackendEvent> {
                // A grab elsewhere takes the keys for a while without moving
                // the focus: a manager's keyboard move, for one, which the
                // core's own then leaves to it.
                if (tracking_.keyboard.takenByGrab(focus.in, focus.mode)) {
                    keyboardMoveOffer_.keyboardGrabbed();
                    return BackendEvent::keyboardTaken(id(), now);
                }
                tracking_.keyboard.onFocus(focus.in, focus.detail, focus.mode);
                if (tracking_.focused == tracking_.keyboard.has())
                    return std::nullopt;
                tracking_.focused = tracking_.keyboard.has();
                return BackendEvent::focusChanged(id(), tracking_.focused, now);
            },
            [&](const auto&) { return input(notice); },
        },
        notice.what);
}

std::optional<BackendEvent> ManagedSurface::input(const Notice& notice)
{
    if (const auto* crossing = std::get_if<notice::Crossing>(&notice.what)) {
        if (!crossing->enter && crossing->mode == XCB_NOTIFY_MODE_GRAB &&
            crossing->detail != XCB_NOTIFY_DETAIL_INFERIOR)
            keyboardMoveOffer_.pointerGrabbed(display_.now());
        else if (crossing->mode == XCB_NOTIFY_MODE_UNGRAB)
            keyboardMoveOffer_.pointerReleased();
        tracking_.keyboard.onCrossing(crossing->enter, crossing->detail, crossing->mode, crossing->focusFlag);
        if (tracking_.focused != tracking_.keyboard.has()) {
            tracking_.focused = tracking_.keyboard.has();
            return BackendEvent::focusChanged(id(), tracking_.focused, display_.now());
        }
        // Entering tells where the pointer now is, as a motion would;
        // crossings caused by grabs do not move it.
        if (!crossing->enter || crossing->mode != XCB_NOTIFY_MODE_NORMAL)
            return std::nullopt;
        const InputFacts& in = crossing->input;
        return BackendEvent::pointerMoved(id(), in.position, in.screenPosition, in.modifiers,
                                          display_.inputTime(in.time));
    }
    if (const auto* motion = std::get_if<notice::Motion>(&notice.what)) {
        const InputFacts& in = motion->input;
        return BackendEvent::pointerMoved(id(), in.position, in.screenPosition, in.modifiers,
                                          display_.inputTime(in.time));
    }
    if (const auto* button = std::get_if<notice::Button>(&notice.what)) {
        const InputFacts& in = button->input;
        const Instant time = display_.inputTime(in.time);
        if (button->press) {
            noteUserActivity();
            moveResizeHandedOver_ = false;
            keyboardMoveOffer_.ended();
            // With no manager to do it, a click focuses and raises its window.
            if (!display_.windowManager_.present && !popup_ && !tracking_.focused)
                requestFocusNow();
            return BackendEvent::buttonPressed(id(), button->button, in.position, in.screenPosition, in.modifiers,
                                               time);
        }
        if (moveResizeHandedOver_)
            cancelMoveResize();
        return BackendEvent::buttonReleased(id(), button->button, in.position, in.screenPosition, in.modifiers,
                                            time);
    }
    if (const auto* key = std::get_if<notice::Key>(&notice.what)) {
        const xcb_keysym_t keysym = display_.keyboard_.firstSymbol(key->keycode);
        const UINT virtualKey = VirtualKeyFromKeysym(keysym);
        // A key with no code of its own still types its character (a
        // Cyrillic letter, é): menus match their mnemonics against it. Its
        // release types nothing.
        const char32_t character = key->press ? CharacterFromKeysym(keysym) : 0;
        if (virtualKey == 0 && character == 0)
            return std::nullopt;
        const InputFacts& in = key->input;
        const Instant time = display_.inputTime(in.time);
        if (key->press) {
            noteUserActivity();
            if (keyboardMoveOffer_.declinedByKey(display_.now()))
                keyboardMoveDeclined();
        }
        BackendEvent event = BackendEvent::key(key->press, id(), virtualKey, in.modifiers, time);
        event.character = character;
        return event;
    }
    return std::nullopt;
}

void ManagedSurface::noteUserActivity()
{
    if (display_.lastInputTime() == XCB_CURRENT_TIME)
        return;
    xcb_ewmh_set_wm_user_time(display_.ewmh(), window_, display_.lastInputTime());
    userTimeWritten_ = true;
}

std::optional<BackendEvent> ManagedSurface::configured(const Notice& notice, const notice::Configured& configure)
{
    if (tracking_.syncValue)
        tracking_.syncConfigured = true;
    POINT framed{};
    if (NeedsRootPosition(tracking_, configure)) {
        tracking_.serverSize = configure.size;
        // Only an answer that counts is worth the question.
        if (PredatesRequest(tracking_.geometryRequest, notice.sequence))
            return std::nullopt;
        const std::optional<POINT> position = rootPosition();
        if (!position)
            return std::nullopt;
        framed = *position;
    }
    return geometryAnswer(notice.sequence, ConfiguredRect(tracking_, configure, framed));
}

std::optional<BackendEvent> ManagedSurface::geometryAnswer(std::uint32_t sequence, const RECT& rect)
{
    if (PredatesRequest(tracking_.geometryRequest, sequence))
        return std::nullopt;
    if (const std::optional<RECT> answer = TakeGeometryAnswer(tracking_, rect))
        return BackendEvent::configured(id(), *answer, display_.now());
    return std::nullopt;
}

std::optional<BackendEvent> ManagedSurface::stateAnswer(std::uint32_t sequence)
{
    const Manager manager = display_.managerKind();
    // Without a manager the server maps the window within the request
    // itself (a minimised window's iconic bar too): that notice is no news.
    if (manager == Manager::None && tracking_.stateRequest == sequence)
        return std::nullopt;
    if (PredatesRequest(tracking_.stateRequest, sequence))
        return std::nullopt;
    // A notice made before the last read of the properties was handled
    // tells nothing new of them (its change of map state is already in
    // `tracking_`): a burst of changes is read once.
    if (manager != Manager::None && (!factsReadAt_ || !GeneratedBefore(sequence, *factsReadAt_))) {
        std::uint32_t askedAt = 0;
        facts_ = ReadWindowFacts(display_.ewmh(), display_.atoms(), window_, &askedAt);
        factsReadAt_ = askedAt;
    }
    const WindowFacts facts = manager != Manager::None ? facts_ : WindowFacts{};
    const Instant now = display_.now();
    if (const std::optional<SurfaceState> state = TakeStateAnswer(tracking_, facts, manager, now))
        return BackendEvent::stateChanged(id(), *state, now);
    return std::nullopt;
}

std::optional<POINT> ManagedSurface::rootPosition()
{
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        connection(), xcb_translate_coordinates(connection(), window_, display_.root_, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const POINT position{reply->dst_x, reply->dst_y};
    std::free(reply);
    return position;
}

void ManagedSurface::keyboardMoveDeclined()
{
    display_.keyboardMovesDeclinedBy_ = display_.manager().checkWindow;
    cancelMoveResize();
}

std::optional<BackendEvent> ManagedSurface::overdue(Instant now)
{
    if (keyboardMoveOffer_.declinedBy(now))
        keyboardMoveDeclined();
    // A state change the manager left unfinished past its grace time,
    // reported as the state it stopped in.
    if (tracking_.pendingState && now >= tracking_.pendingState->until) {
        const SurfaceState target = tracking_.pendingState->target;
        tracking_.pendingState.reset();
        const Manager manager = display_.managerKind();
        WindowFacts facts;
        if (manager != Manager::None) {
            std::uint32_t askedAt = 0;
            facts = facts_ = ReadWindowFacts(display_.ewmh(), display_.atoms(), window_, &askedAt);
            factsReadAt_ = askedAt;
        }
        const std::optional<SurfaceState> state = DeriveState(tracking_, facts, manager);
        // Nobody carried it out. A manager that still holds the redirect
        // refused, and the window is as it says; one that has gone (without
        // a word, as a manager that owns no selection and framed nothing
        // goes) never will, and the core does it as with no manager.
        const bool platformWouldDoIt = target == SurfaceState::Minimized || target == SurfaceState::Maximized;
        if (state != target && platformWouldDoIt && tracking_.state == target) {
            if (display_.windowManager_.present)
                display_.recheckManager();
            if (!display_.windowManager_.present)
                return BackendEvent::stateUnanswered(id(), target, now);
        }
        if (state && *state != tracking_.state) {
            tracking_.state = *state;
            return BackendEvent::stateChanged(id(), *state, now);
        }
    }
    // A place or size nobody answered: the server's word on it.
    if (tracking_.geometryAnswerDue && now >= *tracking_.geometryAnswerDue) {
        tracking_.geometryAnswerDue.reset();
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection(), xcb_get_geometry(connection(), window_), nullptr);
        if (!geometry)
            return std::nullopt;
        const SIZE size{geometry->width, geometry->height};
        std::free(geometry);
        const std::optional<POINT> position = rootPosition();
        if (!position)
            return std::nullopt;
        tracking_.serverSize = size;
        const RECT rect{position->x, position->y, position->x + size.cx, position->y + size.cy};
        if (rect == tracking_.rect)
            return std::nullopt;
        tracking_.rect = rect;
        return BackendEvent::configured(id(), rect, now);
    }
    return std::nullopt;
}

std::optional<Instant> ManagedSurface::nextDeadline() const
{
    std::optional<Instant> earliest;
    if (tracking_.pendingState)
        earliest = tracking_.pendingState->until;
    if (tracking_.geometryAnswerDue && (!earliest || *tracking_.geometryAnswerDue < *earliest))
        earliest = tracking_.geometryAnswerDue;
    if (const std::optional<Instant> offer = keyboardMoveOffer_.deadline(); offer && (!earliest || *offer < *earliest))
        earliest = offer;
    return earliest;
}

// Each of nextDeadline's answers, without working out which falls due first.
bool ManagedSurface::awaitsAnswer() const
{
    return tracking_.pendingState || tracking_.geometryAnswerDue || keyboardMoveOffer_.deadline();
}

void ManagedSurface::completeSyncRequest()
{
    if (!tracking_.syncValue || !tracking_.syncConfigured || syncCounter_ == XCB_NONE)
        return;
    const std::uint64_t value = *tracking_.syncValue;
    xcb_sync_set_counter(connection(), syncCounter_,
                         xcb_sync_int64_t{static_cast<std::int32_t>(value >> 32), static_cast<std::uint32_t>(value)});
    tracking_.syncValue.reset();
    tracking_.syncConfigured = false;
}

} // namespace platform::x11
