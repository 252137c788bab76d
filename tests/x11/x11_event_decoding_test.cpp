#include "platform/backends/x11/x11_event_decoding.h"

#include <cstring>
#include <utility>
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

// The display as decoding sees it: a root, one surface of ours, a manager
// whose check window is watched, and the atoms, numbered for the tests.
struct View {
    View()
    {
        atoms.wmProtocols = 10;
        atoms.wmDeleteWindow = 11;
        atoms.netWmPing = 12;
        atoms.wmState = 13;
        atoms.netWmState = 14;
        atoms.netSupportingWmCheck = 15;
        atoms.netWorkarea = 16;
        atoms.netSupported = 17;
        atoms.netCurrentDesktop = 18;
        atoms.netWmSyncRequest = 19;
        atoms.manager = 20;
        atoms.wmScreenSelection = 21;
        atoms.atSpiBus = 22;
    }
    DisplaySnapshot snapshot() const { return DisplaySnapshot{atoms, kRoot, surfaces, kCheck, XCB_WINDOW_NONE}; }

    Atoms atoms;
    std::unordered_map<xcb_window_t, SurfaceId> surfaces{{kOurs, kSurface}};
};

// Every core event is 32 bytes on the wire; build them in a full buffer as XCB does.
template <typename T>
xcb_generic_event_t Raw(const T& event, std::uint32_t sequence = 0)
{
    static_assert(sizeof(T) <= sizeof(xcb_generic_event_t));
    xcb_generic_event_t raw{};
    std::memcpy(&raw, &event, sizeof event);
    raw.full_sequence = sequence;
    return raw;
}

template <typename T>
xcb_generic_event_t Forged(const T& event)
{
    xcb_generic_event_t raw = Raw(event);
    raw.response_type |= kSynthetic;
    return raw;
}

Notice Decode(const xcb_generic_event_t& raw, const View& view = View{}) { return DecodeEvent(&raw, view.snapshot()); }

template <typename Kind>
const Kind* As(const Notice& notice)
{
    return std::get_if<Kind>(&notice.what);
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
    message.data.data32[2] = 0x89ABCDEF;
    message.data.data32[3] = 0x1;
    return message;
}

TEST(X11EventDecoding, ProtocolMessages)
{
    enum class Expect { Nothing, Close, Ping, Sync, Manager };
    struct Case {
        const char* name;
        xcb_client_message_event_t message;
        Expect expected;
    };
    const Case cases[] = {
        {"delete", ClientMessage(kOurs, 10, 11), Expect::Close},
        {"delete for someone else's window", ClientMessage(kOther, 10, 11), Expect::Nothing},
        {"delete in 8-bit format", ClientMessage(kOurs, 10, 11, 8), Expect::Nothing},
        {"delete under another message type", ClientMessage(kOurs, 99, 11), Expect::Nothing},
        {"ping", ClientMessage(kOurs, 10, 12), Expect::Ping},
        {"sync request", ClientMessage(kOurs, 10, 19), Expect::Sync},
        {"unknown protocol", ClientMessage(kOurs, 10, 55), Expect::Nothing},
        {"protocol None", ClientMessage(kOurs, 10, XCB_ATOM_NONE), Expect::Nothing},
        {"a manager announces WM_S<n>", [] {
             auto m = ClientMessage(kRoot, 20, 0);
             m.data.data32[1] = 21;
             return m;
         }(), Expect::Manager},
        {"a MANAGER message for another selection", ClientMessage(kRoot, 20, 0), Expect::Nothing},
    };
    for (const Case& c : cases) {
        const Notice notice = Decode(Raw(c.message));
        switch (c.expected) {
        case Expect::Nothing:
            EXPECT_TRUE(notice.empty()) << c.name;
            break;
        case Expect::Close:
            EXPECT_TRUE(As<notice::CloseRequested>(notice)) << c.name;
            EXPECT_EQ(notice.surface, kSurface) << c.name;
            break;
        case Expect::Ping:
            ASSERT_TRUE(As<notice::Ping>(notice)) << c.name;
            EXPECT_EQ(As<notice::Ping>(notice)->message.data.data32[1], 4242u) << "the ping's timestamp goes back";
            break;
        case Expect::Sync:
            ASSERT_TRUE(As<notice::SyncRequest>(notice)) << c.name;
            EXPECT_EQ(As<notice::SyncRequest>(notice)->value, 0x189ABCDEFull) << "low half, then high half";
            break;
        case Expect::Manager:
            EXPECT_TRUE(As<notice::ManagerMayHaveChanged>(notice)) << c.name;
            EXPECT_EQ(notice.surface, kNoSurface) << c.name;
            break;
        }
    }
}

