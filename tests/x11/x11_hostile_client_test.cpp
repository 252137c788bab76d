// Another client on the display is not to be trusted: what it sends with
// SendEvent may claim any size or forge any input. Sizes come only from the
// server, input only from the devices; client messages are still taken.
#include <algorithm>
#include <cstring>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>

#include "platform/api/rect.h"

#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

class X11HostileClientTest : public X11BackendTest {
protected:
    static constexpr RECT kRect{100, 100, 300, 250};
};

TEST_F(X11HostileClientTest, AForgedConfigureNoticeNeverSetsTheSize)
{
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::optional<RECT> real = observer_.rootGeometry(w);
    ASSERT_TRUE(real);
    const std::size_t from = settle();

    for (const SIZE claimed : {SIZE{65535, 65535}, SIZE{0, 0}, SIZE{1, 1}})
        observer_.forge(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                        ConfigureNotice(w, real->left, real->top, claimed.cx, claimed.cy));
    // ICCCM's synthetic notice of a move carries a position, which is taken.
    observer_.forge(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY, ConfigureNotice(w, 400, 300, 9000, 20));
    const std::optional<BackendEvent> moved = waitFor(BackendEvent::Type::Configured);
    ASSERT_TRUE(moved) << Describe(events_);
    EXPECT_EQ(moved->rect, (RECT{400, 300, 400 + Width(*real), 300 + Height(*real)})) << Describe(events_);
    drain();
    EXPECT_EQ(received(BackendEvent::Type::Configured, from).size(), 1u) << Describe(events_);

    // A real change of size, which the server reports itself, still counts.
    const std::uint32_t size[] = {300, 200};
    xcb_configure_window(observer_.connection(), w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    observer_.sync();
    const std::optional<BackendEvent> resized = waitFor([](const BackendEvent& e) {
        return e.type == BackendEvent::Type::Configured && Width(e.rect) == 300 && Height(e.rect) == 200;
    });
    EXPECT_TRUE(resized) << Describe(events_);
}

TEST_F(X11HostileClientTest, ForgedInputIsIgnoredAndClientMessagesAreNot)
{
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::size_t from = settle();

    xcb_key_press_event_t key{};
    key.root = observer_.root();
    key.event = w;
    key.same_screen = 1;
    key.event_x = 10;
    key.event_y = 10;
    key.state = XCB_MOD_MASK_1;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(observer_.connection());
    for (const xcb_keysym_t keysym : {XK_space, XK_F4, XK_Return}) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        ASSERT_TRUE(codes && codes[0]) << "no key for keysym " << keysym;
        key.detail = codes[0];
        std::free(codes);
        key.response_type = XCB_KEY_PRESS;
        observer_.forge(w, XCB_EVENT_MASK_KEY_PRESS, key);
        key.response_type = XCB_KEY_RELEASE;
        observer_.forge(w, XCB_EVENT_MASK_KEY_RELEASE, key);
    }
    xcb_key_symbols_free(symbols);

    // A flood of clicks and motion, as on the close button.
    xcb_button_press_event_t button{};
    button.root = observer_.root();
    button.event = w;
    button.same_screen = 1;
    button.detail = 1;
    button.event_x = static_cast<std::int16_t>(Width(kRect) - 10);
    button.event_y = 10;
    for (int i = 0; i < 20; ++i) {
        button.response_type = XCB_BUTTON_PRESS;
        observer_.forge(w, XCB_EVENT_MASK_BUTTON_PRESS, button);
        button.response_type = XCB_BUTTON_RELEASE;
        observer_.forge(w, XCB_EVENT_MASK_BUTTON_RELEASE, button);
        xcb_motion_notify_event_t motion{};
        motion.response_type = XCB_MOTION_NOTIFY;
        motion.root = observer_.root();
        motion.event = w;
        motion.same_screen = 1;
        motion.event_x = static_cast<std::int16_t>(i);
        observer_.forge(w, XCB_EVENT_MASK_POINTER_MOTION, motion);
    }
    // Nor may it say where the focus is.
    for (const bool in : {false, true}) {
        xcb_focus_in_event_t focus{};
        focus.response_type = in ? XCB_FOCUS_IN : XCB_FOCUS_OUT;
        focus.detail = XCB_NOTIFY_DETAIL_NONLINEAR;
        focus.event = w;
        focus.mode = XCB_NOTIFY_MODE_NORMAL;
        observer_.forge(w, XCB_EVENT_MASK_FOCUS_CHANGE, focus);
    }
    // Client messages come only by SendEvent, and are still taken.
    observer_.sendProtocol(w, "WM_DELETE_WINDOW", {XCB_CURRENT_TIME});
    ASSERT_TRUE(waitFor(BackendEvent::Type::CloseRequested)) << Describe(events_);

    for (const BackendEvent::Type type :
         {BackendEvent::Type::KeyPressed, BackendEvent::Type::KeyReleased, BackendEvent::Type::ButtonPressed,
          BackendEvent::Type::ButtonReleased, BackendEvent::Type::PointerMoved, BackendEvent::Type::FocusChanged})
        EXPECT_TRUE(received(type, from).empty()) << Describe(events_);
}

