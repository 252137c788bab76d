// Every way a user closes the window ends the program with status 0.
#include <tuple>

#include "e2e_fixture.h"
#include "keysyms.h"

namespace kelvaro::e2e {
namespace {

enum class CloseWay { CloseButton, AltF4, WindowManagerClose };

const char* NameOf(CloseWay way)
{
    switch (way) {
    case CloseWay::CloseButton:
        return "close_button";
    case CloseWay::AltF4:
        return "alt_f4";
    case CloseWay::WindowManagerClose:
        return "window_manager_close";
    }
    return "?";
}

using CloseCase = std::tuple<WindowManager, CloseWay>;

class CloseTest : public E2eTest, public ::testing::WithParamInterface<CloseCase> {
protected:
    void SetUp() override
    {
        const ManagerTraits traits = TraitsOf(std::get<0>(GetParam()));
        if (std::get<1>(GetParam()) == CloseWay::CloseButton && !traits.pointerInput)
            GTEST_SKIP() << NameOf(std::get<0>(GetParam())) << " takes no test pointer input";
        if (std::get<1>(GetParam()) == CloseWay::AltF4 && !traits.keyboardFocus)
            GTEST_SKIP() << NameOf(std::get<0>(GetParam())) << " gives no window the keyboard";
        startDisplay(std::get<0>(GetParam()));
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
    switch (std::get<1>(GetParam())) {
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
    expectCleanExit(*app, asked, std::string("exit after ") + NameOf(std::get<1>(GetParam())));
    EXPECT_EQ(app->process().stderrText(), "");
}

std::string CaseName(const ::testing::TestParamInfo<CloseCase>& info)
{
    return std::string(NameOf(std::get<0>(info.param))) + "_" + NameOf(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Ways, CloseTest,
                         ::testing::Combine(::testing::ValuesIn(MatrixManagers()),
                                            ::testing::Values(CloseWay::CloseButton, CloseWay::AltF4,
                                                              CloseWay::WindowManagerClose)),
                         CaseName);

} // namespace
} // namespace kelvaro::e2e
