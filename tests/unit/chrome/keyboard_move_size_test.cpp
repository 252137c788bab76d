// Move and Size from the window menu, as a keyboard user does them on a
// headless desktop: Alt+Space, M or S, the arrows, then Enter or Escape; the
// pointer taking over; a window manager that takes the keyboard move or
// leaves it; and a scaled desktop, where a step is a logical step.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "chrome_probe.h"
#include "headless_session.h"
#include "test_window.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "platform/chrome/keyboard_move_size.h"
#include "platform/core/window.h"
#include "platform/core/window_geometry.h"

using namespace testing_support;
using platform::BackendEvent;
using platform::kKeyboardMoveStep;

namespace {

constexpr RECT kStart{25, 25, 100, 100};
constexpr LONG kStep = kKeyboardMoveStep;

// What the window's procedure heard of the move or size.
struct Log {
    std::vector<UINT> commands;
    int enterSizeMove = 0;
    int exitSizeMove = 0;
    int keysReachingTheWindow = 0;
};
Log* g_log = nullptr;

LRESULT LoggingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (g_log != nullptr) {
        if (message == WM_SYSCOMMAND)
            g_log->commands.push_back(static_cast<UINT>(wParam & 0xFFF0));
        if (message == WM_ENTERSIZEMOVE)
            ++g_log->enterSizeMove;
        if (message == WM_EXITSIZEMOVE)
            ++g_log->exitSizeMove;
        if (message == WM_KEYDOWN)
            ++g_log->keysReachingTheWindow;
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The test's window at (25, 25), 75 x 75, shown and active, and a script
// of keys for it, 50 ms apart.
class KeyboardMoveSizeTest : public ::testing::Test {
protected:
    explicit KeyboardMoveSizeTest(int scale = 1) : session(ms(600'000), scale)
    {
        g_log = &log;
        hwnd = CreateTestWindow({"KeyboardMoveSizeTest", &LoggingProc, kStart});
        ShowWindow(hwnd, SW_SHOWNORMAL);
    }
    ~KeyboardMoveSizeTest() override { g_log = nullptr; }

    platform::HeadlessBackend& backend() { return session.backend(); }

    // Alt+Space, then the menu's mnemonic: 'M' for Move, 'S' for Size.
    void choose(char mnemonic)
    {
        backend().key(next(), kMainSurface, VK_SPACE, platform::kAlt);
        backend().key(next(), kMainSurface, static_cast<UINT>(mnemonic));
    }
    void keys(std::initializer_list<UINT> virtualKeys)
    {
        for (UINT key : virtualKeys)
            backend().key(next(), kMainSurface, key);
    }
    // The pointer moves to `screen` (logical), as the display reports it.
    void pointerTo(POINT screen)
    {
        backend().at(next(), [this, screen] {
            BackendEvent move;
            move.type = BackendEvent::Type::PointerMoved;
            move.surface = kMainSurface;
            const RECT r = rect();
            move.position = POINT{screen.x - r.left, screen.y - r.top};
            backend().post(backend().now(), move);
        });
    }
    void click(POINT screen)
    {
        backend().at(next(), [this, screen] {
            const RECT r = rect();
            backend().click(backend().now(), kMainSurface, POINT{screen.x - r.left, screen.y - r.top});
        });
    }
    // Another client grabbed the keyboard while its keys came to the window.
    void keyboardTaken()
    {
        backend().post(next(), BackendEvent::keyboardTaken(kMainSurface));
    }
    Instant next() { return when_ += ms(50); }

    void run() { session.runUntil(next() + ms(200)); }

    RECT rect() const
    {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }

    HeadlessSession session;
    Log log;
    HWND hwnd = nullptr;

private:
    Instant when_{};
};

const SIZE kMinimum = platform::MinimumTrackSize(WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE);

struct KeyCase {
    std::string name;
    char mnemonic;
    std::vector<UINT> keys;
    RECT expected;
};

const KeyCase kKeyCases[] = {
    {"MoveByArrowsThenEnter", 'M', {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_DOWN, VK_RETURN},
     platform::Offset(kStart, 5 * kStep, kStep)},
    {"MoveEveryWay", 'M', {VK_LEFT, VK_UP, VK_UP, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN},
     platform::Offset(kStart, 2 * kStep, -2 * kStep)},
    {"MoveThenEscapePutsItBack", 'M', {VK_RIGHT, VK_DOWN, VK_DOWN, VK_ESCAPE}, kStart},
    {"OtherKeysDoNothing", 'M', {'A', VK_SPACE, VK_TAB, VK_RIGHT, VK_RETURN}, platform::Offset(kStart, kStep, 0)},
    // The first arrow only picks the edge; the next ones move it.
    {"SizeRightEdge", 'S', {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RETURN}, RECT{25, 25, 100 + 2 * kStep, 100}},
    {"SizeLeftEdgeOutAndBackIn", 'S', {VK_LEFT, VK_LEFT, VK_LEFT, VK_RIGHT, VK_RETURN}, RECT{25 - kStep, 25, 100, 100}},
    {"SizeTopEdge", 'S', {VK_UP, VK_UP, VK_RETURN}, RECT{25, 25 - kStep, 100, 100}},
    {"SizeBottomEdgeIn", 'S', {VK_DOWN, VK_UP, VK_RETURN}, RECT{25, 25, 100, 100 - kStep}},
    // An arrow across the picked edge makes a corner of it.
    {"SizeBottomRightCorner", 'S', {VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN},
     RECT{25, 25, 100 + kStep, 100 + 2 * kStep}},
    {"SizeTopLeftCorner", 'S', {VK_UP, VK_LEFT, VK_LEFT, VK_UP, VK_RETURN}, RECT{25 - kStep, 25 - kStep, 100, 100}},
    {"SizeThenEscapePutsItBack", 'S', {VK_RIGHT, VK_DOWN, VK_RIGHT, VK_DOWN, VK_ESCAPE}, kStart},
    // Far past the minimum, and one step back out grows it at once.
    {"SizeStopsAtTheMinimum", 'S',
     {VK_LEFT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT,
      VK_RIGHT, VK_RIGHT, VK_RETURN},
     RECT{100 - kMinimum.cx, 25, 100, 100}},
    {"SizeBackOutFromTheMinimum", 'S', {VK_UP, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN,
                                        VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_UP, VK_RETURN},
     RECT{25, 100 - kMinimum.cy - kStep, 100, 100}},
};

class KeyboardMoveSizeKeys : public KeyboardMoveSizeTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyboardMoveSizeKeys, EndWhereTheKeysPutIt)
{
    const KeyCase& c = GetParam();
    choose(c.mnemonic);
    for (UINT key : c.keys)
        keys({key});
    run();

    EXPECT_EQ(rect(), c.expected);
    EXPECT_EQ(backend().surface(kMainSurface)->outer, c.expected);
    // The road of a mouse move: the command, then one enter and one exit.
    EXPECT_EQ(log.commands, (std::vector<UINT>{SC_KEYMENU, c.mnemonic == 'M' ? SC_MOVE : SC_SIZE}));
    EXPECT_EQ(log.enterSizeMove, 1);
    EXPECT_EQ(log.exitSizeMove, 1);
    // The mode takes its keys; the window hears none of them.
    EXPECT_EQ(log.keysReachingTheWindow, 0);
    // Drawn for its size: its pixels are as large as it is.
    const platform::HeadlessBackend::Surface* surface = backend().surface(kMainSurface);
    EXPECT_EQ(surface->screen.width(), platform::Width(c.expected));
    EXPECT_EQ(surface->screen.height(), platform::Height(c.expected));
}

INSTANTIATE_TEST_SUITE_P(KeyboardMoveSize, KeyboardMoveSizeKeys, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

// Chosen with the pointer, from a menu the icon opened, Move is the keyboard
// move all the same, as on Windows.
TEST_F(KeyboardMoveSizeTest, MoveChosenWithThePointerIsTheKeyboardMoveToo)
{
    const platform::Window* window = session.desktop().find(hwnd);
    const RECT icon = window->layout().sysMenu;
    backend().click(next(), kMainSurface, POINT{(icon.left + icon.right) / 2, (icon.top + icon.bottom) / 2});
    backend().at(next(), [this] {
        HWND menu = seams::OpenSystemMenu();
        ASSERT_NE(menu, nullptr);
        const RECT item = seams::SystemMenuItemRect(SC_MOVE);
        backend().click(backend().now(), session.desktop().find(menu)->surface(),
                        POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    });
    keys({VK_DOWN, VK_DOWN, VK_RETURN});
    run();
    EXPECT_EQ(log.commands, (std::vector<UINT>{SC_MOUSEMENU, SC_MOVE}));
    EXPECT_EQ(rect(), platform::Offset(kStart, 0, 2 * kStep));
}

// The pointer is put where the keys act: the middle of the caption for a
// move, the middle of the window for a size, then the edge or corner picked.
TEST_F(KeyboardMoveSizeTest, ThePointerIsPutWhereTheKeysAct)
{
    choose('S');
    keys({VK_RIGHT, VK_DOWN, VK_RIGHT, VK_RETURN});
    choose('M');
    keys({VK_LEFT, VK_RETURN});
    run();

    const std::vector<POINT> expected{
        {62, 62},    // the middle of (25, 25)-(100, 100)
        {99, 62},    // the right edge
        {99, 99},    // the bottom-right corner
        {107, 99},   // the corner, a step out
        {66, 38},    // the middle of the caption of (25, 25)-(108, 100)
        {58, 38},    // a step to the left
    };
    EXPECT_EQ(backend().pointerWarps(), expected);
}

// The pointer shows what the keys act on: the four-way arrow, then the
// resize arrows of the edge or corner picked.
TEST_F(KeyboardMoveSizeTest, ThePointerShowsWhatTheKeysMove)
{
    using platform::CursorShape;
    std::vector<CursorShape> shapes;
    auto look = [&] {
        backend().at(next(), [&] { shapes.push_back(backend().surface(kMainSurface)->cursor); });
    };
    choose('S');
    look();
    keys({VK_UP});
    look();
    keys({VK_LEFT});
    look();
    keys({VK_RETURN});
    choose('S');
    keys({VK_RIGHT, VK_UP});
    look();
    keys({VK_ESCAPE});
    choose('M');
    look();
    keys({VK_RETURN});
    run();
    EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::SizeAll, CursorShape::SizeNS, CursorShape::SizeNWSE,
                                                CursorShape::SizeNESW, CursorShape::SizeAll}));
}

TEST_F(KeyboardMoveSizeTest, ThePointerTakesOverTheMoveAndAClickKeepsIt)
{
    choose('M');
    keys({VK_RIGHT});
    // From where the pointer was put after the step, 30 right and 20 down.
    const POINT anchor{62 + kStep, 38};
    pointerTo(POINT{anchor.x + 30, anchor.y + 20});
    click(POINT{anchor.x + 30, anchor.y + 20});
    // The click ended it: the arrow after it is the window's own.
    keys({VK_RIGHT});
    run();

    EXPECT_EQ(rect(), platform::Offset(kStart, kStep + 30, 20));
    EXPECT_EQ(log.exitSizeMove, 1);
    EXPECT_EQ(log.keysReachingTheWindow, 1);
}

// Where the mode is the program's own it holds the pointer, so the pointer
// takes over from anywhere and a click anywhere keeps; where a manager was
// offered the move, the program must not hold it against the manager's grab.
TEST_F(KeyboardMoveSizeTest, TheModeHoldsThePointerOnlyWhereItIsItsOwn)
{
    using Capture = platform::HeadlessBackend::PointerCapture;
    choose('M');
    // Far outside the window, as only a held pointer is heard.
    const POINT anchor{62, 38};
    pointerTo(POINT{anchor.x + 300, anchor.y + 200});
    click(POINT{anchor.x + 300, anchor.y + 200});
    backend().at(next(), [this] {
        EXPECT_EQ(backend().pointerCaptures(), (std::vector<Capture>{{kMainSurface, true}, {kMainSurface, false}}));
        EXPECT_EQ(rect(), platform::Offset(kStart, 300, 200));
        backend().setWindowManager(true);
    });
    choose('S');
    keys({VK_RIGHT, VK_RETURN});
    run();

    EXPECT_EQ(backend().keyboardMoveResizeRequests().size(), 1u);
    EXPECT_EQ(backend().pointerCaptures().size(), 2u) << "the pointer was held where a manager was offered the size";
    EXPECT_EQ(log.exitSizeMove, 2);
}

// The display reports a warp as a motion, which may come after keys
// pressed since: that report is not the user's hand and moves nothing back.
TEST_F(KeyboardMoveSizeTest, TheReportOfAnEarlierWarpMovesNothing)
{
    choose('M');
    keys({VK_RIGHT, VK_RIGHT});
    pointerTo(POINT{62 + kStep, 38});  // where the first step put it
    keys({VK_RETURN});
    pointerTo(POINT{62 + 2 * kStep, 38});  // the second, after the mode ended
    run();
    EXPECT_EQ(rect(), platform::Offset(kStart, 2 * kStep, 0));
}

TEST_F(KeyboardMoveSizeTest, ThePointerPicksTheEdgeItComesToAndSizesIt)
{
    choose('S');
    // In the middle nothing is picked; on the right border the right edge is.
    pointerTo(POINT{70, 70});
    pointerTo(POINT{98, 62});
    pointerTo(POINT{98 + 25, 62 + 40});
    click(POINT{98 + 25, 62 + 40});
    run();
    EXPECT_EQ(rect(), (RECT{25, 25, 125, 100}));
}

// A manager that takes the keyboard move grabs the keyboard: from then on
// the window goes where the manager puts it, and later keys are not the mode's.
TEST_F(KeyboardMoveSizeTest, AManagerThatTakesTheKeyboardMoveHasIt)
{
    backend().setWindowManager(true);
    choose('M');
    keyboardTaken();
    backend().configure(next(), kMainSurface, platform::Offset(kStart, 10, 10));
    keys({VK_RIGHT, VK_ESCAPE});
    run();

    EXPECT_EQ(backend().keyboardMoveResizeRequests(), std::vector<platform::MoveSizeEdge>{platform::MoveSizeEdge::Move});
    EXPECT_EQ(backend().moveResizeRequests(), 0u);
    EXPECT_EQ(rect(), platform::Offset(kStart, 10, 10));
    EXPECT_EQ(log.enterSizeMove, 1);
    EXPECT_EQ(log.exitSizeMove, 1);
    EXPECT_EQ(log.keysReachingTheWindow, 2);
}

// A manager that grabs the keyboard and then changes nothing is told to let
// go after a while; the keys are the mode's again, and the pointer is put
// back where they act. (One that grabs only the pointer never takes the
// keys from the mode: the backend tells it to stop.)
TEST_F(KeyboardMoveSizeTest, AManagerThatTakesTheKeysButDoesNothingIsToldToLetGo)
{
    backend().setWindowManager(true);
    choose('M');
    keyboardTaken();
    Instant tookAt = next();
    std::size_t cancelsSoon = 0;
    backend().at(tookAt + ms(900), [&] { cancelsSoon = backend().moveResizeCancels(); });
    backend().key(tookAt + ms(1100), kMainSurface, VK_DOWN);
    backend().key(tookAt + ms(1150), kMainSurface, VK_RETURN);
    session.runUntil(tookAt + ms(1300));

    EXPECT_EQ(cancelsSoon, 0u);
    EXPECT_EQ(backend().moveResizeCancels(), 1u);
    EXPECT_EQ(rect(), platform::Offset(kStart, 0, kStep));
    EXPECT_EQ(log.keysReachingTheWindow, 0);
    EXPECT_EQ(log.exitSizeMove, 1);
    // The start, the take-back, then the step.
    EXPECT_EQ(backend().pointerWarps().size(), 3u);
}

// A manager that says it takes moves but leaves the keys alone: the mode
// has them, as with no manager.
TEST_F(KeyboardMoveSizeTest, AManagerThatLeavesTheKeysLeavesThemToTheMode)
{
    backend().setWindowManager(true);
    choose('S');
    keys({VK_DOWN, VK_DOWN, VK_RETURN});
    run();
    EXPECT_EQ(backend().keyboardMoveResizeRequests(),
              std::vector<platform::MoveSizeEdge>{platform::MoveSizeEdge::BottomRight});
    EXPECT_EQ(rect(), (RECT{25, 25, 100, 100 + kStep}));
}

// With no manager asked, a grab is another client's passing one (a hotkey
// tool, a test's probe): the keys come back to the mode, which goes on.
TEST_F(KeyboardMoveSizeTest, AGrabByAnotherClientDoesNotEndTheModeWhereNoManagerWasAsked)
{
    choose('M');
    keys({VK_RIGHT});
    keyboardTaken();
    keys({VK_RIGHT, VK_RETURN});
    run();
    EXPECT_EQ(rect(), platform::Offset(kStart, 2 * kStep, 0));
    EXPECT_EQ(log.keysReachingTheWindow, 0);
}

TEST_F(KeyboardMoveSizeTest, AMaximisedWindowIsNeitherMovedNorSized)
{
    ShowWindow(hwnd, SW_SHOWMAXIMIZED);
    const RECT maximised = rect();
    for (WPARAM command : {WPARAM{SC_MOVE}, WPARAM{SC_SIZE}}) {
        backend().at(next(), [this, command] { PostMessageA(hwnd, WM_SYSCOMMAND, command, 0); });
        keys({VK_LEFT, VK_LEFT, VK_RETURN});
    }
    run();
    EXPECT_EQ(rect(), maximised);
    EXPECT_EQ(log.enterSizeMove, 0);
}

class ScaledKeyboardMoveSizeTest : public KeyboardMoveSizeTest {
protected:
    ScaledKeyboardMoveSizeTest() : KeyboardMoveSizeTest(2) {}
};

// On a desktop scaled by 2 a step is 8 logical pixels, 16 on the screen,
// and the pointer is put in the middle of the logical pixel's 2 x 2 block.
TEST_F(ScaledKeyboardMoveSizeTest, AStepIsALogicalStep)
{
    choose('M');
    keys({VK_RIGHT, VK_DOWN, VK_RETURN});
    run();
    EXPECT_EQ(rect(), platform::Offset(kStart, kStep, kStep));
    EXPECT_EQ(backend().surface(kMainSurface)->outer, (RECT{2 * (25 + kStep), 2 * (25 + kStep), 2 * (100 + kStep),
                                                            2 * (100 + kStep)}));
    ASSERT_FALSE(backend().pointerWarps().empty());
    EXPECT_EQ(backend().pointerWarps().back(), (POINT{2 * (62 + kStep) + 1, 2 * (38 + kStep) + 1}));
}

} // namespace
