// The rules by which a managed surface turns what the server and the
// manager say into what the core is told: pure functions of its record.
#include "platform/backends/x11/x11_surface_state.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/api/rect.h"

namespace platform::x11 {
namespace {

// A window shown normal at (25, 25), 75 x 75, as the core believes it.
SurfaceTracking Shown()
{
    SurfaceTracking tracking;
    tracking.id = 7;
    tracking.state = SurfaceState::Normal;
    tracking.rect = RECT{25, 25, 100, 100};
    tracking.serverSize = SIZE{75, 75};
    tracking.mapped = true;
    return tracking;
}

TEST(X11SurfaceState, ExposeSeriesBecomeOneArea)
{
    SurfaceTracking tracking = Shown();
    EXPECT_FALSE(GatherExposed(tracking, notice::Exposed{RECT{0, 0, 10, 10}, false}));
    EXPECT_FALSE(GatherExposed(tracking, notice::Exposed{RECT{30, 5, 40, 15}, false}));
    EXPECT_EQ(GatherExposed(tracking, notice::Exposed{RECT{5, 40, 10, 45}, true}), (RECT{0, 0, 40, 45}));
    // The next series starts afresh, and one of nothing says nothing.
    EXPECT_EQ(GatherExposed(tracking, notice::Exposed{RECT{50, 50, 54, 54}, true}), (RECT{50, 50, 54, 54}));
    EXPECT_FALSE(GatherExposed(tracking, notice::Exposed{RECT{3, 3, 3, 9}, true}));
}

TEST(X11SurfaceState, ConfigureNoticesPlaceTheOuterRectOnTheRoot)
{
    struct Case {
        const char* name;
        bool reparented;
        bool synthetic;
        bool asksTheServer;
        RECT expected;
    };
    // The notice says (3, 4), 80 x 50; the server puts the framed window at
    // (40, 60). A synthetic notice may come from any client: only its
    // position counts, and the size stays the server's 75 x 75.
    const Case cases[] = {
        {"a root child's real notice is in root coordinates", false, false, false, RECT{3, 4, 83, 54}},
        {"a manager's synthetic notice moves it in root coordinates", true, true, false, RECT{3, 4, 78, 79}},
        {"a synthetic notice to a root child moves it", false, true, false, RECT{3, 4, 78, 79}},
        {"a framed window's real notice is relative to the frame", true, false, true, RECT{40, 60, 120, 110}},
    };
    for (const Case& c : cases) {
        SurfaceTracking tracking = Shown();
        tracking.reparented = c.reparented;
        const notice::Configured configure{POINT{3, 4}, SIZE{80, 50}, c.synthetic};
        EXPECT_EQ(NeedsRootPosition(tracking, configure), c.asksTheServer) << c.name;
        const RECT rect = ConfiguredRect(tracking, configure, POINT{40, 60});
        EXPECT_EQ(rect, c.expected) << c.name;
        EXPECT_EQ(TakeGeometryAnswer(tracking, rect), c.expected) << c.name;
        EXPECT_FALSE(TakeGeometryAnswer(tracking, rect)) << c.name << ": the same rectangle again is no news";
    }
}

TEST(X11SurfaceState, ASizeTheManagerRefusedIsNotTaken)
{
    SurfaceTracking tracking = Shown();
    // Sizes another client claims, where the window is: nothing changes.
    for (const SIZE claimed : {SIZE{65535, 65535}, SIZE{0, 0}}) {
        const RECT rect = ConfiguredRect(tracking, notice::Configured{POINT{25, 25}, claimed, true}, POINT{});
        EXPECT_FALSE(TakeGeometryAnswer(tracking, rect));
    }
    // The core asked for 200 x 200, the manager refused and says so: the
    // size is the server's, not the one asked for.
    tracking.rect = RECT{25, 25, 225, 225};
    tracking.geometryAnswerDue = std::chrono::seconds(5);
    const RECT refused = ConfiguredRect(tracking, notice::Configured{POINT{25, 25}, SIZE{75, 75}, true}, POINT{});
    EXPECT_EQ(TakeGeometryAnswer(tracking, refused), (RECT{25, 25, 100, 100}));
    EXPECT_FALSE(tracking.geometryAnswerDue) << "a refusal is an answer";
    // A real notice is the server's word on the size, and later synthetic
    // ones keep it.
    ConfiguredRect(tracking, notice::Configured{POINT{25, 25}, SIZE{90, 80}, false}, POINT{});
    EXPECT_EQ(ConfiguredRect(tracking, notice::Configured{POINT{30, 35}, SIZE{7, 7}, true}, POINT{}),
              (RECT{30, 35, 120, 115}));
}

TEST(X11SurfaceState, StepsOfARequestedChangeAreNotReported)
{
    struct Case {
        const char* name;
        PendingState pending;
        WindowFacts facts;
        std::optional<SurfaceState> reported;
        bool stillPending;
    };
    const Instant now = std::chrono::milliseconds(1000);
    const Instant later = std::chrono::milliseconds(2000);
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
        SurfaceTracking tracking = Shown();
        tracking.state = c.pending.target;
        tracking.pendingState = c.pending;
        EXPECT_EQ(TakeStateAnswer(tracking, c.facts, Manager::Ewmh, now), c.reported) << c.name;
        EXPECT_EQ(tracking.pendingState.has_value(), c.stillPending) << c.name;
    }

