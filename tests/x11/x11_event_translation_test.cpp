#include "platform/backends/x11/x11_event_translation.h"

#include <X11/keysym.h>

#include <cstring>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "platform/api/rect.h"

namespace platform::x11 {
namespace {

constexpr xcb_window_t kRoot = 0x100;
constexpr xcb_window_t kOurs = 0x200;
constexpr xcb_window_t kOther = 0x300;
constexpr xcb_window_t kCheck = 0x400;
constexpr SurfaceId kSurface = 7;
constexpr std::uint8_t kSynthetic = 0x80;

// A connection-free context: the tests script what the server would answer
// and record what the translation hands on.
class FakeContext : public TranslationContext {
public:
    FakeContext()
    {
        atoms_.wmProtocols = 10;
        atoms_.wmDeleteWindow = 11;
        atoms_.netWmPing = 12;
        atoms_.wmState = 13;
        atoms_.netWmState = 14;
        atoms_.netSupportingWmCheck = 15;
        atoms_.netWorkarea = 16;
        atoms_.netSupported = 17;
        atoms_.netCurrentDesktop = 18;
        atoms_.atSpiBus = 19;
        ours.id = kSurface;
        ours.state = SurfaceState::Normal;
        ours.rect = RECT{25, 25, 100, 100};
        ours.serverSize = SIZE{75, 75};
        ours.mapped = true;
    }

    const Atoms& atoms() const override { return atoms_; }
    xcb_window_t rootWindow() const override { return kRoot; }
    SurfaceTracking* tracking(xcb_window_t window) override { return window == kOurs ? &ours : nullptr; }
    Manager windowManager() const override { return manager ? Manager::Ewmh : Manager::None; }
    bool isWindowManagerWindow(xcb_window_t window) const override { return manager && window == kCheck; }
    Instant now() const override { return std::chrono::milliseconds(1000); }
    Instant inputTime(xcb_timestamp_t timestamp) override { return std::chrono::milliseconds(timestamp); }
    WindowFacts readWindowFacts(xcb_window_t) override { return facts; }
    std::optional<POINT> rootPosition(xcb_window_t) override { return framePosition; }
    xcb_keysym_t keysym(xcb_keycode_t keycode) override
    {
        const auto it = keysyms.find(keycode);
        return it == keysyms.end() ? 0 : it->second;
    }
    void keyboardMappingChanged(const xcb_mapping_notify_event_t&) override { ++mappingChanges; }
    void answerPing(const xcb_client_message_event_t& event) override { pings.push_back(event); }
    void windowManagerMayHaveChanged() override { ++managerChecks; }
    void workAreaMayHaveChanged() override { ++workAreaChecks; }
    void screenResized(int width, int height) override { screen = SIZE{width, height}; }

