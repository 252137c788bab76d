#include "platform/backends/x11/x11_event_translation.h"

#include <cstring>
#include <type_traits>

#include "platform/api/rect.h"
#include "platform/backends/x11/x11_keymap.h"

namespace platform::x11 {

namespace {

constexpr std::uint8_t kSyntheticBit = 0x80;

// Copies the event out as its real type. Every core event fits the 32
// bytes XCB hands out, and copying keeps garbage input well-defined.
template <typename T>
T As(const xcb_generic_event_t* event)
{
    static_assert(sizeof(T) <= 32 && std::is_trivially_copyable_v<T>);
    T typed;
    std::memcpy(&typed, event, sizeof typed);
    return typed;
}

BackendEvent MakeEvent(BackendEvent::Type type, const SurfaceTracking& tracking, Instant time)
{
    BackendEvent event;
    event.type = type;
    event.surface = tracking.id;
    event.time = time;
    return event;
}

std::optional<BackendEvent> StateEvent(SurfaceTracking& tracking, const xcb_generic_event_t* raw,
                                       xcb_window_t window, TranslationContext& context)
{
    if (PredatesRequest(tracking.stateRequest, raw->full_sequence))
        return std::nullopt;
    const bool manager = context.windowManagerPresent();
    const WindowFacts facts = manager ? context.readWindowFacts(window) : WindowFacts{};
    const std::optional<SurfaceState> state = DeriveState(tracking, facts, manager);
    if (!state)
        return std::nullopt;
    if (tracking.pendingState) {
        const PendingState pending = *tracking.pendingState;
        if (*state != pending.target && IsOnTheWay(pending, *state) && context.now() < pending.until)
            return std::nullopt;
        tracking.pendingState.reset();
    }
    if (*state == tracking.state)
        return std::nullopt;
    tracking.state = *state;
    BackendEvent event = MakeEvent(BackendEvent::Type::StateChanged, tracking, context.now());
    event.state = *state;
    return event;
}

std::optional<BackendEvent> ConfiguredEvent(SurfaceTracking& tracking, const xcb_generic_event_t* raw, RECT rect,
                                            TranslationContext& context)
{
    if (PredatesRequest(tracking.geometryRequest, raw->full_sequence) || rect == tracking.rect)
        return std::nullopt;
    tracking.rect = rect;
    BackendEvent event = MakeEvent(BackendEvent::Type::Configured, tracking, context.now());
    event.rect = rect;
    return event;
}

std::optional<BackendEvent> TranslateExpose(const xcb_generic_event_t* raw, TranslationContext& context)
{
    const auto expose = As<xcb_expose_event_t>(raw);
    SurfaceTracking* tracking = context.tracking(expose.window);
    if (!tracking)
        return std::nullopt;
    const RECT rect{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
    tracking->exposed = Union(tracking->exposed, rect);
    // The server says how many more of this series follow; one event for all.
    if (expose.count != 0)
        return std::nullopt;
    const RECT exposed = tracking->exposed;
    tracking->exposed = RECT{};
    if (IsEmpty(exposed))
        return std::nullopt;
    BackendEvent event = MakeEvent(BackendEvent::Type::Exposed, *tracking, context.now());
    event.rect = exposed;
    return event;
}

std::optional<BackendEvent> TranslateConfigure(const xcb_generic_event_t* raw, TranslationContext& context)
{
    const auto configure = As<xcb_configure_notify_event_t>(raw);
    if (configure.window == context.rootWindow()) {
        context.screenResized(configure.width, configure.height);
        context.workAreaMayHaveChanged();
        return std::nullopt;
    }
    SurfaceTracking* tracking = context.tracking(configure.window);
    if (!tracking || configure.event != configure.window)
        return std::nullopt;

    // A window manager's synthetic notice is in root coordinates, as is a
    // real one for a window that is the root's child; a real one for a
    // framed window is relative to the frame, so ask where it really is.
    POINT origin{configure.x, configure.y};
    const bool synthetic = (configure.response_type & kSyntheticBit) != 0;
    if (!synthetic && tracking->reparented) {
        const std::optional<POINT> position = context.rootPosition(configure.window);
        if (!position)
            return std::nullopt;
        origin = *position;
    }
    const RECT rect{origin.x, origin.y, origin.x + configure.width, origin.y + configure.height};
    return ConfiguredEvent(*tracking, raw, rect, context);
}

std::optional<BackendEvent> TranslateReparent(const xcb_generic_event_t* raw, TranslationContext& context)
{
    const auto reparent = As<xcb_reparent_notify_event_t>(raw);
    SurfaceTracking* tracking = context.tracking(reparent.window);
    if (!tracking || reparent.event != reparent.window)
        return std::nullopt;
    // Being framed means a manager has taken the window; being handed back
    // to the root means the manager has gone.
    tracking->reparented = reparent.parent != context.rootWindow();
    context.windowManagerMayHaveChanged();
    if (tracking->reparented)
        return std::nullopt;
    const RECT rect{reparent.x, reparent.y, reparent.x + Width(tracking->rect), reparent.y + Height(tracking->rect)};
    return ConfiguredEvent(*tracking, raw, rect, context);
}

std::optional<BackendEvent> TranslateMapping(const xcb_generic_event_t* raw, bool mapped, TranslationContext& context)
{
    // Both events share their layout up to the window field.
    const auto notify = As<xcb_map_notify_event_t>(raw);
    SurfaceTracking* tracking = context.tracking(notify.window);
    if (!tracking || notify.event != notify.window)
        return std::nullopt;
    // A synthetic unmap is a client withdrawing a window, not a change.
    if ((notify.response_type & kSyntheticBit) != 0)
        return std::nullopt;
    tracking->mapped = mapped;
    return StateEvent(*tracking, raw, notify.window, context);
}

std::optional<BackendEvent> TranslateProperty(const xcb_generic_event_t* raw, TranslationContext& context)
{
    const auto property = As<xcb_property_notify_event_t>(raw);
    const Atoms& atoms = context.atoms();
    if (property.atom == XCB_ATOM_NONE)
        return std::nullopt;
    if (property.window == context.rootWindow()) {
        if (property.atom == atoms.netSupportingWmCheck || property.atom == atoms.netSupported)
            context.windowManagerMayHaveChanged();
        else if (property.atom == atoms.netWorkarea || property.atom == atoms.netCurrentDesktop)
            context.workAreaMayHaveChanged();
        return std::nullopt;
    }
    if (property.atom != atoms.wmState && property.atom != atoms.netWmState)
        return std::nullopt;
    SurfaceTracking* tracking = context.tracking(property.window);
    if (!tracking)
        return std::nullopt;
    return StateEvent(*tracking, raw, property.window, context);
}

std::optional<BackendEvent> TranslateClientMessage(const xcb_generic_event_t* raw, TranslationContext& context)
{
    const auto message = As<xcb_client_message_event_t>(raw);
    const Atoms& atoms = context.atoms();
    if (message.format != 32 || message.type != atoms.wmProtocols || message.type == XCB_ATOM_NONE)
        return std::nullopt;
    SurfaceTracking* tracking = context.tracking(message.window);
    if (!tracking)
        return std::nullopt;
    const xcb_atom_t protocol = message.data.data32[0];
    if (protocol == atoms.netWmPing && protocol != XCB_ATOM_NONE) {
        context.answerPing(message);
        return std::nullopt;
    }
    if (protocol == atoms.wmDeleteWindow && protocol != XCB_ATOM_NONE)
        return MakeEvent(BackendEvent::Type::CloseRequested, *tracking, context.now());
    return std::nullopt;
}

std::optional<BackendEvent> TranslateFocus(const xcb_generic_event_t* raw, bool focusIn, TranslationContext& context)
{
    const auto focus = As<xcb_focus_in_event_t>(raw);
    SurfaceTracking* tracking = context.tracking(focus.event);
    if (!tracking)
        return std::nullopt;
    // Keyboard grabs (a window manager's Alt+Tab, a menu) move focus for
    // their duration only; pointer and inferior details describe windows
    // other than ours.
    if (focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_UNGRAB)
        return std::nullopt;
    switch (focus.detail) {
    case XCB_NOTIFY_DETAIL_INFERIOR:
    case XCB_NOTIFY_DETAIL_POINTER:
    case XCB_NOTIFY_DETAIL_POINTER_ROOT:
    case XCB_NOTIFY_DETAIL_NONE:
        return std::nullopt;
    default:
        break;
    }
    if (tracking->focused == focusIn)
        return std::nullopt;
    tracking->focused = focusIn;
    BackendEvent event = MakeEvent(BackendEvent::Type::FocusChanged, *tracking, context.now());
    event.focused = focusIn;
    return event;
}

// Button, motion, key and crossing events share these fields and their offsets.
template <typename T>
BackendEvent PointerEvent(BackendEvent::Type type, const T& input, const SurfaceTracking& tracking,
                          TranslationContext& context)
{
    BackendEvent event = MakeEvent(type, tracking, context.inputTime(input.time));
    event.position = POINT{input.event_x, input.event_y};
    event.screenPosition = POINT{input.root_x, input.root_y};
    event.modifiers = ModifiersFromState(input.state);
    return event;
}

std::optional<BackendEvent> TranslateButton(const xcb_generic_event_t* raw, bool press, TranslationContext& context)
{
    const auto button = As<xcb_button_press_event_t>(raw);
    SurfaceTracking* tracking = context.tracking(button.event);
    // Buttons 4 to 7 are the wheel, which the platform does not take yet.
    if (!tracking || button.detail < 1 || button.detail > 3)
        return std::nullopt;
    BackendEvent event = PointerEvent(press ? BackendEvent::Type::ButtonPressed : BackendEvent::Type::ButtonReleased,
                                      button, *tracking, context);
    event.button = static_cast<PointerButton>(button.detail);
    return event;
}

std::optional<BackendEvent> TranslateMotion(const xcb_generic_event_t* raw, TranslationContext& context)
{
    const auto motion = As<xcb_motion_notify_event_t>(raw);
    SurfaceTracking* tracking = context.tracking(motion.event);
    if (!tracking)
        return std::nullopt;
    return PointerEvent(BackendEvent::Type::PointerMoved, motion, *tracking, context);
}

std::optional<BackendEvent> TranslateEnter(const xcb_generic_event_t* raw, TranslationContext& context)
{
    // Entering tells where the pointer now is, as a motion would; crossings
    // caused by grabs do not move it.
    const auto enter = As<xcb_enter_notify_event_t>(raw);
    SurfaceTracking* tracking = context.tracking(enter.event);
    if (!tracking || enter.mode != XCB_NOTIFY_MODE_NORMAL)
        return std::nullopt;
    return PointerEvent(BackendEvent::Type::PointerMoved, enter, *tracking, context);
}

std::optional<BackendEvent> TranslateKey(const xcb_generic_event_t* raw, bool press, TranslationContext& context)
{
    const auto key = As<xcb_key_press_event_t>(raw);
    SurfaceTracking* tracking = context.tracking(key.event);
    if (!tracking)
        return std::nullopt;
    const UINT virtualKey = VirtualKeyFromKeysym(context.keysym(key.detail));
    if (virtualKey == 0)
        return std::nullopt;
    BackendEvent event =
        PointerEvent(press ? BackendEvent::Type::KeyPressed : BackendEvent::Type::KeyReleased, key, *tracking, context);
    event.virtualKey = virtualKey;
    return event;
}

} // namespace

std::optional<BackendEvent> TranslateEvent(const xcb_generic_event_t* event, TranslationContext& context)
{
    if (!event)
        return std::nullopt;
    switch (event->response_type & ~kSyntheticBit) {
    case XCB_EXPOSE:
        return TranslateExpose(event, context);
    case XCB_CONFIGURE_NOTIFY:
        return TranslateConfigure(event, context);
    case XCB_REPARENT_NOTIFY:
        return TranslateReparent(event, context);
    case XCB_MAP_NOTIFY:
        return TranslateMapping(event, true, context);
    case XCB_UNMAP_NOTIFY:
        return TranslateMapping(event, false, context);
    case XCB_PROPERTY_NOTIFY:
        return TranslateProperty(event, context);
    case XCB_DESTROY_NOTIFY: {
        const auto destroy = As<xcb_destroy_notify_event_t>(event);
        if (destroy.window != XCB_WINDOW_NONE && destroy.window == context.windowManagerCheckWindow())
            context.windowManagerMayHaveChanged();
        return std::nullopt;
    }
    case XCB_CLIENT_MESSAGE:
        return TranslateClientMessage(event, context);
    case XCB_FOCUS_IN:
        return TranslateFocus(event, true, context);
    case XCB_FOCUS_OUT:
        return TranslateFocus(event, false, context);
    case XCB_BUTTON_PRESS:
        return TranslateButton(event, true, context);
    case XCB_BUTTON_RELEASE:
        return TranslateButton(event, false, context);
    case XCB_MOTION_NOTIFY:
        return TranslateMotion(event, context);
    case XCB_ENTER_NOTIFY:
        return TranslateEnter(event, context);
    case XCB_KEY_PRESS:
        return TranslateKey(event, true, context);
    case XCB_KEY_RELEASE:
        return TranslateKey(event, false, context);
    case XCB_MAPPING_NOTIFY:
        context.keyboardMappingChanged(As<xcb_mapping_notify_event_t>(event));
        return std::nullopt;
    default:
        // Errors (type 0) for requests on windows that have just gone,
        // leave notices, extension events: nothing for the core.
        return std::nullopt;
    }
}

bool IsSupersededBy(const xcb_generic_event_t& event, const xcb_generic_event_t& next)
{
    const std::uint8_t type = event.response_type & ~kSyntheticBit;
    const std::uint8_t nextType = next.response_type & ~kSyntheticBit;
    if (type == XCB_MOTION_NOTIFY && nextType == XCB_MOTION_NOTIFY) {
        const auto motion = As<xcb_motion_notify_event_t>(&event);
        const auto following = As<xcb_motion_notify_event_t>(&next);
        // A change of buttons or modifiers between them is news in itself.
        return motion.event == following.event && motion.state == following.state;
    }
    if (type == XCB_KEY_RELEASE && nextType == XCB_KEY_PRESS) {
        const auto release = As<xcb_key_release_event_t>(&event);
        const auto press = As<xcb_key_press_event_t>(&next);
        return release.event == press.event && release.detail == press.detail && release.time == press.time;
    }
    return false;
}

} // namespace platform::x11
