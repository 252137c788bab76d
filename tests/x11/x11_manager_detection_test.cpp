// Who manages the windows, as the backend finds out: a manager that speaks
// only ICCCM (found by its WM_S0 selection or its hold on the root's
// redirect), twm itself, and forgeries of the EWMH check window. Each test
// needs a server without a window manager of its own.
#include <cstring>

#include "child_process.h"
#include "platform/api/rect.h"
#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

constexpr int kNormalState = 1;
constexpr int kIconicState = 3;
constexpr RECT kRect{120, 90, 320, 240};

// What an ICCCM window manager does, and no more: it holds the root's
// redirect, owns WM_S0 and announces it, maps what asks to be mapped,
// iconifies on WM_CHANGE_STATE and refuses every change of place or size,
// saying so with the synthetic notice ICCCM asks for. Its own connection, so
// its exit is a real one.
class IcccmManager {
public:
    // What it claims at start: both, as ICCCM has it; the selection alone
    // (it takes the redirect later, or never); or the redirect alone, as
    // twm does, whose exit then shows nowhere.
    enum class Claims { RedirectAndSelection, SelectionOnly, RedirectOnly };

    explicit IcccmManager(Claims claims = Claims::RedirectAndSelection)
    {
        connection_ = observer_.connection();
        const xcb_window_t root = observer_.root();
        if (claims != Claims::SelectionOnly)
            holdRedirect();
        if (claims != Claims::RedirectOnly) {
            owner_ = xcb_generate_id(connection_);
            xcb_create_window(connection_, XCB_COPY_FROM_PARENT, owner_, root, -10, -10, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            const xcb_atom_t selection = observer_.atom("WM_S0");
            xcb_set_selection_owner(connection_, owner_, selection, XCB_CURRENT_TIME);
            observer_.sendClientMessage(root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, root, observer_.atom("MANAGER"),
                                        {XCB_CURRENT_TIME, selection, owner_, 0, 0});
        }
        observer_.sync();
    }

    ~IcccmManager()
    {
        // The root keeps its properties after their writer has gone.
        if (checkWindow_ != XCB_WINDOW_NONE) {
            xcb_delete_property(connection_, observer_.root(), observer_.atom("_NET_SUPPORTING_WM_CHECK"));
            observer_.sync();
        }
    }

    // Names a check window that names itself, as an EWMH manager does, so
    // the backend asks it for states with _NET_WM_STATE (which it ignores).
    void claimEwmh()
    {
        checkWindow_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, checkWindow_, observer_.root(), -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const xcb_atom_t check = observer_.atom("_NET_SUPPORTING_WM_CHECK");
        for (const xcb_window_t on : {checkWindow_, observer_.root()})
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, on, check, XCB_ATOM_WINDOW, 32, 1, &checkWindow_);
        observer_.sync();
    }

    void holdRedirect()
    {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, observer_.root(), XCB_CW_EVENT_MASK, &mask);
        observer_.sync();
    }

    // Handles what has come in; returns the WM_CHANGE_STATE requests seen so far.
    void serve()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const std::uint8_t type = event->response_type & 0x7F;
            if (type == XCB_MAP_REQUEST) {
                xcb_map_request_event_t request;
                std::memcpy(&request, event, sizeof request);
                mapRequests.push_back(request.window);
                xcb_map_window(connection_, request.window);
                setWmState(request.window, kNormalState);
            } else if (type == XCB_CONFIGURE_REQUEST) {
                xcb_configure_request_event_t request;
                std::memcpy(&request, event, sizeof request);
                configureRequests.push_back(request.window);
                if (answersConfigureRequests)
                    refuse(request.window);
            } else if (type == XCB_CLIENT_MESSAGE) {
                xcb_client_message_event_t message;
                std::memcpy(&message, event, sizeof message);
                if (message.type == observer_.atom("WM_CHANGE_STATE") && message.data.data32[0] == kIconicState) {
                    iconifyRequests.push_back(message.window);
                    if (iconifies) {
                        xcb_unmap_window(connection_, message.window);
                        setWmState(message.window, kIconicState);
                    }
                }
            }
            std::free(event);
        }
        xcb_flush(connection_);
    }

    std::vector<xcb_window_t> mapRequests;
    std::vector<xcb_window_t> iconifyRequests;
    std::vector<xcb_window_t> configureRequests;
    // False for a manager that refuses without a word, as ICCCM forbids.
    bool answersConfigureRequests = true;
    // False for one that has no iconic state, as i3 has none.
    bool iconifies = true;