    Atoms atoms_;
    SurfaceTracking ours;
    bool manager = true;
    WindowFacts facts;
    std::optional<POINT> framePosition = POINT{40, 60};
    std::map<xcb_keycode_t, xcb_keysym_t> keysyms{{38, XK_a}, {67, XK_F1}, {64, XK_Alt_L}, {200, XK_eacute}};
    int mappingChanges = 0;
    std::vector<xcb_client_message_event_t> pings;
    int managerChecks = 0;
    int workAreaChecks = 0;
    std::optional<SIZE> screen;
};

// Every core event is 32 bytes on the wire; build them in a full buffer as XCB does.
template <typename T>
xcb_generic_event_t Raw(const T& event)
{
    static_assert(sizeof(T) <= sizeof(xcb_generic_event_t) + 0);
    xcb_generic_event_t raw{};
    std::memcpy(&raw, &event, sizeof event);
    return raw;
}

std::optional<BackendEvent> Translate(const xcb_generic_event_t& raw, FakeContext& context)
{
    return TranslateEvent(&raw, context);
}

xcb_client_message_event_t ClientMessage(xcb_window_t window, xcb_atom_t type, std::uint32_t first,
                                         std::uint8_t format = 32)
{
    xcb_client_message_event_t message{};
    // Client messages only ever come from SendEvent.
    message.response_type = XCB_CLIENT_MESSAGE | kSynthetic;
    message.format = format;
    message.window = window;
    message.type = type;
    message.data.data32[0] = first;
    message.data.data32[1] = 4242;
    message.data.data32[2] = window;
    return message;
}

TEST(X11EventTranslation, ProtocolMessages)
{
    struct Case {
        const char* name;
        xcb_client_message_event_t message;
        bool closes;
        std::size_t pings;
    };
    const Case cases[] = {
        {"delete", ClientMessage(kOurs, 10, 11), true, 0},
        {"delete for someone else's window", ClientMessage(kOther, 10, 11), false, 0},
        {"delete in 8-bit format", ClientMessage(kOurs, 10, 11, 8), false, 0},
        {"delete under another message type", ClientMessage(kOurs, 99, 11), false, 0},
        {"ping", ClientMessage(kOurs, 10, 12), false, 1},
        {"unknown protocol", ClientMessage(kOurs, 10, 55), false, 0},
    };
    for (const Case& c : cases) {
        FakeContext context;
        const std::optional<BackendEvent> event = Translate(Raw(c.message), context);
        EXPECT_EQ(event.has_value(), c.closes) << c.name;
        if (event) {
            EXPECT_EQ(event->type, BackendEvent::Type::CloseRequested) << c.name;
            EXPECT_EQ(event->surface, kSurface) << c.name;
        }
        ASSERT_EQ(context.pings.size(), c.pings) << c.name;
        if (c.pings) {
            EXPECT_EQ(context.pings[0].data.data32[1], 4242u) << c.name << ": the ping's timestamp goes back";
        }
    }
}

xcb_expose_event_t Expose(int x, int y, int width, int height, int count)
{
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = kOurs;
    expose.x = static_cast<std::uint16_t>(x);
    expose.y = static_cast<std::uint16_t>(y);
    expose.width = static_cast<std::uint16_t>(width);
    expose.height = static_cast<std::uint16_t>(height);
    expose.count = static_cast<std::uint16_t>(count);
    return expose;
}

TEST(X11EventTranslation, ExposeSeriesBecomeOneEvent)
{
    FakeContext context;
    EXPECT_FALSE(Translate(Raw(Expose(0, 0, 10, 10, 2)), context));
    EXPECT_FALSE(Translate(Raw(Expose(30, 5, 10, 10, 1)), context));
    const std::optional<BackendEvent> event = Translate(Raw(Expose(5, 40, 5, 5, 0)), context);
    ASSERT_TRUE(event);
    EXPECT_EQ(event->type, BackendEvent::Type::Exposed);
    EXPECT_EQ(event->rect, (RECT{0, 0, 40, 45}));

    // The next series starts afresh.
    const std::optional<BackendEvent> next = Translate(Raw(Expose(50, 50, 4, 4, 0)), context);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->rect, (RECT{50, 50, 54, 54}));
}

xcb_configure_notify_event_t Configure(xcb_window_t window, int x, int y, int width, int height, bool synthetic)
{
    xcb_configure_notify_event_t configure{};
    configure.response_type = static_cast<std::uint8_t>(XCB_CONFIGURE_NOTIFY | (synthetic ? kSynthetic : 0));
    configure.event = window;
    configure.window = window;
    configure.x = static_cast<std::int16_t>(x);
    configure.y = static_cast<std::int16_t>(y);
    configure.width = static_cast<std::uint16_t>(width);
    configure.height = static_cast<std::uint16_t>(height);
    return configure;
}

TEST(X11EventTranslation, ConfigureReportsTheOuterRectOnTheRoot)
{
    struct Case {
        const char* name;
        bool reparented;
        bool synthetic;
        std::optional<RECT> expected;
    };
    // The window is at (3, 4) in its frame, which the server places at (40, 60).
    // A synthetic notice may come from any client: only its position counts.
    const Case cases[] = {
        {"a root child's real notice is in root coordinates", false, false, RECT{3, 4, 83, 54}},
        {"a manager's synthetic notice moves it in root coordinates", true, true, RECT{3, 4, 78, 79}},
        {"a synthetic notice to a root child moves it", false, true, RECT{3, 4, 78, 79}},
        {"a framed window's real notice is relative to the frame", true, false, RECT{40, 60, 120, 110}},
    };
    for (const Case& c : cases) {
        FakeContext context;
        context.ours.reparented = c.reparented;
        const std::optional<BackendEvent> event = Translate(Raw(Configure(kOurs, 3, 4, 80, 50, c.synthetic)), context);
        ASSERT_TRUE(event) << c.name;
        EXPECT_EQ(event->type, BackendEvent::Type::Configured) << c.name;
        EXPECT_EQ(event->rect, *c.expected) << c.name;
        // The same rectangle again is no news.
        EXPECT_FALSE(Translate(Raw(Configure(kOurs, 3, 4, 80, 50, c.synthetic)), context)) << c.name;
    }
}

TEST(X11EventTranslation, ConfigureEdgeCases)
{
    FakeContext context;
    // What the core already believes is not echoed back.
    EXPECT_FALSE(Translate(Raw(Configure(kOurs, 25, 25, 75, 75, true)), context));
    // Sizes another client claims, where the window is: nothing changes.
    EXPECT_FALSE(Translate(Raw(Configure(kOurs, 25, 25, 65535, 65535, true)), context));
    EXPECT_FALSE(Translate(Raw(Configure(kOurs, 25, 25, 0, 0, true)), context));
    // The core asked for a size the manager refused, and the manager says
    // so: the size is the server's, not the one asked for.
    context.ours.rect = RECT{25, 25, 225, 225};
    const std::optional<BackendEvent> refused = Translate(Raw(Configure(kOurs, 25, 25, 75, 75, true)), context);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->rect, (RECT{25, 25, 100, 100}));
    // A real notice is the server's word on the size, and later synthetic
    // ones keep it.
    ASSERT_TRUE(Translate(Raw(Configure(kOurs, 25, 25, 90, 80, false)), context));
    const std::optional<BackendEvent> moved = Translate(Raw(Configure(kOurs, 30, 35, 7, 7, true)), context);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->rect, (RECT{30, 35, 120, 115}));
    // A framed window that vanished before we asked where it is.
    context.ours.reparented = true;
    context.framePosition.reset();
    EXPECT_FALSE(Translate(Raw(Configure(kOurs, 0, 0, 90, 90, false)), context));
    // Someone else's window.
    EXPECT_FALSE(Translate(Raw(Configure(kOther, 0, 0, 90, 90, true)), context));
    // The root resizing is the screen changing.
    EXPECT_FALSE(Translate(Raw(Configure(kRoot, 0, 0, 1600, 900, false)), context));
    ASSERT_TRUE(context.screen);
    EXPECT_EQ(*context.screen, (SIZE{1600, 900}));
}

