// Images go to the server through shared memory where it pays, and that
// memory follows the window's size: a maximised window restored keeps none.
#include "desktop_case.h"

namespace kelvaro::e2e {
namespace {

class SharedMemoryTest : public DesktopTest<> {
};

TEST_P(SharedMemoryTest, AMaximisedWindowRestoredKeepsNoSegment)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const RECT start = app->rect().value_or(RECT{});
    const RECT full = withWindowManager() ? observer().workArea() : observer().screenRect();

    observer().click(app->rootPoint(app->layout().maxButton));
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == full; }));
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    // A whole-screen frame goes through a segment.
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->sharedMemoryBytes() > 0; }))
        << "the maximised frame shared no memory";

    observer().click(app->rootPoint(app->layout().maxButton));
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == start; }));
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    EXPECT_EQ(app->sharedMemoryBytes(), 0u) << "the maximised frame's segment is still attached";

    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit after WM_DELETE_WINDOW");
}

INSTANTIATE_TEST_SUITE_P(Managers, SharedMemoryTest, ::testing::ValuesIn(CoreDesktops()),
                         ManagerName);

} // namespace
} // namespace kelvaro::e2e