private:
    void refuse(xcb_window_t window)
    {
        const std::optional<RECT> now = observer_.rootGeometry(window);
        if (!now)
            return;
        observer_.forge(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                        ConfigureNotice(window, now->left, now->top, Width(*now), Height(*now)));
    }

    void setWmState(xcb_window_t window, std::uint32_t state)
    {
        const std::uint32_t value[] = {state, XCB_WINDOW_NONE};
        const xcb_atom_t wmState = observer_.atom("WM_STATE");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, wmState, wmState, 32, 2, value);
    }

    XObserver observer_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    xcb_window_t checkWindow_ = XCB_WINDOW_NONE;
};

class X11ManagerDetectionTest : public X11BackendTest {
protected:
    void SetUp() override
    {
        X11BackendTest::SetUp();
        if (!HasFatalFailure() && windowManagerRunning())
            GTEST_SKIP() << "needs a server without a window manager";
    }

    // The event mask the backend's own connection has on `window`.
    std::uint32_t backendMask(xcb_window_t w)
    {
        xcb_connection_t* connection = backend_->connection();
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, w), nullptr);
        const std::uint32_t mask = reply ? reply->your_event_mask : 0;
        std::free(reply);
        return mask;
    }

    void setWindowProperty(xcb_window_t on, const char* name, xcb_window_t value)
    {
        xcb_change_property(observer_.connection(), XCB_PROP_MODE_REPLACE, on, observer_.atom(name), XCB_ATOM_WINDOW,
                            32, 1, &value);
        observer_.sync();
    }
};

// A client that writes a check window into the root's properties makes no
// manager of it, and the backend keeps listening on its own windows and the
// root as before.
TEST_F(X11ManagerDetectionTest, ForgedCheckWindowsChangeNothing)
{
    const SurfaceId id = showNew(kRect);
    const xcb_window_t ours = window(id);
    const xcb_window_t root = observer_.root();
    const std::uint32_t surfaceMask = backendMask(ours);
    const std::uint32_t rootMask = backendMask(root);
    ASSERT_TRUE(surfaceMask & XCB_EVENT_MASK_EXPOSURE);
    ASSERT_TRUE(rootMask & XCB_EVENT_MASK_PROPERTY_CHANGE);

    // Another client's window that names itself, with nobody holding the redirect.
    const xcb_window_t stranger = xcb_generate_id(observer_.connection());
    xcb_create_window(observer_.connection(), XCB_COPY_FROM_PARENT, stranger, root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    struct Case {
        const char* name;
        xcb_window_t check;
    };
    const Case cases[] = {{"our own window", ours}, {"the root", root}, {"a stranger's window", stranger}};
    for (const Case& c : cases) {
        setWindowProperty(c.check, "_NET_SUPPORTING_WM_CHECK", c.check);
        setWindowProperty(root, "_NET_SUPPORTING_WM_CHECK", c.check);
        settle();
        pumpUntil([] { return false; }, 100ms);
        EXPECT_FALSE(backend_->hasWindowManager()) << c.name;
        EXPECT_EQ(backendMask(ours), surfaceMask) << c.name;
        EXPECT_EQ(backendMask(root), rootMask) << c.name;
    }
    xcb_delete_property(observer_.connection(), root, observer_.atom("_NET_SUPPORTING_WM_CHECK"));
    xcb_delete_property(observer_.connection(), ours, observer_.atom("_NET_SUPPORTING_WM_CHECK"));
    xcb_destroy_window(observer_.connection(), stranger);
    observer_.sync();

    // The window still hears its exposures.
    settle();
    backend_->setState(id, SurfaceState::Hidden, false);
    backend_->setState(id, SurfaceState::Normal, true);
    EXPECT_TRUE(waitFor(BackendEvent::Type::Exposed)) << "exposures stopped";
}

// A manager that holds the redirect speaks EWMH only where the root and the
// check window both name the check window as EWMH writes it: a WINDOW in
// 32-bit format. The property's type and format are what set it apart from
// anything else a client might leave there.
TEST_F(X11ManagerDetectionTest, ACheckWindowCountsOnlyAsAWindowProperty)
{
    xcb_connection_t* c = observer_.connection();
    const xcb_window_t root = observer_.root();
    const xcb_atom_t checkAtom = observer_.atom("_NET_SUPPORTING_WM_CHECK");
    struct Written {
        xcb_atom_t type;
        std::uint8_t format;
    };
    constexpr Written kWindow{XCB_ATOM_WINDOW, 32};
    struct Case {
        const char* name;
        Written onRoot;
        Written onCheck;
        bool ewmh;
    };
    const Case cases[] = {
        {"both as windows", kWindow, kWindow, true},
        {"a cardinal on the root", {XCB_ATOM_CARDINAL, 32}, kWindow, false},
        {"a cardinal on the check window", kWindow, {XCB_ATOM_CARDINAL, 32}, false},
        {"16-bit halves on the root", {XCB_ATOM_WINDOW, 16}, kWindow, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const xcb_window_t check = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, check, root, -10, -10, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        const auto write = [&](xcb_window_t on, Written how) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, on, checkAtom, how.type, how.format, 32 / how.format,
                                &check);
        };
        write(root, k.onRoot);
        write(check, k.onCheck);
        observer_.sync();
        auto manager = std::make_unique<IcccmManager>();
        ASSERT_TRUE(pumpUntil([&] { return backend_->hasWindowManager(); })) << "the MANAGER message went unnoticed";
        pumpUntil([] { return false; }, 100ms);
        EXPECT_EQ(backend_->windowManagerPlacesWindows(), k.ewmh);
        manager.reset();
        ASSERT_TRUE(pumpUntil([&] { return !backend_->hasWindowManager(); }));
        xcb_delete_property(c, root, checkAtom);
        xcb_destroy_window(c, check);
        observer_.sync();
    }
}