xcb_focus_in_event_t Focus(bool in, std::uint8_t detail, std::uint8_t mode)
{
    xcb_focus_in_event_t focus{};
    focus.response_type = in ? XCB_FOCUS_IN : XCB_FOCUS_OUT;
    focus.event = kOurs;
    focus.detail = detail;
    focus.mode = mode;
    return focus;
}

xcb_enter_notify_event_t Crossing(bool enter, std::uint8_t detail, bool focusFlag,
                                  std::uint8_t mode = XCB_NOTIFY_MODE_NORMAL)
{
    xcb_enter_notify_event_t crossing{};
    crossing.response_type = enter ? XCB_ENTER_NOTIFY : XCB_LEAVE_NOTIFY;
    crossing.event = kOurs;
    crossing.root = kRoot;
    crossing.detail = detail;
    crossing.mode = mode;
    crossing.same_screen_focus = static_cast<std::uint8_t>(2 | (focusFlag ? 1 : 0));
    return crossing;
}

// The keyboard focus as the server reports it, step by step: each step's
// event and the FocusChanged it must give (none: no event of that type).
TEST(X11EventTranslation, FocusFollowsTheServersKeyboardFocus)
{
    struct Step {
        xcb_generic_event_t event;
        std::optional<bool> reported;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    constexpr auto kNormal = XCB_NOTIFY_MODE_NORMAL;
    const Case cases[] = {
        {"a manager focuses and unfocuses the window",
         {{Raw(Focus(true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal)), true},
          {Raw(Focus(true, XCB_NOTIFY_DETAIL_ANCESTOR, XCB_NOTIFY_MODE_WHILE_GRABBED)), std::nullopt},
          {Raw(Focus(false, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal)), false}}},
        {"keyboard grabs move the focus only for their length",
         {{Raw(Focus(true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal)), true},
          {Raw(Focus(false, XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_GRAB)), std::nullopt},
          {Raw(Focus(true, XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_UNGRAB)), std::nullopt}}},
        {"the focus becomes PointerRoot with the pointer inside, then moves on",
         {{Raw(Focus(true, XCB_NOTIFY_DETAIL_POINTER, kNormal)), true},
          {Raw(Focus(false, XCB_NOTIFY_DETAIL_POINTER, kNormal)), false}}},
        {"under PointerRoot the pointer brings the keys in and takes them out",
         {{Raw(Crossing(true, XCB_NOTIFY_DETAIL_NONLINEAR, true)), true},
          {Raw(Crossing(false, XCB_NOTIFY_DETAIL_NONLINEAR, true)), false},
          {Raw(Crossing(true, XCB_NOTIFY_DETAIL_NONLINEAR, false)), std::nullopt}}},
        {"focus set on the window while the pointer is in it, then back to the root",
         {{Raw(Crossing(true, XCB_NOTIFY_DETAIL_NONLINEAR, true)), true},
          {Raw(Focus(true, XCB_NOTIFY_DETAIL_ANCESTOR, kNormal)), std::nullopt},
          {Raw(Focus(false, XCB_NOTIFY_DETAIL_ANCESTOR, kNormal)), std::nullopt},
          {Raw(Crossing(false, XCB_NOTIFY_DETAIL_NONLINEAR, true)), false}}},
        {"a directly focused window ignores the pointer",
         {{Raw(Focus(true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal)), true},
          {Raw(Crossing(false, XCB_NOTIFY_DETAIL_NONLINEAR, true)), std::nullopt},
          {Raw(Crossing(true, XCB_NOTIFY_DETAIL_NONLINEAR, true)), std::nullopt}}},
        {"details that describe other windows",
         {{Raw(Focus(true, XCB_NOTIFY_DETAIL_POINTER_ROOT, kNormal)), std::nullopt},
          {Raw(Focus(true, XCB_NOTIFY_DETAIL_NONE, kNormal)), std::nullopt},
          {Raw(Focus(true, XCB_NOTIFY_DETAIL_INFERIOR, kNormal)), std::nullopt},
          {Raw(Crossing(true, XCB_NOTIFY_DETAIL_INFERIOR, true)), std::nullopt}}},
    };
    for (const Case& c : cases) {
        FakeContext context;
        int index = 0;
        for (const Step& step : c.steps) {
            ++index;
            const std::optional<BackendEvent> event = Translate(step.event, context);
            const bool isFocus = event && event->type == BackendEvent::Type::FocusChanged;
            ASSERT_EQ(isFocus, step.reported.has_value()) << c.name << ", step " << index;
            if (isFocus) {
                EXPECT_EQ(event->focused, *step.reported) << c.name << ", step " << index;
            }
        }
    }
}

xcb_button_press_event_t Button(bool press, std::uint8_t button, std::uint16_t state = 0)
{
    xcb_button_press_event_t event{};
    event.response_type = press ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE;
    event.detail = button;
    event.time = 777;
    event.root = kRoot;
    event.event = kOurs;
    event.root_x = 130;
    event.root_y = 145;
    event.event_x = 105;
    event.event_y = 120;
    event.state = state;
    return event;
}

TEST(X11EventTranslation, ButtonsOneToThreeAreReported)
{
    struct Case {
        std::uint8_t button;
        std::optional<PointerButton> expected;
    };
    const Case cases[] = {{1, PointerButton::Left}, {2, PointerButton::Middle}, {3, PointerButton::Right},
                          {4, std::nullopt},        {5, std::nullopt},          {6, std::nullopt},
                          {7, std::nullopt},        {0, std::nullopt},          {9, std::nullopt}};
    for (const Case& c : cases) {
        for (const bool press : {true, false}) {
            FakeContext context;
            const auto event =
                Translate(Raw(Button(press, c.button, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1)), context);
            ASSERT_EQ(event.has_value(), c.expected.has_value()) << "button " << int(c.button);
            if (!event)
                continue;
            EXPECT_EQ(event->type, press ? BackendEvent::Type::ButtonPressed : BackendEvent::Type::ButtonReleased);
            EXPECT_EQ(event->button, *c.expected);
            EXPECT_EQ(event->position, (POINT{105, 120}));
            EXPECT_EQ(event->screenPosition, (POINT{130, 145}));
            EXPECT_EQ(event->modifiers, kShift | kAlt);
            EXPECT_EQ(event->time, std::chrono::milliseconds(777));
        }
    }
}

xcb_key_press_event_t Key(bool press, xcb_keycode_t code, std::uint16_t state, xcb_timestamp_t time = 500)
{
    xcb_key_press_event_t event{};
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = code;
    event.time = time;
    event.event = kOurs;
    event.state = state;
    return event;
}

TEST(X11EventTranslation, KeysBecomeVirtualKeys)
{
    FakeContext context;
    const auto press = Translate(Raw(Key(true, 38, XCB_MOD_MASK_CONTROL)), context);
    ASSERT_TRUE(press);
    EXPECT_EQ(press->type, BackendEvent::Type::KeyPressed);
    EXPECT_EQ(press->virtualKey, static_cast<UINT>('A'));
    EXPECT_EQ(press->modifiers, kControl);

    const auto release = Translate(Raw(Key(false, 67, XCB_MOD_MASK_1)), context);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->type, BackendEvent::Type::KeyReleased);
    EXPECT_EQ(release->virtualKey, 0x70u);
    EXPECT_EQ(release->modifiers, kAlt);

    // Keys without a virtual key, and keycodes without a symbol, say nothing.
    EXPECT_FALSE(Translate(Raw(Key(true, 200, 0)), context));
    EXPECT_FALSE(Translate(Raw(Key(true, 9, 0)), context));
}