// _NET_WORKAREA is the manager's, but any client can write it.
TEST_F(X11HostileClientTest, AWorkAreaIsTakenOnlyWhereItLiesOnTheScreen)
{
    if (!windowManagerRunning())
        GTEST_SKIP() << "the work area counts only with a window manager";
    const xcb_atom_t workArea = observer_.atom("_NET_WORKAREA");
    const std::vector<std::uint32_t> original = observer_.property(observer_.root(), "_NET_WORKAREA").cardinals();
    const RECT screen = observer_.screenRect();
    const auto w = static_cast<std::uint32_t>(screen.right);
    const auto h = static_cast<std::uint32_t>(screen.bottom);
    struct Case {
        const char* name;
        std::uint32_t x, y, width, height;
        RECT expected;
    };
    const Case cases[] = {
        {"a panel along the top", 0, 30, w, h - 30, RECT{0, 30, screen.right, screen.bottom}},
        {"partly beside the screen", w - 80, 0, 500, h, RECT{screen.right - 80, 0, screen.right, screen.bottom}},
        {"x near INT_MAX", 0x7FFFFFF0, 0, 100, 100, screen},
        {"y near UINT_MAX", 0, 0xFFFFFFF0, 100, 100, screen},
        {"a width past INT_MAX", 0, 0, 0x80000010, 100, screen},
        {"sizes past what X can hold", 0, 0, 40000, 40000, screen},
        {"wholly beside the screen", w + 10, h + 10, 100, 100, screen},
        {"empty", 0, 0, 0, 0, screen},
    };
    for (const Case& c : cases) {
        const std::uint32_t value[] = {c.x, c.y, c.width, c.height};
        xcb_change_property(observer_.connection(), XCB_PROP_MODE_REPLACE, observer_.root(), workArea,
                            XCB_ATOM_CARDINAL, 32, 4, value);
        observer_.sync();
        drain();
        EXPECT_EQ(backend_->workArea(), c.expected) << c.name;
    }
    xcb_change_property(observer_.connection(), XCB_PROP_MODE_REPLACE, observer_.root(), workArea,
                        XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(original.size()), original.data());
    observer_.sync();
}

// Property notices on the root and on our windows. Every client may change
// a property (and so make the server send a notice of it), and may send a
// notice of a change that never happened: neither may make the backend read
// more than once per batch of notices, or read more than a bound.
class X11PropertyNoticeTest : public X11HostileClientTest {
protected:
    void TearDown() override
    {
        xcb_delete_property(observer_.connection(), observer_.root(), XCB_ATOM_RESOURCE_MANAGER);
        observer_.sync();
        X11HostileClientTest::TearDown();
    }

    // Resources of about `bytes`: `first` then filler lines, as a desktop
    // that loads a large resource file writes them. Written in pieces, each
    // well within any server's request length.
    void setLargeResources(const std::string& first, std::size_t bytes)
    {
        std::string text = first;
        for (int line = 0; text.size() < bytes; ++line)
            text += "Kelvaro.filler" + std::to_string(line) + ":\tsomething a theme might set\n";
        constexpr std::size_t kPiece = 60000;
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            const std::size_t length = std::min(kPiece, text.size() - at);
            xcb_change_property(observer_.connection(), at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND,
                                observer_.root(), XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                                static_cast<std::uint32_t>(length), text.data() + at);
        }
        observer_.sync();
    }

    // A change that changes nothing, and still makes the server notify.
    void touchResources()
    {
        xcb_change_property(observer_.connection(), XCB_PROP_MODE_APPEND, observer_.root(),
                            XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, 0, nullptr);
    }

    xcb_property_notify_event_t forgedNotice(xcb_window_t window, xcb_atom_t atom)
    {
        xcb_property_notify_event_t notice{};
        notice.response_type = XCB_PROPERTY_NOTIFY;
        notice.window = window;
        notice.atom = atom;
        notice.state = XCB_PROPERTY_NEW_VALUE;
        return notice;
    }
};