xcb_configure_notify_event_t Configure(xcb_window_t window, int x, int y, int width, int height)
{
    xcb_configure_notify_event_t configure{};
    configure.response_type = XCB_CONFIGURE_NOTIFY;
    configure.event = window;
    configure.window = window;
    configure.x = static_cast<std::int16_t>(x);
    configure.y = static_cast<std::int16_t>(y);
    configure.width = static_cast<std::uint16_t>(width);
    configure.height = static_cast<std::uint16_t>(height);
    return configure;
}

TEST(X11EventDecoding, ConfigureNotices)
{
    const Notice real = Decode(Raw(Configure(kOurs, -3, 4, 80, 50), 77));
    ASSERT_TRUE(As<notice::Configured>(real));
    EXPECT_EQ(real.surface, kSurface);
    EXPECT_EQ(real.sequence, 77u);
    EXPECT_EQ(As<notice::Configured>(real)->origin, (POINT{-3, 4}));
    EXPECT_EQ(As<notice::Configured>(real)->size, (SIZE{80, 50}));
    EXPECT_FALSE(As<notice::Configured>(real)->synthetic);

    const Notice forged = Decode(Forged(Configure(kOurs, 3, 4, 65535, 65535)));
    ASSERT_TRUE(As<notice::Configured>(forged)) << "a synthetic notice still moves the window";
    EXPECT_TRUE(As<notice::Configured>(forged)->synthetic) << "so its size is never taken";

    EXPECT_TRUE(Decode(Raw(Configure(kOther, 0, 0, 90, 90))).empty());
    xcb_configure_notify_event_t child = Configure(kOurs, 0, 0, 9, 9);
    child.event = kOther;  // about our window, to another window's listeners
    EXPECT_TRUE(Decode(Raw(child)).empty());

    const Notice screen = Decode(Raw(Configure(kRoot, 0, 0, 1600, 900)));
    ASSERT_TRUE(As<notice::ScreenResized>(screen));
    EXPECT_EQ(As<notice::ScreenResized>(screen)->width, 1600);
    EXPECT_EQ(As<notice::ScreenResized>(screen)->height, 900);
    EXPECT_TRUE(Decode(Forged(Configure(kRoot, 0, 0, 10, 10))).empty()) << "only the server resizes the screen";
}