// A manager without EWMH is a manager: minimising asks it with
// WM_CHANGE_STATE, a first show minimised is a map with initial_state
// IconicState, and neither is the backend unmapping the window itself.
TEST_F(X11ManagerDetectionTest, AnIcccmManagerIsAskedToIconify)
{
    const SurfaceId shown = showNew(kRect);
    const xcb_window_t w = window(shown);
    auto manager = std::make_unique<IcccmManager>();
    ASSERT_TRUE(pumpUntil([&] { return backend_->hasWindowManager(); })) << "the MANAGER message went unnoticed";
    EXPECT_FALSE(backend_->windowManagerPlacesWindows()) << "an ICCCM manager does not maximise";

    backend_->setState(shown, SurfaceState::Minimized, false);
    EXPECT_TRUE(pumpUntil([&] { manager->serve(); return !manager->iconifyRequests.empty(); }))
        << "no WM_CHANGE_STATE reached the manager";
    EXPECT_TRUE(pumpUntil([&] { manager->serve(); return observer_.wmState(w) == kIconicState; }));

    const SurfaceId minimised = create(Offset(kRect, 50, 50));
    backend_->setState(minimised, SurfaceState::Minimized, false);
    const xcb_window_t m = window(minimised);
    EXPECT_TRUE(pumpUntil([&] {
        manager->serve();
        return std::find(manager->mapRequests.begin(), manager->mapRequests.end(), m) != manager->mapRequests.end();
    })) << "the manager was never asked to map the window";
    const std::vector<std::uint32_t> hints = observer_.property(m, "WM_HINTS").cardinals();
    ASSERT_GE(hints.size(), 3u);
    EXPECT_EQ(hints[2], std::uint32_t(kIconicState)) << "WM_HINTS initial_state";

    // The manager's connection closes: its selection window goes with it.
    manager.reset();
    EXPECT_TRUE(pumpUntil([&] { return !backend_->hasWindowManager(); })) << "the manager's exit went unnoticed";
}

// A manager may take WM_S0 and announce it before it takes the redirect.
// Until it holds the redirect it manages nothing; once it does, the next
// state request finds it, though nothing announced that step.
TEST_F(X11ManagerDetectionTest, AManagerIsFoundOnceItHoldsTheRedirect)
{
    const SurfaceId id = showNew(kRect);
    IcccmManager manager(IcccmManager::Claims::SelectionOnly);
    pumpUntil([] { return false; }, 200ms);
    EXPECT_FALSE(backend_->hasWindowManager()) << "a selection without the redirect was taken for a manager";

    manager.holdRedirect();
    backend_->setState(id, SurfaceState::Minimized, false);
    EXPECT_TRUE(pumpUntil([&] { manager.serve(); return !manager.iconifyRequests.empty(); }))
        << "the manager holding the redirect now was not asked";
    EXPECT_TRUE(backend_->hasWindowManager());
}