    // Without a pending change the manager's word is taken once.
    SurfaceTracking tracking = Shown();
    EXPECT_EQ(TakeStateAnswer(tracking, iconic, Manager::Ewmh, now), SurfaceState::Minimized);
    EXPECT_FALSE(TakeStateAnswer(tracking, iconic, Manager::Ewmh, now)) << "reading the same facts again is no news";
    EXPECT_EQ(TakeStateAnswer(tracking, maximized, Manager::Ewmh, now), SurfaceState::Maximized);
}

TEST(X11SurfaceState, NoticesOlderThanTheCoresRequestAreIgnored)
{
    std::optional<std::uint32_t> request = 500;
    EXPECT_TRUE(PredatesRequest(request, 499)) << "generated before the server handled the request";
    EXPECT_TRUE(request);
    EXPECT_FALSE(PredatesRequest(request, 500));
    EXPECT_FALSE(request) << "one later event ends the wait";
    EXPECT_FALSE(PredatesRequest(request, 1)) << "and then nothing is old";

    request = 0x10;
    EXPECT_TRUE(PredatesRequest(request, 0xFFFFFF00u)) << "before the request, across the wrap of the counter";
    EXPECT_FALSE(PredatesRequest(request, 0x10));
}

TEST(X11SurfaceState, DerivedStates)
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

// The keyboard focus as the server reports it, step by step: each step and
// whether keys reach the window after it.
TEST(X11SurfaceState, KeysFollowTheServersKeyboardFocus)
{
    struct Step {
        bool crossing;  // else a focus notice
        bool in;
        std::uint8_t detail;
        std::uint8_t mode = XCB_NOTIFY_MODE_NORMAL;
        bool focusFlag = false;  // crossings only
        bool hasKeys = false;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    constexpr bool kFocus = false;
    constexpr bool kCrossing = true;
    constexpr auto kNormal = XCB_NOTIFY_MODE_NORMAL;
    const Case cases[] = {
        {"a manager focuses and unfocuses the window",
         {{kFocus, true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, false, true},
          {kFocus, true, XCB_NOTIFY_DETAIL_ANCESTOR, XCB_NOTIFY_MODE_WHILE_GRABBED, false, true},
          {kFocus, false, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, false, false}}},
        {"keyboard grabs move the focus only for their length",
         {{kFocus, true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, false, true},
          {kFocus, false, XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_GRAB, false, true},
          {kFocus, true, XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_UNGRAB, false, true}}},
        {"the focus becomes PointerRoot with the pointer inside, then moves on",
         {{kFocus, true, XCB_NOTIFY_DETAIL_POINTER, kNormal, false, true},
          {kFocus, false, XCB_NOTIFY_DETAIL_POINTER, kNormal, false, false}}},
        {"under PointerRoot the pointer brings the keys in and takes them out",
         {{kCrossing, true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, true, true},
          {kCrossing, false, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, true, false},
          {kCrossing, true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, false, false}}},
        {"focus set on the window while the pointer is in it, then back to the root",
         {{kCrossing, true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, true, true},
          {kFocus, true, XCB_NOTIFY_DETAIL_ANCESTOR, kNormal, false, true},
          {kFocus, false, XCB_NOTIFY_DETAIL_ANCESTOR, kNormal, false, true},
          {kCrossing, false, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, true, false}}},
        {"a directly focused window ignores the pointer",
         {{kFocus, true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, false, true},
          {kCrossing, false, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, true, true},
          {kCrossing, true, XCB_NOTIFY_DETAIL_NONLINEAR, kNormal, true, true}}},
        {"details that describe other windows",
         {{kFocus, true, XCB_NOTIFY_DETAIL_POINTER_ROOT, kNormal, false, false},
          {kFocus, true, XCB_NOTIFY_DETAIL_NONE, kNormal, false, false},
          {kFocus, true, XCB_NOTIFY_DETAIL_INFERIOR, kNormal, false, false},
          {kCrossing, true, XCB_NOTIFY_DETAIL_INFERIOR, kNormal, true, false}}},
    };
    for (const Case& c : cases) {
        KeyboardFocus keyboard;
        int index = 0;
        for (const Step& step : c.steps) {
            ++index;
            if (step.crossing)
                keyboard.onCrossing(step.in, step.detail, step.mode, step.focusFlag);
            else
                keyboard.onFocus(step.in, step.detail, step.mode);
            EXPECT_EQ(keyboard.has(), step.hasKeys) << c.name << ", step " << index;
        }
    }
}

// A grab elsewhere that takes the keys while they come to the window (a
// manager's keyboard move) is told apart; a grab while the keys go
// elsewhere, or the grab's end, is not.
TEST(X11SurfaceState, AGrabThatTakesTheWindowsKeysIsTold)
{
    KeyboardFocus keyboard;
    EXPECT_FALSE(keyboard.takenByGrab(false, XCB_NOTIFY_MODE_GRAB));
    keyboard.onFocus(true, XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_NORMAL);
    EXPECT_TRUE(keyboard.takenByGrab(false, XCB_NOTIFY_MODE_GRAB));
    EXPECT_FALSE(keyboard.takenByGrab(true, XCB_NOTIFY_MODE_UNGRAB));
    EXPECT_FALSE(keyboard.takenByGrab(false, XCB_NOTIFY_MODE_NORMAL));
    EXPECT_FALSE(keyboard.takenByGrab(false, XCB_NOTIFY_MODE_WHILE_GRABBED));
    keyboard.onFocus(false, XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_GRAB);
    EXPECT_TRUE(keyboard.has()) << "a grab moves the focus only for its length";
}

} // namespace
} // namespace platform::x11
