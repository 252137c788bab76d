// Two copies of the program on one display are independent: both blink,
// and closing one leaves the other running.
#include "desktop_case.h"

namespace kelvaro::e2e {
namespace {

class TwoInstancesTest : public DesktopTest<> {
};

// Both show the greeting and both clear it again within one watch.
bool BothBlink(KelvaroInstance& a, KelvaroInstance& b, const Deadline& deadline)
{
    bool seen[2][2] = {};
    return WaitUntil(deadline, [&] {
        KelvaroInstance* apps[] = {&a, &b};
        for (int i = 0; i < 2; ++i) {
            const Greeting now = apps[i]->greeting();
            seen[i][0] |= now == Greeting::Shown;
            seen[i][1] |= now == Greeting::Blank;
        }
        return seen[0][0] && seen[0][1] && seen[1][0] && seen[1][1];
    }, milliseconds{2});
}

TEST_P(TwoInstancesTest, BothBlinkAndClosingOneLeavesTheOther)
{
    KelvaroInstance* first = launchShown();
    ASSERT_TRUE(first);
    KelvaroInstance* second = launchShown();
    ASSERT_TRUE(second);
    ASSERT_NE(first->window(), second->window());
    // Both start at (25, 25); the second is moved aside so both can be seen.
    const RECT aside{200, 25, 275, 100};
    observer().moveWindow(second->window(), aside.left, aside.top);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return second->rect() == aside; }))
        << "the second window is at " << ::testing::PrintToString(second->rect().value_or(RECT{}));
    EXPECT_EQ(first->rect(), (RECT{25, 25, 100, 100}));

    // Within a second and a half, each has drawn and cleared its greeting.
    EXPECT_TRUE(BothBlink(*first, *second, Deadline(milliseconds(1500) + kPatience)));

    observer().sendDeleteWindow(first->window());
    expectCleanExit(*first, Clock::now(), "exit of the first of two");
    EXPECT_FALSE(second->process().exitStatus()) << "closing one ended the other";
    EXPECT_TRUE(observer().viewable(second->window()));
    // The survivor keeps blinking.
    EXPECT_TRUE(second->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    EXPECT_TRUE(second->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
    EXPECT_TRUE(second->waitForGreeting(Greeting::Shown, Deadline(kPatience)));

    observer().sendDeleteWindow(second->window());
    expectCleanExit(*second, Clock::now(), "exit of the second of two");
}

INSTANTIATE_TEST_SUITE_P(Managers, TwoInstancesTest,
                         ::testing::ValuesIn(CoreDesktops()), ManagerName);

} // namespace
} // namespace kelvaro::e2e
