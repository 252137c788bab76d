// Move and Size from the window menu with the keyboard alone, as a user
// without a mouse does them: the window menu, M or S, the arrows, Enter, on
// every desktop of the matrix. The keys are real input (XTEST). On a bare
// server and under twm (which has no EWMH) the program's own mode moves the
// window 8 px a press; most EWMH managers take the keyboard move they are
// offered and move it by their own steps. fluxbox answers it with a pointer
// move only, which the program tells it to stop before running its own.
#include <thread>
#include <tuple>

#include "e2e_fixture.h"
#include "keysyms.h"
#include "platform/api/rect.h"

namespace kelvaro::e2e {
namespace {

constexpr xcb_keysym_t kLeft = 0xff51;
constexpr xcb_keysym_t kRight = 0xff53;
constexpr xcb_keysym_t kDown = 0xff54;
constexpr xcb_keysym_t kSpace = 0x20;
constexpr LONG kStep = 8;

enum class Command { Move, Size };

// Who moves the window when the keys do, under each manager.
enum class Handling {
    Program,        // no manager takes it: the program's own mode, 8 px a press
    Manager,        // the manager takes it, grabs the keyboard and moves by its own steps
    // No manager takes it and this one keeps the window in its tile (i3).
    Kept,
};

Handling HandlingOf(WindowManager manager)
{
    switch (manager) {
    case WindowManager::None:
    case WindowManager::Twm:
    case WindowManager::I3Floating:  // it has no keyboard move of its own to offer
    // It grabs only the pointer for a keyboard move: told to stop, it lets
    // go, and the keys stay with the program.
    case WindowManager::Fluxbox:
        return Handling::Program;
    case WindowManager::I3Tiled:
        return Handling::Kept;
    default:
        return Handling::Manager;
    }
}

const char* NameOf(Command command) { return command == Command::Move ? "move" : "size"; }

using KeyboardCase = std::tuple<WindowManager, Command>;

class KeyboardOnlyMoveSizeTest : public E2eTest, public ::testing::WithParamInterface<KeyboardCase> {
protected:
    void SetUp() override
    {
        const WindowManager manager = std::get<0>(GetParam());
        if (!TraitsOf(manager).keyboardFocus)
            GTEST_SKIP() << NameOf(manager) << " gives no window the keyboard";
        // A Wayland compositor takes the keyboard move in its own input,
        // which the test's keys never reach.
        if (!TraitsOf(manager).takesTestPointer)
            GTEST_SKIP() << NameOf(manager) << " never sees the test's keys, so the move handed to it is not made";
        startDisplay(std::get<0>(GetParam()));
    }

    Handling handling() const { return HandlingOf(manager()); }
    bool managerTakesIt() const { return handling() == Handling::Manager; }

    bool tap(xcb_keysym_t keysym)
    {
        const bool pressed = observer().key(keysym, true) && observer().key(keysym, false);
        // One key at a time, as a person types: a manager reads each in its turn.
        std::this_thread::sleep_for(milliseconds(60));
        return pressed;
    }

    // The program, shown, with the keys going to its window: a manager
    // focuses a new window, the program itself does without one; where
    // neither did, the test gives it the focus.
    KelvaroInstance* launchWithTheKeys()
    {
        KelvaroInstance* app = launchShown();
        if (app == nullptr)
            return nullptr;
        const xcb_window_t window = app->window();
        if (!WaitUntil(Deadline(milliseconds(2000)), [&] { return observer().keysGoTo(window); }))
            observer().setInputFocus(window);
        if (!WaitUntil(Deadline(kPatience), [&] { return observer().keysGoTo(window); })) {
            ADD_FAILURE() << "the keys do not go to the window";
            return nullptr;
        }
        return app;
    }

    // Alt+Space opens the window menu, which holds the keyboard while it is
    // open; then the item's letter. Most managers keep Alt+Space for a menu
    // of their own, so there the program's is opened from its icon.
    void choose(KelvaroInstance& app, Command command)
    {
        if (withWindowManager() && manager() != WindowManager::Twm)
            observer().click(app.rootPoint(app.layout().sysMenu));
        else
            ASSERT_TRUE(observer().chord({keysym::kAltLeft, kSpace})) << "no Alt or space key on the keyboard";
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return menuShown(app); })) << "the window menu did not open";
        ASSERT_TRUE(tap(command == Command::Move ? 'm' : 's'));
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !menuShown(app); })) << "the window menu stayed";
        // The mode begins: the program's own, or the manager's once it has
        // grabbed the keyboard.
        std::this_thread::sleep_for(milliseconds(500));
    }

    // The menu is a popup of the program's own: an override-redirect window
    // of its process, shown. (A grab says nothing: a manager's
    // click-to-focus grabs the pointer for a moment too.)
    bool menuShown(KelvaroInstance& app)
    {
        for (xcb_window_t window : observer().windowsOf(app.pid())) {
            if (window != app.window() && observer().overrideRedirect(window) && observer().viewable(window))
                return true;
        }
        return false;
    }
};