TEST(X11EventDecoding, ExposeCarriesItsPartAndWhetherTheSeriesEnds)
{
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = kOurs;
    expose.x = 5;
    expose.y = 40;
    expose.width = 5;
    expose.height = 6;
    expose.count = 2;
    const Notice more = Decode(Raw(expose));
    ASSERT_TRUE(As<notice::Exposed>(more));
    EXPECT_EQ(As<notice::Exposed>(more)->area, (RECT{5, 40, 10, 46}));
    EXPECT_FALSE(As<notice::Exposed>(more)->last);
    expose.count = 0;
    EXPECT_TRUE(As<notice::Exposed>(Decode(Raw(expose)))->last);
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

TEST(X11EventDecoding, ButtonsOneToThreeAreReported)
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
            const Notice notice = Decode(Raw(Button(press, c.button, XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_1)));
            const auto* button = As<notice::Button>(notice);
            ASSERT_EQ(button != nullptr, c.expected.has_value()) << "button " << int(c.button);
            if (!button)
                continue;
            EXPECT_EQ(button->press, press);
            EXPECT_EQ(button->button, *c.expected);
            EXPECT_EQ(button->input.position, (POINT{105, 120}));
            EXPECT_EQ(button->input.screenPosition, (POINT{130, 145}));
            EXPECT_EQ(button->input.modifiers, kShift | kAlt);
            EXPECT_EQ(button->input.time, 777u);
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

xcb_property_notify_event_t PropertyChange(xcb_window_t window, xcb_atom_t atom)
{
    xcb_property_notify_event_t event{};
    event.response_type = XCB_PROPERTY_NOTIFY;
    event.window = window;
    event.atom = atom;
    return event;
}

// Notices for the display as a whole, and the properties that are state.
TEST(X11EventDecoding, PropertiesAndTheRoot)
{
    EXPECT_TRUE(As<notice::StateProperty>(Decode(Raw(PropertyChange(kOurs, 13)))));
    EXPECT_TRUE(As<notice::StateProperty>(Decode(Raw(PropertyChange(kOurs, 14)))));
    EXPECT_TRUE(Decode(Raw(PropertyChange(kOurs, XCB_ATOM_WM_NAME))).empty()) << "other properties are not state";
    EXPECT_TRUE(Decode(Raw(PropertyChange(kOther, 13))).empty());
    EXPECT_TRUE(As<notice::ManagerMayHaveChanged>(Decode(Raw(PropertyChange(kRoot, 15)))));
    EXPECT_TRUE(As<notice::ManagerMayHaveChanged>(Decode(Raw(PropertyChange(kRoot, 17)))));
    EXPECT_TRUE(As<notice::WorkAreaMayHaveChanged>(Decode(Raw(PropertyChange(kRoot, 16)))));
    EXPECT_TRUE(As<notice::WorkAreaMayHaveChanged>(Decode(Raw(PropertyChange(kRoot, 18)))));
    // The accessibility bus noted on the root; the same atom on our window is nothing.
    EXPECT_TRUE(As<notice::AccessibilityBusChanged>(Decode(Raw(PropertyChange(kRoot, 22)))));
    EXPECT_TRUE(Decode(Raw(PropertyChange(kOurs, 22))).empty());

    EXPECT_TRUE(As<notice::ResourcesChanged>(Decode(Raw(PropertyChange(kRoot, XCB_ATOM_RESOURCE_MANAGER)))));
    // A notice another client sent is no change, whatever property it names.
    for (const auto& [window, atom] : {std::pair{kOurs, 13u}, std::pair{kOurs, 14u}, std::pair{kRoot, 15u},
                                       std::pair{kRoot, 16u}, std::pair{kRoot, 22u},
                                       std::pair{kRoot, std::uint32_t{XCB_ATOM_RESOURCE_MANAGER}}})
        EXPECT_TRUE(Decode(Forged(PropertyChange(window, atom))).empty()) << "atom " << atom;

    // An atom not interned yet is None, which names no property.
    View early;
    early.atoms.wmState = XCB_ATOM_NONE;
    EXPECT_TRUE(Decode(Raw(PropertyChange(kOurs, XCB_ATOM_NONE)), early).empty());

    xcb_destroy_notify_event_t destroy{};
    destroy.response_type = XCB_DESTROY_NOTIFY;
    destroy.event = kCheck;
    destroy.window = kCheck;
    EXPECT_TRUE(As<notice::ManagerMayHaveChanged>(Decode(Raw(destroy))));
    destroy.event = destroy.window = kOurs;
    EXPECT_TRUE(As<notice::Destroyed>(Decode(Raw(destroy))));

    xcb_mapping_notify_event_t mapping{};
    mapping.response_type = XCB_MAPPING_NOTIFY;
    mapping.request = XCB_MAPPING_KEYBOARD;
    mapping.first_keycode = 9;
    const Notice keyboard = Decode(Raw(mapping));
    ASSERT_TRUE(As<notice::KeyboardMappingChanged>(keyboard));
    EXPECT_EQ(As<notice::KeyboardMappingChanged>(keyboard)->event.first_keycode, 9);

    xcb_generic_error_t error{};
    error.response_type = 0;
    error.error_code = XCB_ALLOC;
    error.major_code = XCB_CREATE_WINDOW;
    const Notice failed = Decode(Raw(error, 41));
    ASSERT_TRUE(As<notice::RequestFailed>(failed));
    EXPECT_EQ(As<notice::RequestFailed>(failed)->majorCode, XCB_CREATE_WINDOW);
    EXPECT_EQ(failed.sequence, 41u);
    EXPECT_TRUE(Decode(Forged(error)).empty()) << "only the server reports errors";
}

// Input another client sends could type or click into the program, and its
// notices of the server's own facts would move the focus or the parent.
TEST(X11EventDecoding, InputAndNoticesAnotherClientSentMeanNothing)
{
    xcb_motion_notify_event_t motion{};
    motion.response_type = XCB_MOTION_NOTIFY;
    motion.event = kOurs;
    xcb_enter_notify_event_t enter{};
    enter.response_type = XCB_ENTER_NOTIFY;
    enter.event = kOurs;
    xcb_focus_in_event_t focus{};
    focus.response_type = XCB_FOCUS_IN;
    focus.event = kOurs;
    xcb_reparent_notify_event_t reparent{};
    reparent.response_type = XCB_REPARENT_NOTIFY;
    reparent.event = kOurs;
    reparent.window = kOurs;
    reparent.parent = kOther;
    xcb_map_notify_event_t map{};
    map.response_type = XCB_MAP_NOTIFY;
    map.event = map.window = kOurs;
    xcb_unmap_notify_event_t unmap{};
    unmap.response_type = XCB_UNMAP_NOTIFY;
    unmap.event = unmap.window = kOurs;
    xcb_destroy_notify_event_t destroy{};
    destroy.response_type = XCB_DESTROY_NOTIFY;
    destroy.event = destroy.window = kOurs;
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
        {"focus in", Raw(focus)},
        {"framed", Raw(reparent)},
        {"mapped", Raw(map)},
        {"unmapped", Raw(unmap)},
        {"destroyed", Raw(destroy)},
    };
    for (const Case& c : cases) {
        const Notice real = Decode(c.raw);
        EXPECT_FALSE(real.empty()) << c.name << ": the real event counts";
        EXPECT_EQ(real.surface, kSurface) << c.name;
        xcb_generic_event_t forged = c.raw;
        forged.response_type |= kSynthetic;
        EXPECT_TRUE(Decode(forged).empty()) << c.name << ": sent by another client";
    }
}