// A state nobody carries out within the bound. Where a manager still holds
// the redirect and refused (it has no iconic state), the window is reported
// as the server has it; where the manager has gone, nobody will: the state
// is left to the core, which does it as with no manager.
TEST_F(X11ManagerDetectionTest, AStateNobodyCarriesOutIsReportedOrLeftToTheCore)
{
    enum class Leaves { Never, BeforeTheRequest, AfterTheRequest };
    struct Case {
        const char* name;
        bool ewmh;
        Leaves leaves;
        SurfaceState asked;
        BackendEvent::Type expected;
        SurfaceState expectedState;
    };
    const Case cases[] = {
        {"an ICCCM manager refuses to iconify", false, Leaves::Never, SurfaceState::Minimized,
         BackendEvent::Type::StateChanged, SurfaceState::Normal},
        // It owns no selection and framed nothing: nothing tells of its end.
        {"an ICCCM manager went without a word", false, Leaves::BeforeTheRequest, SurfaceState::Minimized,
         BackendEvent::Type::StateUnanswered, SurfaceState::Minimized},
        {"an EWMH manager went before maximising", true, Leaves::AfterTheRequest, SurfaceState::Maximized,
         BackendEvent::Type::StateUnanswered, SurfaceState::Maximized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto manager = std::make_unique<IcccmManager>(c.ewmh ? IcccmManager::Claims::RedirectAndSelection
                                                             : IcccmManager::Claims::RedirectOnly);
        manager->iconifies = false;
        if (c.ewmh)
            manager->claimEwmh();
        // The backend finds it at the first map after a wait.
        pumpUntil([] { return false; }, 50ms);
        const SurfaceId id = create(kRect);
        backend_->setState(id, SurfaceState::Normal, true);
        const xcb_window_t w = window(id);
        ASSERT_TRUE(pumpUntil([&] { manager->serve(); return observer_.viewable(w); }));
        ASSERT_TRUE(backend_->hasWindowManager());
        ASSERT_EQ(backend_->windowManagerPlacesWindows(), c.ewmh);
        if (c.leaves == Leaves::BeforeTheRequest)
            manager.reset();
        const std::size_t from = settle();

        backend_->setState(id, c.asked, false);
        syncBackend();
        if (c.leaves == Leaves::AfterTheRequest)
            manager.reset();
        const std::optional<BackendEvent> answer = waitFor([&](const BackendEvent& e) {
            if (manager)
                manager->serve();
            return e.surface == id &&
                   (e.type == BackendEvent::Type::StateChanged || e.type == BackendEvent::Type::StateUnanswered);
        }, 3s);
        ASSERT_TRUE(answer) << "nothing was said of the request";
        EXPECT_EQ(answer->type, c.expected) << Describe(events_);
        EXPECT_EQ(answer->state, c.expectedState) << Describe(events_);
        EXPECT_EQ(backend_->iconifiesSurfaces(), c.leaves == Leaves::Never) << "what counts as a manager";
        if (c.expected == BackendEvent::Type::StateUnanswered) {
            drain();
            EXPECT_TRUE(received(BackendEvent::Type::StateChanged, from).empty()) << Describe(events_);
        }
        EXPECT_TRUE(observer_.viewable(w));
        backend_->destroySurface(id);
        syncBackend();
    }
}

// A manager may refuse a size the program asks for; the window then keeps
// the size the server has, and so does what the backend reports.
class X11RefusedGeometryTest : public X11ManagerDetectionTest, public ::testing::WithParamInterface<bool> {};

TEST_P(X11RefusedGeometryTest, ASizeTheManagerRefusesIsNotTaken)
{
    auto manager = std::make_unique<IcccmManager>();
    manager->answersConfigureRequests = GetParam();
    ASSERT_TRUE(pumpUntil([&] { return backend_->hasWindowManager(); })) << "the MANAGER message went unnoticed";
    const SurfaceId id = create(kRect);
    backend_->setState(id, SurfaceState::Normal, true);
    const xcb_window_t w = window(id);
    ASSERT_TRUE(pumpUntil([&] { manager->serve(); return observer_.viewable(w); }));
    const std::optional<RECT> real = observer_.rootGeometry(w);
    ASSERT_TRUE(real);
    const std::size_t from = settle();

    backend_->setGeometry(id, RECT{kRect.left, kRect.top, kRect.right + 200, kRect.bottom + 100});
    ASSERT_TRUE(pumpUntil([&] { manager->serve(); return !manager->configureRequests.empty(); }))
        << "the size was never asked of the manager";
    // A silent manager is found out a moment later, by asking the server.
    const std::optional<BackendEvent> told = waitFor(BackendEvent::Type::Configured);
    ASSERT_TRUE(told) << "the refusal went unnoticed: " << Describe(received(BackendEvent::Type::Configured, from));
    EXPECT_EQ(told->rect, *real);
    EXPECT_EQ(observer_.rootGeometry(w), real);
}

INSTANTIATE_TEST_SUITE_P(Answers, X11RefusedGeometryTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "with_a_notice" : "without_a_word";
                         });

