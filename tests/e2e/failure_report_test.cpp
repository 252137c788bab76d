// A device context that cannot be had is reported in a message box, once,
// however many ticks fail while it is on screen; the ticks go on under the
// box, and dismissing it lets the program carry on.

#include "desktop_case.h"
#include "keysyms.h"
#include "platform/api/rect.h"
#include "platform/api/window_styles.h"

namespace kelvaro::e2e {
namespace {

enum class Dismissal { Enter, Escape, ClickOk };

const Named<Dismissal> kDismissals[] = {
    {Dismissal::Enter, "enter"},
    {Dismissal::Escape, "escape"},
    {Dismissal::ClickOk, "click_ok"},
};

constexpr long long kFailingMs = 2200;

class FailureReportTest : public DesktopTest<Dismissal> {
protected:

    // The middle of the box's OK button: centred, 12 px above the bottom of
    // the client area, 23 px tall.
    POINT okButton(xcb_window_t box)
    {
        const RECT outer = observer().rootGeometry(box).value_or(RECT{});
        const platform::FrameLayout parts = platform::ComputeFrameLayout(
            SIZE{platform::Width(outer), platform::Height(outer)}, WS_POPUP | WS_CAPTION | WS_SYSMENU,
            WS_EX_DLGMODALFRAME | WS_EX_TOPMOST, platform::FrameState::Normal);
        return POINT{outer.left + (parts.client.left + parts.client.right) / 2,
                     outer.top + parts.client.bottom - 12 - 23 / 2};
    }
};

bool IsStopRed(Rgb p) { return ((p >> 16) & 0xFF) >= 0xC0 && ((p >> 8) & 0xFF) < 0x40 && (p & 0xFF) < 0x40; }

TEST_P(FailureReportTest, OneBoxWhileTicksFailThenTheBlinkGoesOn)
{
    KelvaroInstance* app = launchShown({{"KELVARO_FAIL_GETDC_MS", std::to_string(kFailingMs)}});
    ASSERT_TRUE(app);
    const xcb_window_t main = app->window();

    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !app->messageBoxes().empty(); }))
        << "no message box; stderr: " << app->process().stderrText();
    const long long boxAfter = app->sinceStart(Clock::now());
    figure("message box after start", boxAfter);
    EXPECT_GE(boxAfter, 500) << "a box before the first tick";
    const std::vector<xcb_window_t> boxes = app->messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const xcb_window_t box = boxes[0];
    EXPECT_EQ(observer().text(box, "WM_NAME"), "kelvaro") << "titled with the program's name";
    EXPECT_EQ(observer().transientFor(box), main);
    EXPECT_EQ(observer().windowsOf(app->pid()).size(), 2u) << "the main window and the box, nothing else";

    // The box is centred over the main window and hides it; set aside, both
    // can be watched.
    observer().moveWindow(box, 400, 300);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] {
        const std::optional<RECT> at = observer().rootGeometry(box);
        return at && at->left == 400 && at->top == 300;
    })) << "the box would not move";
    // Uncovered, the main window is drawn again from what it holds: white.
    ASSERT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)))
        << "the uncovered main window shows " << NameOf(app->greeting());
    const std::optional<RECT> boxRect = observer().rootGeometry(box);
    std::optional<ScreenImage> boxShot;
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] {
        boxShot = observer().capture(*boxRect);
        return boxShot && boxShot->count(IsStopRed) > 50;
    })) << "no stop icon in the box";

    // Every tick until GetDC works again fails, and none adds a box or draws.
    int samples = 0;
    int extraBoxes = 0;
    int notBlank = 0;
    std::string seen;
    WaitUntil(Deadline::At(app->startedAt() + milliseconds(kFailingMs - 50)), [&] {
        ++samples;
        extraBoxes += app->messageBoxes().size() != 1;
        const Greeting now = app->greeting();
        if (now != Greeting::Blank) {
            ++notBlank;
            seen += std::string(" ") + NameOf(now) + "@" + std::to_string(app->sinceStart(Clock::now())) + "ms";
        }
        return false;
    }, milliseconds{5});
    EXPECT_GT(samples, 10);
    EXPECT_EQ(extraBoxes, 0) << "samples without exactly one box";
    EXPECT_EQ(notBlank, 0) << "samples where the main client area was not white:" << seen;

    // The box's loop runs the timer, so once GetDC works the greeting comes
    // back while the box is still up.
    const std::optional<Clock::time_point> underBox = app->waitForGreeting(Greeting::Shown, Deadline(kPatience));
    ASSERT_TRUE(underBox) << "no greeting under the box";
    figure("greeting under the box after start", app->sinceStart(*underBox));
    EXPECT_EQ(app->messageBoxes().size(), 1u);

    if (!WaitUntil(Deadline(milliseconds(2000)), [&] { return observer().inputFocus() == box; }))
        observer().setInputFocus(box);
    const Clock::time_point dismissed = Clock::now();
    switch (variant()) {
    case Dismissal::Enter:
        ASSERT_TRUE(observer().chord({keysym::kReturn}));
        break;
    case Dismissal::Escape:
        ASSERT_TRUE(observer().chord({keysym::kEscape}));
        break;
    case Dismissal::ClickOk:
        observer().click(okButton(box));
        break;
    }
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !observer().exists(box); })) << "the box stayed";
    figure("box gone after dismissal", MillisecondsBetween(dismissed, Clock::now()));
    EXPECT_TRUE(app->messageBoxes().empty());

    // The blink goes on, with no new report.
    EXPECT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
    const std::optional<Clock::time_point> after = app->waitForGreeting(Greeting::Shown, Deadline(kPatience));
    ASSERT_TRUE(after) << "no greeting after the box";
    figure("next greeting after dismissal", MillisecondsBetween(dismissed, *after));
    EXPECT_TRUE(app->messageBoxes().empty());

    // The main window was enabled again: its own close button works.
    observer().click(app->rootPoint(app->layout().closeButton));
    expectCleanExit(*app, Clock::now(), "exit after the report");
    EXPECT_EQ(app->process().stderrText(), "");
}

INSTANTIATE_TEST_SUITE_P(Dismissals, FailureReportTest, EveryVariantOn(CoreDesktops(), kDismissals),
                         DesktopCaseName<Dismissal>);

} // namespace
} // namespace kelvaro::e2e