TEST(X11EventDecoding, SupersededEvents)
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
    EXPECT_FALSE(IsSupersededBy(Raw(motion), Forged(later)));
    EXPECT_FALSE(IsSupersededBy(Raw(Key(false, 38, 0, 900)), Forged(Key(true, 38, 0, 900))));
}

TEST(X11EventDecoding, GarbageNeverCrashesAndNeverNamesAStranger)
{
    std::mt19937 random(20240611);
    const xcb_window_t windows[] = {kRoot, kOurs, kOther, kCheck, 0, 0xFFFFFFFF};
    const View view;
    for (int i = 0; i < 200000; ++i) {
        xcb_generic_event_t raw;
        auto* bytes = reinterpret_cast<std::uint8_t*>(&raw);
        for (std::size_t b = 0; b < sizeof raw; ++b)
            bytes[b] = static_cast<std::uint8_t>(random());
        // Steer window fields (at offsets 4, 8 and 12 in most events) and
        // atoms towards values the view knows, so deep paths run too.
        if (random() % 2) {
            for (const std::size_t offset : {4u, 8u, 12u}) {
                const xcb_window_t w = windows[random() % std::size(windows)];
                std::memcpy(bytes + offset, &w, sizeof w);
            }
        }
        if (random() % 3 == 0) {
            const std::uint32_t atom = 10 + random() % 12;
            std::memcpy(bytes + 8, &atom, sizeof atom);
            std::memcpy(bytes + 12, &atom, sizeof atom);
        }
        const Notice notice = DecodeEvent(&raw, view.snapshot());
        ASSERT_TRUE(notice.surface == kNoSurface || notice.surface == kSurface)
            << "event type " << int(raw.response_type);
        ASSERT_EQ(notice.sequence, raw.full_sequence);
        // A notice for the display names no surface, and one that means
        // nothing names none either.
        if (notice.empty() || As<notice::ScreenResized>(notice) || As<notice::ManagerMayHaveChanged>(notice) ||
            As<notice::WorkAreaMayHaveChanged>(notice) || As<notice::KeyboardMappingChanged>(notice) ||
            As<notice::AccessibilityBusChanged>(notice) ||
            As<notice::RequestFailed>(notice)) {
            ASSERT_EQ(notice.surface, kNoSurface) << "event type " << int(raw.response_type);
        } else {
            ASSERT_EQ(notice.surface, kSurface) << "event type " << int(raw.response_type);
        }
    }
    EXPECT_TRUE(DecodeEvent(nullptr, view.snapshot()).empty());
}

} // namespace
} // namespace platform::x11