// 20 000 changes of a 1 MB RESOURCE_MANAGER cost one bounded read; what the
// part that was read says (Xft.dpi at its start) is taken, and the pointer's
// theme, which reads the same resources, is not loaded again for a change
// that names no other theme or size.
TEST_F(X11PropertyNoticeTest, AFloodOfResourceChangesIsReadOnce)
{
    const SurfaceId id = showNew(kRect);
    backend_->setCursor(id, CursorShape::SizeAll);
    setLargeResources("Xft.dpi:\t192\n", 1 << 20);
    EXPECT_TRUE(pumpUntil([&] { return backend_->desktopScale() == 2; })) << "Xft.dpi 192 at the start was not seen";
    settle();

    const std::uint32_t before = requestMark();
    for (int i = 0; i < 20000; ++i)
        touchResources();
    observer_.sync();
    // The notices are all in before the backend looks: the one drain after
    // the round trip sees them all. Its own round trip is one request.
    drain();
    const std::uint32_t sent = requestsBetween(before, requestMark());
    EXPECT_EQ(sent, 2u) << "the round trip and one read of the resources, not one per notice";
    EXPECT_EQ(backend_->desktopScale(), 2);

    // A change made after that read is read again, once.
    setLargeResources("Xft.dpi:\t96\n", 1000);
    EXPECT_TRUE(pumpUntil([&] { return backend_->desktopScale() == 1; }));
}

// Real changes another client makes, again and again, to the properties
// the backend follows (the window's state, the manager's check and what it
// supports, the work area, the accessibility bus): each is read again once
// for the burst, not once per notice, and the bus's change told once. Each
// change appends nothing, so what they say stays.
TEST_F(X11PropertyNoticeTest, AFloodOfRealChangesIsReadOncePerBurst)
{
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const xcb_window_t root = observer_.root();
    const bool managed = windowManagerRunning();
    const std::size_t from = settle();
    struct Target {
        xcb_window_t window;
        const char* name;
        Property was;
    };
    std::vector<Target> targets;
    for (const auto& [on, name] : {std::pair{w, "WM_STATE"}, std::pair{w, "_NET_WM_STATE"},
                                   std::pair{root, "_NET_SUPPORTING_WM_CHECK"}, std::pair{root, "_NET_SUPPORTED"},
                                   std::pair{root, "_NET_WORKAREA"}, std::pair{root, "AT_SPI_BUS"}})
        targets.push_back(Target{on, name, observer_.property(on, name)});

    const std::uint32_t before = requestMark();
    for (int i = 0; i < 2000; ++i)
        for (const Target& t : targets)
            xcb_change_property(observer_.connection(), XCB_PROP_MODE_APPEND, t.window, observer_.atom(t.name),
                                t.was.exists() ? t.was.type : xcb_atom_t{XCB_ATOM_CARDINAL},
                                static_cast<std::uint8_t>(t.was.exists() ? t.was.format : 32),
                                0, nullptr);
    observer_.sync();
    drain();
    const std::uint32_t sent = requestsBetween(before, requestMark());
    // The round trip, one look for the manager, one read of the work area
    // and one of the window's state: some twenty requests at most.
    EXPECT_LE(sent, 20u) << "one read per notice";
    EXPECT_TRUE(received(BackendEvent::Type::StateChanged, from).empty()) << Describe(events_);
    EXPECT_EQ(backend_->hasWindowManager(), managed);
    EXPECT_EQ(received(BackendEvent::Type::AccessibilityBusChanged, from).size(), 1u);

    for (const Target& t : targets)
        if (!t.was.exists())
            xcb_delete_property(observer_.connection(), t.window, observer_.atom(t.name));
    observer_.sync();
}