TEST_P(KeyboardOnlyMoveSizeTest, TheWindowEndsWhereTheKeysPutIt)
{
    const Command command = std::get<1>(GetParam());
    KelvaroInstance* app = launchWithTheKeys();
    ASSERT_TRUE(app);
    const RECT start = app->rect().value_or(RECT{});
    choose(*app, command);
    if (HasFatalFailure())
        return;
    // The manager that took it holds the input (kwin the pointer only, and
    // the keys by other means); in the program's own mode the keys come to
    // its window, which holds the pointer itself.
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] {
        return managerTakesIt() ? observer().inputGrabbedElsewhere() : !observer().keyboardGrabbedElsewhere();
    })) << (managerTakesIt() ? "the manager grabbed nothing" : "the keyboard is held elsewhere");
    RECT expected{};
    if (command == Command::Move) {
        // Right five times and down once.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(tap(kRight));
        ASSERT_TRUE(tap(kDown));
        expected = platform::Offset(start, 5 * kStep, kStep);
    } else {
        // The right edge out two steps, then the bottom-right corner one step down.
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(tap(kRight));
        ASSERT_TRUE(tap(kDown));
        ASSERT_TRUE(tap(kDown));
        expected = RECT{start.left, start.top, start.right + 2 * kStep, start.bottom + kStep};
    }
    ASSERT_TRUE(tap(keysym::kReturn));

    // Enter ends it: nobody holds the keyboard or the pointer (the
    // program's own, a manager's, or one that grabbed only the pointer and
    // was told to stop), and the window stays put.
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !observer().inputGrabbedElsewhere(); }))
        << "the keyboard or the pointer is still held after Enter";
    expectSettled(*app, std::string("the keyboard ") + NameOf(command));
    const RECT ended = app->rect().value_or(RECT{});
    if (managerTakesIt()) {
        // The manager's own steps: it went right and down, further right than down.
        if (command == Command::Move) {
            EXPECT_EQ(platform::Width(ended), platform::Width(start));
            EXPECT_GT(ended.left - start.left, ended.top - start.top);
            EXPECT_GT(ended.top, start.top) << ::testing::PrintToString(ended);
        } else {
            EXPECT_NE(ended, start) << "the manager's keyboard size changed nothing";
        }
    } else if (handling() == Handling::Kept) {
        EXPECT_EQ(ended, start);
    } else {
        EXPECT_EQ(ended, expected);
    }
    // The window keeps it: a later arrow is only a key for the program.
    ASSERT_TRUE(tap(kLeft));
    EXPECT_FALSE(WaitUntil(Deadline(milliseconds(400)), [&] { return app->rect() != ended; }))
        << "moved on to " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->drawnForItsSize(); }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    EXPECT_FALSE(app->process().exitStatus());
}

// Escape in the program's own mode puts the window back where it was.
TEST_P(KeyboardOnlyMoveSizeTest, EscapePutsTheWindowBack)
{
    const Command command = std::get<1>(GetParam());
    KelvaroInstance* app = launchWithTheKeys();
    ASSERT_TRUE(app);
    const RECT start = app->rect().value_or(RECT{});
    choose(*app, command);
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(tap(kRight));
    ASSERT_TRUE(tap(kRight));
    ASSERT_TRUE(tap(kDown));
    if (handling() == Handling::Program) {
        EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() != start; })) << "the keys did nothing";
    }
    ASSERT_TRUE(tap(keysym::kEscape));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == start; }))
        << "after Escape the window is at " << ::testing::PrintToString(app->rect().value_or(RECT{}));
    expectSettled(*app, std::string("Escape from the keyboard ") + NameOf(command));
}

std::string CaseName(const ::testing::TestParamInfo<KeyboardCase>& info)
{
    return std::string(NameOf(std::get<0>(info.param))) + "_" + NameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Managers, KeyboardOnlyMoveSizeTest,
                         ::testing::Combine(::testing::ValuesIn(MatrixManagers()),
                                            ::testing::Values(Command::Move, Command::Size)),
                         CaseName);

} // namespace
} // namespace kelvaro::e2e