xcb_property_notify_event_t PropertyChange(xcb_window_t window, xcb_atom_t atom)
{
    xcb_property_notify_event_t event{};
    event.response_type = XCB_PROPERTY_NOTIFY;
    event.window = window;
    event.atom = atom;
    return event;
}

TEST(X11EventTranslation, ManagerPropertiesBecomeStateChanges)
{
    FakeContext context;
    context.facts.iconic = true;
    const auto minimized = Translate(Raw(PropertyChange(kOurs, 13)), context);
    ASSERT_TRUE(minimized);
    EXPECT_EQ(minimized->type, BackendEvent::Type::StateChanged);
    EXPECT_EQ(minimized->state, SurfaceState::Minimized);
    // Reading the same facts again is no news.
    EXPECT_FALSE(Translate(Raw(PropertyChange(kOurs, 14)), context));

    context.facts = WindowFacts{false, false, true, true};
    const auto maximized = Translate(Raw(PropertyChange(kOurs, 14)), context);
    ASSERT_TRUE(maximized);
    EXPECT_EQ(maximized->state, SurfaceState::Maximized);

    // Other properties of ours are not state.
    context.facts = WindowFacts{};
    EXPECT_FALSE(Translate(Raw(PropertyChange(kOurs, XCB_ATOM_WM_NAME)), context));
}

