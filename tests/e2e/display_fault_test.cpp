// Without a display the program says so and stops at once; when the display
// goes away under it, it says so and stops with a failure status, whatever
// loop it is in at the time.
#include <unistd.h>

#include <vector>

#include "desktop_case.h"

namespace kelvaro::e2e {
namespace {

bool DisplayServed(int number)
{
    const std::string n = std::to_string(number);
    return access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0 || access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0;
}

// A display nobody serves: private servers take the lowest free numbers, so
// one far above them is free unless something else took it.
std::optional<std::string> UnservedDisplay()
{
    for (int number = 4242; number < 4342; ++number)
        if (!DisplayServed(number))
            return ":" + std::to_string(number);
    return std::nullopt;
}

enum class NoDisplay { Unset, Empty, NobodyServesIt };

struct NoDisplayCase {
    NoDisplay kind;
    const char* name;
};

const NoDisplayCase kNoDisplayCases[] = {
    {NoDisplay::Unset, "unset"},
    {NoDisplay::Empty, "empty"},
    {NoDisplay::NobodyServesIt, "nobody_serves_it"},
};

class NoDisplayTest : public E2eTest, public ::testing::WithParamInterface<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysSoOnceAndFails)
{
    std::optional<std::string> display;
    if (GetParam().kind == NoDisplay::Empty)
        display = "";
    if (GetParam().kind == NoDisplay::NobodyServesIt) {
        display = UnservedDisplay();
        if (!display)
            GTEST_SKIP() << "every display this test would try is served on this machine";
    }
    KelvaroInstance* app = launch({{"DISPLAY", display}});
    ASSERT_TRUE(app);
    const std::optional<ExitStatus> status = app->process().waitForExit(Deadline(kPatience));
    ASSERT_TRUE(status) << "still running without a display";
    figure("exit without a display", app->sinceStart(*app->process().endedAt()));
    EXPECT_TRUE(status->exited) << status->describe();
    EXPECT_NE(status->code, 0);
    const std::vector<std::string> lines = app->process().stderrLines();
    ASSERT_EQ(lines.size(), 1u) << app->process().stderrText();
    EXPECT_TRUE(lines[0].find("cannot open display") != std::string::npos ||
                lines[0].find("no display") != std::string::npos)
        << lines[0];
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest, ::testing::ValuesIn(kNoDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What the program is doing when the server dies.
enum class Busy {
    Idle,               // waiting for its next tick
    HoldingButton,      // in the loop that tracks a pressed caption button
    ShowingReport,      // in a message box's modal loop
    Moving,             // in its own move loop
};

const Named<Busy> kBusy[] = {
    {Busy::Idle, "idle"},
    {Busy::HoldingButton, "holding_a_caption_button"},
    {Busy::ShowingReport, "showing_a_message_box"},
    {Busy::Moving, "moving"},
};

class LostDisplayTest : public DesktopTest<Busy> {};

TEST_P(LostDisplayTest, SaysSoOnceAndFailsWithoutHanging)
{
    const Busy busy = variant();
    EnvironmentChanges environment;
    if (busy == Busy::ShowingReport)
        environment.emplace_back("KELVARO_FAIL_GETDC_MS", "600000");
    KelvaroInstance* app = launchShown(environment);
    ASSERT_TRUE(app);

    switch (busy) {
    case Busy::Idle:
        ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
        break;
    case Busy::HoldingButton:
        observer().movePointer(app->rootPoint(app->layout().maxButton));
        observer().button(1, true);
        break;
    case Busy::ShowingReport:
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->messageBoxes().size() == 1; }));
        break;
    case Busy::Moving: {
        const POINT grab = app->captionGrabPoint();
        observer().movePointer(grab);
        observer().button(1, true);
        observer().movePointer(POINT{grab.x + 40, grab.y + 30});
        ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() != RECT{25, 25, 100, 100}; }));
        break;
    }
    }
    // Let the program settle into the loop before the server goes.
    std::this_thread::sleep_for(milliseconds(100));
    const Clock::time_point killed = Clock::now();
    server()->kill();

    const std::optional<ExitStatus> status = app->process().waitForExit(Deadline(kPatience));
    ASSERT_TRUE(status) << "still running after its display went away";
    figure("exit after the display went away", MillisecondsBetween(killed, *app->process().endedAt()));
    EXPECT_TRUE(status->exited) << status->describe();
    EXPECT_NE(status->code, 0);
    const std::vector<std::string> lines = app->process().stderrLines();
    ASSERT_EQ(lines.size(), 1u) << app->process().stderrText();
    EXPECT_NE(lines[0].find("lost the connection to the display"), std::string::npos) << lines[0];
}

// With a manager the manager runs the move, so the program's own move loop
// is only there without one.
std::vector<DesktopCase<Busy>> LostCases()
{
    std::vector<DesktopCase<Busy>> cases;
    for (const WindowManager desktop : CoreDesktops())
        for (const Named<Busy>& busy : kBusy)
            if (desktop == WindowManager::None || busy.value != Busy::Moving)
                cases.emplace_back(desktop, busy);
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Loops, LostDisplayTest, ::testing::ValuesIn(LostCases()), DesktopCaseName<Busy>);

} // namespace
} // namespace kelvaro::e2e