// Past the bound only whole lines count: a setting cut in two is no setting.
TEST_F(X11PropertyNoticeTest, ResourcesPastTheBoundAreNotRead)
{
    struct Case {
        const char* name;
        std::size_t fillerBefore;  // bytes of filler before the Xft.dpi line
        ScaleFactor expected;
    };
    const Case cases[] = {
        {"well inside", 1000, 2},
        {"past the bound", 200000, 1},
    };
    for (const Case& c : cases) {
        std::string text;
        for (int line = 0; text.size() < c.fillerBefore; ++line)
            text += "Kelvaro.filler" + std::to_string(line) + ":\tx\n";
        setLargeResources(text + "Xft.dpi:\t192\n", 300000);
        EXPECT_TRUE(pumpUntil([&] { return backend_->desktopScale() == c.expected; }, 2s)) << c.name;
        pumpUntil([] { return false; }, 100ms);
        EXPECT_EQ(backend_->desktopScale(), c.expected) << c.name;
    }
}

// Notices another client sent of properties that never changed: none is
// read, none is acted on, whichever property they name.
TEST_F(X11PropertyNoticeTest, ForgedNoticesAreIgnored)
{
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::size_t from = settle();
    const xcb_window_t root = observer_.root();
    const std::uint32_t before = requestMark();
    const xcb_atom_t onRoot[] = {XCB_ATOM_RESOURCE_MANAGER, observer_.atom("_NET_SUPPORTING_WM_CHECK"),
                                 observer_.atom("_NET_WORKAREA"), observer_.atom("AT_SPI_BUS")};
    const xcb_atom_t onWindow[] = {observer_.atom("WM_STATE"), observer_.atom("_NET_WM_STATE")};
    for (int i = 0; i < 500; ++i) {
        for (const xcb_atom_t atom : onRoot)
            observer_.forge(root, XCB_EVENT_MASK_PROPERTY_CHANGE, forgedNotice(root, atom));
        for (const xcb_atom_t atom : onWindow)
            observer_.forge(w, XCB_EVENT_MASK_PROPERTY_CHANGE, forgedNotice(w, atom));
    }
    observer_.sync();
    drain();
    EXPECT_EQ(requestsBetween(before, requestMark()), 1u) << "only the round trip; forged notices asked the server";
    EXPECT_TRUE(received(BackendEvent::Type::StateChanged, from).empty()) << Describe(events_);
    EXPECT_TRUE(received(BackendEvent::Type::AccessibilityBusChanged, from).empty()) << Describe(events_);
}