TEST(X11EventTranslation, StepsOfARequestedChangeAreNotReported)
{
    struct Case {
        const char* name;
        PendingState pending;
        WindowFacts facts;
        std::optional<SurfaceState> reported;
        bool stillPending;
    };
    const Instant later = std::chrono::milliseconds(2000); // the fake clock says 1000 ms
    const Instant past = std::chrono::milliseconds(500);
    const WindowFacts iconic{true, false, false, false};
    const WindowFacts normal{};
    const WindowFacts maximized{false, false, true, true};
    const Case cases[] = {
        {"restoring, still iconic", {SurfaceState::Minimized, SurfaceState::Normal, later}, iconic, std::nullopt, true},
        {"restoring, done", {SurfaceState::Minimized, SurfaceState::Normal, later}, normal, std::nullopt, false},
        {"maximising from iconic, restored so far", {SurfaceState::Minimized, SurfaceState::Maximized, later}, normal,
         std::nullopt, true},
        {"maximising, but the user minimised it", {SurfaceState::Normal, SurfaceState::Maximized, later}, iconic,
         SurfaceState::Minimized, false},
        {"restoring, refused past the grace time", {SurfaceState::Minimized, SurfaceState::Normal, past}, iconic,
         SurfaceState::Minimized, false},
        {"unmaximising, done", {SurfaceState::Maximized, SurfaceState::Normal, later}, normal, std::nullopt, false},
        {"unmaximising, not yet", {SurfaceState::Maximized, SurfaceState::Normal, later}, maximized, std::nullopt,
         true},
    };
    for (const Case& c : cases) {
        FakeContext context;
        context.ours.state = c.pending.target;
        context.ours.pendingState = c.pending;
        context.facts = c.facts;
        const auto event = Translate(Raw(PropertyChange(kOurs, 13)), context);
        EXPECT_EQ(event.has_value(), c.reported.has_value()) << c.name;
        if (event && c.reported) {
            EXPECT_EQ(event->state, *c.reported) << c.name;
        }
        EXPECT_EQ(context.ours.pendingState.has_value(), c.stillPending) << c.name;
    }
}

