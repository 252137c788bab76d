// Another client on the display forging what only the server or the devices
// may say: input sent with SendEvent, and notices of sizes the window does
// not have. The program takes none of it, and still answers a real close.
#include <X11/keysym.h>

#include <tuple>

#include "e2e_fixture.h"

namespace kelvaro::e2e {
namespace {

enum class Forgery {
    AltSpace,         // would open the window menu, which grabs the display's input
    AltF4,            // would close the program
    CloseButtonFlood, // clicks on the close button
    HugeSize,         // a notice of 65535 x 65535
    ZeroSize,         // a notice of 0 x 0, which stopped the blink
};

const char* NameOf(Forgery forgery)
{
    switch (forgery) {
    case Forgery::AltSpace:
        return "alt_space";
    case Forgery::AltF4:
        return "alt_f4";
    case Forgery::CloseButtonFlood:
        return "close_button_flood";
    case Forgery::HugeSize:
        return "huge_size";
    case Forgery::ZeroSize:
        return "zero_size";
    }
    return "?";
}

// Long enough for two ticks: whatever the forgery set off has happened.
constexpr milliseconds kAftermath{1200};

using ForgeryCase = std::tuple<WindowManager, Forgery>;

class ForgedEventTest : public E2eTest, public ::testing::WithParamInterface<ForgeryCase> {
protected:
    void SetUp() override { startDisplay(std::get<0>(GetParam())); }

    void forgeChord(xcb_window_t window, xcb_keysym_t keysym)
    {
        ASSERT_TRUE(observer().forgeKey(window, XK_Alt_L, true, 0));
        ASSERT_TRUE(observer().forgeKey(window, keysym, true, XCB_MOD_MASK_1));
        ASSERT_TRUE(observer().forgeKey(window, keysym, false, XCB_MOD_MASK_1));
        ASSERT_TRUE(observer().forgeKey(window, XK_Alt_L, false, XCB_MOD_MASK_1));
    }
};

TEST_P(ForgedEventTest, ChangesNothing)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    const xcb_window_t window = app->window();
    const std::optional<RECT> before = app->rect();
    ASSERT_TRUE(before);

    const auto closeButton = app->layout().closeButton;
    const POINT onClose{(closeButton.left + closeButton.right) / 2, (closeButton.top + closeButton.bottom) / 2};
    switch (std::get<1>(GetParam())) {
    case Forgery::AltSpace:
        forgeChord(window, XK_space);
        break;
    case Forgery::AltF4:
        forgeChord(window, XK_F4);
        break;
    case Forgery::CloseButtonFlood:
        for (int i = 0; i < 50; ++i) {
            observer().forgeButton(window, onClose, 1, true);
            observer().forgeButton(window, onClose, 1, false);
        }
        break;
    case Forgery::HugeSize:
        observer().forgeConfigure(window, RECT{before->left, before->top, before->left + 65535, before->top + 65535});
        break;
    case Forgery::ZeroSize:
        observer().forgeConfigure(window, RECT{before->left, before->top, before->left, before->top});
        break;
    }
    std::this_thread::sleep_for(kAftermath);

    ASSERT_FALSE(app->process().exitStatus()) << "the program ended; stderr: " << app->process().stderrText();
    EXPECT_FALSE(observer().inputGrabbedElsewhere()) << "something holds the display's pointer or keyboard";
    EXPECT_EQ(app->rect(), before);
    // Images are shared for frames the window really has, which fit the screen.
    const RECT screen = observer().screenRect();
    const std::size_t screenFrame = static_cast<std::size_t>(screen.right - screen.left) * (screen.bottom - screen.top) * 4;
    EXPECT_LE(app->sharedMemoryBytes(), screenFrame);
    const std::vector<KelvaroInstance::Change> changes = app->watchGreeting(Deadline(milliseconds(1600)), 2);
    EXPECT_GE(changes.size(), 3u) << "the greeting stopped blinking";
    for (const KelvaroInstance::Change& change : changes)
        EXPECT_TRUE(change.greeting == Greeting::Shown || change.greeting == Greeting::Blank)
            << "the client area showed " << NameOf(change.greeting);

    // A close the user asks for is still a close.
    observer().sendDeleteWindow(window);
    expectCleanExit(*app, Clock::now(), "exit after WM_DELETE_WINDOW");
}

INSTANTIATE_TEST_SUITE_P(Forgeries, ForgedEventTest,
                         ::testing::Combine(::testing::Values(WindowManager::None, WindowManager::Openbox),
                                            ::testing::Values(Forgery::AltSpace, Forgery::AltF4,
                                                              Forgery::CloseButtonFlood, Forgery::HugeSize,
                                                              Forgery::ZeroSize)),
                         [](const ::testing::TestParamInfo<ForgeryCase>& info) {
                             return std::string(NameOf(std::get<0>(info.param))) + "_" +
                                    NameOf(std::get<1>(info.param));
                         });

} // namespace
} // namespace kelvaro::e2e
