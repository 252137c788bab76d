// Every way a user closes the window ends the program with status 0.
#include "desktop_case.h"
#include "keysyms.h"

namespace kelvaro::e2e {
namespace {

enum class CloseWay { CloseButton, AltF4, WindowManagerClose };

const Named<CloseWay> kCloseWays[] = {
    {CloseWay::CloseButton, "close_button"},
    {CloseWay::AltF4, "alt_f4"},
    {CloseWay::WindowManagerClose, "window_manager_close"},
};

class CloseTest : public DesktopTest<CloseWay> {
protected:
    void SetUp() override
    {
        const ManagerTraits traits = TraitsOf(desktop());
        if (variant() == CloseWay::CloseButton && !traits.pointerInput)
            GTEST_SKIP() << NameOf(desktop()) << " takes no test pointer input";
        if (variant() == CloseWay::AltF4 && !traits.keyboardFocus)
            GTEST_SKIP() << NameOf(desktop()) << " gives no window the keyboard";
        DesktopTest::SetUp();
    }
};

TEST_P(CloseTest, EndsTheProgramWithStatusZero)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    // Keys go to the focused window: a manager focuses a new window, and so
    // does the program itself without one. Give it the focus if neither did.
    if (traits().keyboardFocus) {
        if (!WaitUntil(Deadline(milliseconds(2000)), [&] { return observer().inputFocus() == window; }))
            observer().setInputFocus(window);
        ASSERT_EQ(observer().inputFocus(), window);
    }

    Clock::time_point asked{};
    switch (variant()) {
    case CloseWay::CloseButton: {
        const POINT button = app->rootPoint(app->layout().closeButton);
        observer().movePointer(button);
        asked = Clock::now();
        observer().button(1, true);
        observer().button(1, false);
        break;
    }
    case CloseWay::AltF4:
        asked = Clock::now();
        ASSERT_TRUE(observer().chord({keysym::kAltLeft, keysym::kF4})) << "no Alt or F4 key on the keyboard";
        break;
    case CloseWay::WindowManagerClose:
        asked = Clock::now();
        // An EWMH manager is asked as a taskbar asks it; without one (or
        // with twm, whose own close is a menu entry), the test sends the
        // WM_DELETE_WINDOW the manager would.
        if (withEwmh() && traits().closesOnRequest)
            observer().requestClose(window);
        else
            observer().sendDeleteWindow(window);
        break;
    }
    expectCleanExit(*app, asked, std::string("exit after ") + variantName());
    EXPECT_EQ(app->process().stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest, EveryVariantOn(MatrixManagers(), kCloseWays), DesktopCaseName<CloseWay>);

} // namespace
} // namespace kelvaro::e2e