TEST(X11EventTranslation, NoticesOlderThanTheCoresRequestAreIgnored)
{
    FakeContext context;
    context.ours.stateRequest = 500;
    context.ours.geometryRequest = 500;
    context.facts.iconic = true;

    xcb_generic_event_t stale = Raw(PropertyChange(kOurs, 13));
    stale.full_sequence = 499;
    EXPECT_FALSE(Translate(stale, context)) << "generated before the server handled the request";
    EXPECT_TRUE(context.ours.stateRequest);
    xcb_generic_event_t fresh = stale;
    fresh.full_sequence = 500;
    const auto state = Translate(fresh, context);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, SurfaceState::Minimized);
    EXPECT_FALSE(context.ours.stateRequest) << "one later event ends the wait";

    xcb_generic_event_t oldMove = Raw(Configure(kOurs, 1, 2, 30, 40, true));
    oldMove.full_sequence = 0xFFFFFF00u; // before the request, across the wrap of the counter
    context.ours.geometryRequest = 0x10;
    EXPECT_FALSE(Translate(oldMove, context));
    oldMove.full_sequence = 0x10;
    EXPECT_TRUE(Translate(oldMove, context));
}

TEST(X11EventTranslation, RootChangesAreHandedOn)
{
    FakeContext context;
    EXPECT_FALSE(Translate(Raw(PropertyChange(kRoot, 15)), context));
    EXPECT_EQ(context.managerChecks, 1);
    EXPECT_FALSE(Translate(Raw(PropertyChange(kRoot, 16)), context));
    EXPECT_EQ(context.workAreaChecks, 1);

    xcb_destroy_notify_event_t destroy{};
    destroy.response_type = XCB_DESTROY_NOTIFY;
    destroy.event = kCheck;
    destroy.window = kCheck;
    EXPECT_FALSE(Translate(Raw(destroy), context));
    EXPECT_EQ(context.managerChecks, 2);

    xcb_mapping_notify_event_t mapping{};
    mapping.response_type = XCB_MAPPING_NOTIFY;
    mapping.request = XCB_MAPPING_KEYBOARD;
    EXPECT_FALSE(Translate(Raw(mapping), context));
    EXPECT_EQ(context.mappingChanges, 1);

    // The accessibility bus noted on the root; the same atom on our window is nothing.
    const std::optional<BackendEvent> bus = Translate(Raw(PropertyChange(kRoot, 19)), context);
    ASSERT_TRUE(bus);
    EXPECT_EQ(bus->type, BackendEvent::Type::AccessibilityBusChanged);
    EXPECT_EQ(bus->surface, kNoSurface);
    EXPECT_FALSE(Translate(Raw(PropertyChange(kOurs, 19)), context));
}

TEST(X11EventTranslation, MapAndUnmapFollowTheManager)
{
    FakeContext context;
    context.ours.mapped = false;
    context.ours.state = SurfaceState::Minimized;

    xcb_map_notify_event_t map{};
    map.response_type = XCB_MAP_NOTIFY;
    map.event = kOurs;
    map.window = kOurs;
    const auto restored = Translate(Raw(map), context);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->state, SurfaceState::Normal);
    EXPECT_TRUE(context.ours.mapped);

    // Our own withdrawal notice, sent to the root, is not an unmap.
    xcb_unmap_notify_event_t notice{};
    notice.response_type = XCB_UNMAP_NOTIFY | kSynthetic;
    notice.event = kOurs;
    notice.window = kOurs;
    EXPECT_FALSE(Translate(Raw(notice), context));
    EXPECT_TRUE(context.ours.mapped);
}