// twm holds the redirect but owns no selection and names no check window.
TEST_F(X11ManagerDetectionTest, TwmIconifiesAndRestores)
{
    const std::string program = ::kelvaro::xtest::FindProgram("twm");
    if (program.empty())
        GTEST_SKIP() << "twm is not installed";
    ::kelvaro::xtest::ChildProcess::Options options;
    options.argv = {program};
    // twm complains of every font charset it lacks.
    options.stderrMode = ::kelvaro::xtest::ChildProcess::Stderr::Discard;
    std::string error;
    std::optional<::kelvaro::xtest::ChildProcess> twm = ::kelvaro::xtest::ChildProcess::Spawn(options, error);
    ASSERT_TRUE(twm) << error;
    ASSERT_TRUE(pumpUntil([&] { return observer_.rootIsRedirected(); }, 10s)) << "twm did not start";
    // A moment after it announces itself, as a manager needs before it
    // handles its first window.
    pumpUntil([] { return false; }, 300ms);

    const SurfaceId id = create(kRect);
    backend_->setState(id, SurfaceState::Normal, true);
    const xcb_window_t w = window(id);
    ASSERT_TRUE(pumpUntil([&] { return observer_.wmState(w) == kNormalState && observer_.viewable(w); }));
    EXPECT_TRUE(backend_->hasWindowManager());
    const std::size_t before = settle();

    backend_->setState(id, SurfaceState::Minimized, false);
    EXPECT_TRUE(pumpUntil([&] { return observer_.wmState(w) == kIconicState; }))
        << "WM_STATE is " << observer_.wmState(w) << ": the window was withdrawn, not iconified";
    backend_->setState(id, SurfaceState::Normal, true);
    EXPECT_TRUE(pumpUntil([&] { return observer_.wmState(w) == kNormalState && observer_.viewable(w); }));
    drain();
    EXPECT_TRUE(received(BackendEvent::Type::StateChanged, before).empty())
        << Describe(received(BackendEvent::Type::StateChanged, before));

    const SurfaceId minimised = create(Offset(kRect, 40, 40));
    backend_->setState(minimised, SurfaceState::Minimized, false);
    EXPECT_TRUE(pumpUntil([&] { return observer_.wmState(window(minimised)) == kIconicState; }))
        << "a window shown minimised never became iconic under twm";
}

// With the focus on PointerRoot (no manager, or a focus-follows-mouse one),
// keys go to the window under the pointer, and the backend says so.
TEST_F(X11ManagerDetectionTest, PointerRootFocusFollowsThePointer)
{
    if (!observer_.hasXTest())
        GTEST_SKIP() << "the server has no XTEST";
    const SurfaceId id = showNew(kRect);
    observer_.movePointer(POINT{kRect.right + 100, kRect.bottom + 100});
    xcb_set_input_focus(observer_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    observer_.sync();
    settle();

    const auto focusIs = [id](bool focused) {
        return [id, focused](const BackendEvent& e) {
            return e.type == BackendEvent::Type::FocusChanged && e.surface == id && e.focused == focused;
        };
    };
    observer_.movePointer(POINT{kRect.left + 50, kRect.top + 50});
    EXPECT_TRUE(waitFor(focusIs(true))) << "the pointer brought the keys, unreported";
    observer_.movePointer(POINT{kRect.right + 100, kRect.bottom + 100});
    EXPECT_TRUE(waitFor(focusIs(false))) << "the pointer took the keys away, unreported";

    // The focus set to PointerRoot while the pointer is inside.
    observer_.movePointer(POINT{kRect.left + 50, kRect.top + 50});
    ASSERT_TRUE(waitFor(focusIs(true)));
    xcb_set_input_focus(observer_.connection(), XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    observer_.sync();
    EXPECT_TRUE(waitFor(focusIs(false))) << "focus None left the window marked focused";
    xcb_set_input_focus(observer_.connection(), XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                        XCB_CURRENT_TIME);
    observer_.sync();
    EXPECT_TRUE(waitFor(focusIs(true))) << "PointerRoot with the pointer inside went unreported";
}

} // namespace
} // namespace platform::x11::testing
