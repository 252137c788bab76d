// Another client on the display forging what only the server or the devices
// may say: input sent with SendEvent, and notices of sizes the window does
// not have. The program takes none of it, and still answers a real close.
#include <X11/keysym.h>

#include "desktop_case.h"

namespace kelvaro::e2e {
namespace {

enum class Forgery {
    AltSpace,         // would open the window menu, which grabs the display's input
    AltF4,            // would close the program
    CloseButtonFlood, // clicks on the close button
    HugeSize,         // a notice of 65535 x 65535
    ZeroSize,         // a notice of 0 x 0, which stopped the blink
};

const Named<Forgery> kForgeries[] = {
    {Forgery::AltSpace, "alt_space"},
    {Forgery::AltF4, "alt_f4"},
    {Forgery::CloseButtonFlood, "close_button_flood"},
    {Forgery::HugeSize, "huge_size"},
    {Forgery::ZeroSize, "zero_size"},
};

// Long enough for two ticks: whatever the forgery set off has happened.
constexpr milliseconds kAftermath{1200};

class ForgedEventTest : public DesktopTest<Forgery> {
protected:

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
    switch (variant()) {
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

INSTANTIATE_TEST_SUITE_P(Forgeries, ForgedEventTest, EveryVariantOn(CoreDesktops(), kForgeries),
                         DesktopCaseName<Forgery>);

enum class Destruction { Direct, WithNewParent };

const Named<Destruction> kDestructions[] = {
    {Destruction::Direct, "direct"},
    {Destruction::WithNewParent, "with_new_parent"},
};

// Takes a window from the display, as another client can.
void Destroy(XObserver& observer, xcb_window_t window, Destruction how)
{
    if (how == Destruction::Direct)
        observer.destroyWindow(window);
    else
        observer.destroyWithNewParent(window);
}

class DestroyedWindowTest : public DesktopTest<Destruction> {};

TEST_P(DestroyedWindowTest, TheMainWindowsLossEndsTheProgramWithOneLine)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    const Clock::time_point destroyed = Clock::now();
    Destroy(observer(), app->window(), variant());

    const std::optional<ExitStatus> status = app->process().waitForExit(Deadline(kPatience));
    ASSERT_TRUE(status) << "still running without its window";
    figure("exit after the window was destroyed", MillisecondsBetween(destroyed, *app->process().endedAt()));
    EXPECT_TRUE(status->exited && status->code != 0) << status->describe();
    const std::vector<std::string> lines = app->process().stderrLines();
    ASSERT_EQ(lines.size(), 1u) << app->process().stderrText();
    EXPECT_NE(lines[0].find("the window \"Kelvaro\" was destroyed by another program"), std::string::npos)
        << lines[0];
}

enum class CloseBy { DeleteWindow, CloseButton, AltF4 };

struct LostBox {
    Destruction destruction;
    CloseBy close;
};

const Named<LostBox> kLostBoxes[] = {
    {{Destruction::Direct, CloseBy::DeleteWindow}, "direct_delete_window"},
    {{Destruction::Direct, CloseBy::CloseButton}, "direct_close_button"},
    {{Destruction::Direct, CloseBy::AltF4}, "direct_alt_f4"},
    {{Destruction::WithNewParent, CloseBy::DeleteWindow}, "with_new_parent_delete_window"},
    {{Destruction::WithNewParent, CloseBy::CloseButton}, "with_new_parent_close_button"},
    {{Destruction::WithNewParent, CloseBy::AltF4}, "with_new_parent_alt_f4"},
};

class DestroyedReportTest : public DesktopTest<LostBox> {};

TEST_P(DestroyedReportTest, ALostReportLeavesTheMainWindowWorking)
{
    // The first tick fails and reports it; the ticks after it succeed.
    KelvaroInstance* app = launchShown({{"KELVARO_FAIL_GETDC_MS", std::string("600")}});
    ASSERT_TRUE(app);
    std::vector<xcb_window_t> boxes;
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return (boxes = app->messageBoxes()).size() == 1; }));
    Destroy(observer(), boxes[0], variant().destruction);

    const std::vector<KelvaroInstance::Change> changes = app->watchGreeting(Deadline(milliseconds(1600)), 2);
    EXPECT_GE(changes.size(), 3u) << "the greeting does not blink after the report went";
    ASSERT_FALSE(app->process().exitStatus()) << "ended; stderr: " << app->process().stderrText();
    EXPECT_TRUE(app->messageBoxes().empty());

    const Clock::time_point asked = Clock::now();
    switch (variant().close) {
    case CloseBy::DeleteWindow:
        observer().sendDeleteWindow(app->window());
        break;
    case CloseBy::CloseButton:
        observer().click(app->rootPoint(app->layout().closeButton));
        break;
    case CloseBy::AltF4:
        observer().setInputFocus(app->window());
        ASSERT_TRUE(observer().chord({XK_Alt_L, XK_F4}));
        break;
    }
    expectCleanExit(*app, asked, "exit after a close once the report was destroyed");
}

INSTANTIATE_TEST_SUITE_P(Ways, DestroyedWindowTest, EveryVariantOn(CoreDesktops(), kDestructions),
                         DesktopCaseName<Destruction>);
INSTANTIATE_TEST_SUITE_P(Ways, DestroyedReportTest, EveryVariantOn(CoreDesktops(), kLostBoxes),
                         DesktopCaseName<LostBox>);

} // namespace
} // namespace kelvaro::e2e