TEST(X11EventTranslation, DerivedStates)
{
    struct Case {
        const char* name;
        SurfaceState believed;
        bool mapped;
        WindowFacts facts;
        Manager manager;
        std::optional<SurfaceState> expected;
    };
    const WindowFacts none{};
    const WindowFacts iconic{true, false, false, false};
    const WindowFacts hidden{false, true, false, false};
    const WindowFacts maximized{false, false, true, true};
    const WindowFacts halfMaximized{false, false, true, false};
    constexpr Manager kEwmh = Manager::Ewmh;
    constexpr Manager kIcccm = Manager::Icccm;
    constexpr Manager kNone = Manager::None;
    const Case cases[] = {
        {"iconic", SurfaceState::Normal, false, iconic, kEwmh, SurfaceState::Minimized},
        {"hidden state", SurfaceState::Normal, true, hidden, kEwmh, SurfaceState::Minimized},
        {"both maximised atoms", SurfaceState::Normal, true, maximized, kEwmh, SurfaceState::Maximized},
        {"one maximised atom", SurfaceState::Maximized, true, halfMaximized, kEwmh, SurfaceState::Normal},
        {"mapped, nothing set", SurfaceState::Minimized, true, none, kEwmh, SurfaceState::Normal},
        {"unmapped between states", SurfaceState::Normal, false, none, kEwmh, std::nullopt},
        {"kept hidden by the core", SurfaceState::Hidden, false, iconic, kEwmh, std::nullopt},
        {"no manager: where the core put it", SurfaceState::Maximized, true, none, kNone, std::nullopt},
        {"no manager: mapped from outside", SurfaceState::Minimized, true, none, kNone, SurfaceState::Normal},
        {"no manager: unmapped", SurfaceState::Normal, false, none, kNone, std::nullopt},
        // An ICCCM manager only iconifies and restores; maximised is the core's.
        {"icccm: iconic", SurfaceState::Maximized, false, iconic, kIcccm, SurfaceState::Minimized},
        {"icccm: maximised by the core", SurfaceState::Maximized, true, none, kIcccm, SurfaceState::Maximized},
        {"icccm: restored", SurfaceState::Minimized, true, none, kIcccm, SurfaceState::Normal},
        {"icccm: a stale hidden atom", SurfaceState::Normal, true, hidden, kIcccm, SurfaceState::Normal},
    };
    for (const Case& c : cases) {
        SurfaceTracking tracking;
        tracking.state = c.believed;
        tracking.mapped = c.mapped;
        EXPECT_EQ(DeriveState(tracking, c.facts, c.manager), c.expected) << c.name;
    }
}

TEST(X11EventTranslation, SupersededEvents)
{
    xcb_motion_notify_event_t motion{};
    motion.response_type = XCB_MOTION_NOTIFY;
    motion.event = kOurs;
    xcb_motion_notify_event_t later = motion;
    later.event_x = 10;
    xcb_motion_notify_event_t dragging = later;
    dragging.state = XCB_BUTTON_MASK_1;
    xcb_motion_notify_event_t elsewhere = later;
    elsewhere.event = kOther;

    EXPECT_TRUE(IsSupersededBy(Raw(motion), Raw(later)));
    EXPECT_FALSE(IsSupersededBy(Raw(motion), Raw(dragging))) << "a button went down in between";
    EXPECT_FALSE(IsSupersededBy(Raw(motion), Raw(elsewhere)));
    EXPECT_FALSE(IsSupersededBy(Raw(motion), Raw(Button(true, 1))));

    // Auto-repeat: release and press of one key with one timestamp.
    EXPECT_TRUE(IsSupersededBy(Raw(Key(false, 38, 0, 900)), Raw(Key(true, 38, 0, 900))));
    EXPECT_FALSE(IsSupersededBy(Raw(Key(false, 38, 0, 900)), Raw(Key(true, 38, 0, 950))));
    EXPECT_FALSE(IsSupersededBy(Raw(Key(false, 38, 0, 900)), Raw(Key(true, 39, 0, 900))));
    EXPECT_FALSE(IsSupersededBy(Raw(Key(true, 38, 0, 900)), Raw(Key(true, 38, 0, 900))));

    // What another client sends is ignored, so it must not swallow the real event before it.
    xcb_motion_notify_event_t forgedMotion = later;
    forgedMotion.response_type |= kSynthetic;
    EXPECT_FALSE(IsSupersededBy(Raw(motion), Raw(forgedMotion)));
    xcb_key_press_event_t forgedPress = Key(true, 38, 0, 900);
    forgedPress.response_type |= kSynthetic;
    EXPECT_FALSE(IsSupersededBy(Raw(Key(false, 38, 0, 900)), Raw(forgedPress)));
}