// Only a client that holds the root's redirect manages windows. Owning
// WM_S0 and announcing it is something any client can do; with no manager
// running, the backend still minimises as it does without one (nothing is
// asked of a manager that is not there). A real manager still counts.
TEST_F(X11HostileClientTest, OnlyAClientHoldingTheRedirectIsAManager)
{
    if (windowManagerRunning()) {
        ASSERT_TRUE(observer_.managerSelectionOwner());
        EXPECT_TRUE(backend_->hasWindowManager());
        EXPECT_TRUE(backend_->windowManagerPlacesWindows());
        EXPECT_TRUE(backend_->iconifiesSurfaces());
        return;
    }
    XObserver forger;
    const xcb_window_t root = forger.root();
    const xcb_window_t owner = xcb_generate_id(forger.connection());
    xcb_create_window(forger.connection(), XCB_COPY_FROM_PARENT, owner, root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t selection = forger.atom("WM_S0");
    xcb_set_selection_owner(forger.connection(), owner, selection, XCB_CURRENT_TIME);
    forger.sendClientMessage(root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, root, forger.atom("MANAGER"),
                             {XCB_CURRENT_TIME, selection, owner, 0, 0});
    forger.sync();
    ASSERT_FALSE(observer_.rootIsRedirected());

    // Announced while the backend runs, and already there when one starts.
    settle();
    pumpUntil([] { return false; }, 200ms);
    EXPECT_FALSE(backend_->hasWindowManager()) << "the announcement was taken for a manager";
    std::string error;
    std::unique_ptr<X11Backend> later = X11Backend::Connect(nullptr, error);
    ASSERT_TRUE(later) << error;
    EXPECT_FALSE(later->hasWindowManager()) << "the owner found at start-up was taken for a manager";
    later.reset();

    const SurfaceId id = showNew(kRect);
    EXPECT_FALSE(backend_->iconifiesSurfaces());
    observer_.listen(root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    const xcb_atom_t changeState = observer_.atom("WM_CHANGE_STATE");
    backend_->setState(id, SurfaceState::Minimized, false);
    syncBackend();
    EXPECT_FALSE(observer_.waitForEvent(
        [&](const xcb_generic_event_t& event) {
            xcb_client_message_event_t message;
            std::memcpy(&message, &event, sizeof message);
            return (event.response_type & 0x7F) == XCB_CLIENT_MESSAGE && message.type == changeState;
        },
        300ms))
        << "a WM_CHANGE_STATE went to a manager that is not there";
    EXPECT_TRUE(observer_.viewable(window(id))) << "nothing would bring an unmapped window back";
    xcb_destroy_window(forger.connection(), owner);
    forger.sync();
}

enum class Destruction {
    Direct,              // xcb_destroy_window on it, as xdotool windowclose does
    ParentDestroyed,     // reparented into a window of the other client, which then goes
    ParentOwnerKilled,   // the same, with the other client's connection killed
    ForgedNotice,        // only a DestroyNotify sent with SendEvent: nothing happened
};

class X11SurfaceDestroyedTest : public X11HostileClientTest, public ::testing::WithParamInterface<Destruction> {};

TEST_P(X11SurfaceDestroyedTest, IsReportedOnceAndTheSurfaceForgotten)
{
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::size_t from = settle();
    xcb_connection_t* other = observer_.connection();
    std::unique_ptr<XObserver> killed;

    switch (GetParam()) {
    case Destruction::Direct:
        xcb_destroy_window(other, w);
        break;
    case Destruction::ParentDestroyed:
    case Destruction::ParentOwnerKilled: {
        if (GetParam() == Destruction::ParentOwnerKilled) {
            killed = std::make_unique<XObserver>();
            other = killed->connection();
        }
        const xcb_window_t trap = xcb_generate_id(other);
        xcb_create_window(other, XCB_COPY_FROM_PARENT, trap, observer_.root(), 0, 0, 400, 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_reparent_window(other, w, trap, 0, 0);
        if (killed)
            killed->killClientOf(trap);
        else
            xcb_destroy_window(other, trap);
        break;
    }
    case Destruction::ForgedNotice: {
        xcb_destroy_notify_event_t notice{};
        notice.response_type = XCB_DESTROY_NOTIFY;
        notice.event = w;
        notice.window = w;
        observer_.forge(w, XCB_EVENT_MASK_STRUCTURE_NOTIFY, notice);
        break;
    }
    }
    observer_.sync();

    if (GetParam() == Destruction::ForgedNotice) {
        drain();
        EXPECT_TRUE(received(BackendEvent::Type::SurfaceLost, from).empty()) << Describe(events_);
        EXPECT_EQ(window(id), w);
        EXPECT_TRUE(observer_.exists(w));
        return;
    }
    const std::optional<BackendEvent> lost = waitFor(BackendEvent::Type::SurfaceLost);
    ASSERT_TRUE(lost) << Describe(events_);
    EXPECT_EQ(lost->surface, id);
    EXPECT_FALSE(observer_.exists(w));
    // Forgotten: nothing more is sent for it, and destroying it is harmless.
    EXPECT_EQ(window(id), XCB_WINDOW_NONE);
    backend_->present(id, Pattern(Width(kRect), Height(kRect), 1), RECT{0, 0, Width(kRect), Height(kRect)});
    backend_->setState(id, SurfaceState::Maximized, true);
    backend_->destroySurface(id);
    drain();
    EXPECT_EQ(received(BackendEvent::Type::SurfaceLost, from).size(), 1u) << Describe(events_);
    EXPECT_TRUE(received(BackendEvent::Type::DisplayLost, from).empty()) << Describe(events_);
}

std::string DestructionName(const ::testing::TestParamInfo<Destruction>& info)
{
    static const char* const kNames[] = {"direct", "parent_destroyed", "parent_owner_killed", "forged_notice"};
    return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, X11SurfaceDestroyedTest,
                         ::testing::Values(Destruction::Direct, Destruction::ParentDestroyed,
                                           Destruction::ParentOwnerKilled, Destruction::ForgedNotice),
                         DestructionName);

} // namespace
} // namespace platform::x11::testing
