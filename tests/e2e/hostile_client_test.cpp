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

enum class Destruction { Direct, WithNewParent };

using DestructionCase = std::tuple<WindowManager, Destruction>;

std::string DestructionCaseName(const ::testing::TestParamInfo<DestructionCase>& info)
{
    return std::string(NameOf(std::get<0>(info.param))) +
           (std::get<1>(info.param) == Destruction::Direct ? "_direct" : "_with_new_parent");
}

class DestroyedWindowTest : public E2eTest, public ::testing::WithParamInterface<DestructionCase> {
protected:
    void SetUp() override { startDisplay(std::get<0>(GetParam())); }

    void destroy(xcb_window_t window)
    {
        if (std::get<1>(GetParam()) == Destruction::Direct)
            observer().destroyWindow(window);
        else
            observer().destroyWithNewParent(window);
    }
};

TEST_P(DestroyedWindowTest, TheMainWindowsLossEndsTheProgramWithOneLine)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    const Clock::time_point destroyed = Clock::now();
    destroy(app->window());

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

using LostBoxCase = std::tuple<DestructionCase, CloseBy>;

class DestroyedReportTest : public E2eTest, public ::testing::WithParamInterface<LostBoxCase> {
protected:
    void SetUp() override { startDisplay(std::get<0>(std::get<0>(GetParam()))); }
};

TEST_P(DestroyedReportTest, ALostReportLeavesTheMainWindowWorking)
{
    // The first tick fails and reports it; the ticks after it succeed.
    KelvaroInstance* app = launchShown({{"KELVARO_FAIL_GETDC_MS", std::string("600")}});
    ASSERT_TRUE(app);
    std::vector<xcb_window_t> boxes;
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return (boxes = app->messageBoxes()).size() == 1; }));
    if (std::get<1>(std::get<0>(GetParam())) == Destruction::Direct)
        observer().destroyWindow(boxes[0]);
    else
        observer().destroyWithNewParent(boxes[0]);

    const std::vector<KelvaroInstance::Change> changes = app->watchGreeting(Deadline(milliseconds(1600)), 2);
    EXPECT_GE(changes.size(), 3u) << "the greeting does not blink after the report went";
    ASSERT_FALSE(app->process().exitStatus()) << "ended; stderr: " << app->process().stderrText();
    EXPECT_TRUE(app->messageBoxes().empty());

    const Clock::time_point asked = Clock::now();
    switch (std::get<1>(GetParam())) {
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

std::string LostBoxName(const ::testing::TestParamInfo<LostBoxCase>& info)
{
    static const char* const kCloses[] = {"delete_window", "close_button", "alt_f4"};
    const DestructionCase& destruction = std::get<0>(info.param);
    return std::string(NameOf(std::get<0>(destruction))) +
           (std::get<1>(destruction) == Destruction::Direct ? "_direct_" : "_with_new_parent_") +
           kCloses[static_cast<int>(std::get<1>(info.param))];
}

const auto kDestructions = ::testing::Values(DestructionCase{WindowManager::None, Destruction::Direct},
                                             DestructionCase{WindowManager::None, Destruction::WithNewParent},
                                             DestructionCase{WindowManager::Openbox, Destruction::Direct},
                                             DestructionCase{WindowManager::Openbox, Destruction::WithNewParent});

INSTANTIATE_TEST_SUITE_P(Ways, DestroyedWindowTest, kDestructions, DestructionCaseName);
INSTANTIATE_TEST_SUITE_P(Ways, DestroyedReportTest,
                         ::testing::Combine(kDestructions, ::testing::Values(CloseBy::DeleteWindow,
                                                                             CloseBy::CloseButton, CloseBy::AltF4)),
                         LostBoxName);

} // namespace
} // namespace kelvaro::e2e