TEST(X11EventTranslation, InputAndNoticesAnotherClientSentMeanNothing)
{
    xcb_motion_notify_event_t motion{};
    motion.response_type = XCB_MOTION_NOTIFY;
    motion.event = kOurs;
    xcb_enter_notify_event_t enter{};
    enter.response_type = XCB_ENTER_NOTIFY;
    enter.event = kOurs;
    enter.mode = XCB_NOTIFY_MODE_NORMAL;
    xcb_reparent_notify_event_t reparent{};
    reparent.response_type = XCB_REPARENT_NOTIFY;
    reparent.event = kOurs;
    reparent.window = kOurs;
    reparent.parent = kRoot;
    reparent.x = 300;
    reparent.y = 200;
    struct Case {
        const char* name;
        xcb_generic_event_t raw;
    };
    const Case cases[] = {
        {"key press", Raw(Key(true, 38, XCB_MOD_MASK_1))},
        {"key release", Raw(Key(false, 38, XCB_MOD_MASK_1))},
        {"button press", Raw(Button(true, 1))},
        {"button release", Raw(Button(false, 1))},
        {"motion", Raw(motion)},
        {"enter", Raw(enter)},
        {"focus in", Raw(Focus(true, XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_NORMAL))},
        {"handed back to the root", Raw(reparent)},
    };
    for (const Case& c : cases) {
        FakeContext real;
        EXPECT_TRUE(Translate(c.raw, real)) << c.name << ": the real event counts";
        FakeContext context;
        xcb_generic_event_t forged = c.raw;
        forged.response_type |= kSynthetic;
        EXPECT_FALSE(Translate(forged, context)) << c.name << ": sent by another client";
    }
    // A forged framing would have real configure notices read as frame-relative.
    FakeContext context;
    reparent.response_type = XCB_REPARENT_NOTIFY | kSynthetic;
    reparent.parent = kOther;
    EXPECT_FALSE(Translate(Raw(reparent), context));
    EXPECT_FALSE(context.ours.reparented);
}

TEST(X11EventTranslation, GarbageNeverCrashesAndNeverNamesAStranger)
{
    std::mt19937 random(20240611);
    const xcb_window_t windows[] = {kRoot, kOurs, kOther, kCheck, 0, 0xFFFFFFFF};
    FakeContext context;
    for (int i = 0; i < 200000; ++i) {
        xcb_generic_event_t raw;
        auto* bytes = reinterpret_cast<std::uint8_t*>(&raw);
        for (std::size_t b = 0; b < sizeof raw; ++b)
            bytes[b] = static_cast<std::uint8_t>(random());
        // Steer window fields (at offsets 4, 8 and 12 in most events) and
        // atoms towards values the context knows, so deep paths run too.
        if (random() % 2) {
            for (const std::size_t offset : {4u, 8u, 12u}) {
                const xcb_window_t w = windows[random() % std::size(windows)];
                std::memcpy(bytes + offset, &w, sizeof w);
            }
        }
        if (random() % 3 == 0) {
            const std::uint32_t atom = 10 + random() % 9;
            std::memcpy(bytes + 8, &atom, sizeof atom);
            std::memcpy(bytes + 12, &atom, sizeof atom);
        }
        context.manager = random() % 2;
        context.ours.reparented = random() % 2;
        context.facts = WindowFacts{bool(random() % 2), bool(random() % 2), bool(random() % 2), bool(random() % 2)};

        const std::optional<BackendEvent> event = TranslateEvent(&raw, context);
        if (!event)
            continue;
        ASSERT_EQ(event->surface, kSurface) << "event type " << int(raw.response_type);
        if (event->type == BackendEvent::Type::Exposed) {
            ASSERT_FALSE(IsEmpty(event->rect));
        }
    }
    EXPECT_FALSE(TranslateEvent(nullptr, context));
}

} // namespace
} // namespace platform::x11
