// A broken or hostile environment: standard error closed at start, and
// variables whose values are huge or carry newlines and escape sequences.
// The program still starts where it can, and whatever it says about a value
// stays one short line of plain text.
#include "desktop_case.h"

namespace kelvaro::e2e {
namespace {

class ClosedStandardErrorTest : public DesktopTest<> {
};

// The warning about the value is the first thing written to standard error:
// with descriptor 2 closed it would go into whatever file took that number.
TEST_P(ClosedStandardErrorTest, AWarningDoesNotStopTheProgram)
{
    KelvaroInstance* app = launch({{"STARTUP_SHOW_WINDOW", std::string("bogus")}}, ChildProcess::Stderr::Closed);
    ASSERT_TRUE(app);
    ASSERT_TRUE(app->waitForMapped(Deadline(kPatience))) << "the window never came";
    const std::vector<KelvaroInstance::Change> changes = app->watchGreeting(Deadline(milliseconds(1600)), 3);
    EXPECT_GE(changes.size(), 3u) << "the greeting does not blink";
    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit after WM_DELETE_WINDOW");
}

INSTANTIATE_TEST_SUITE_P(Managers, ClosedStandardErrorTest,
                         ::testing::ValuesIn(CoreDesktops()), ManagerName);

// What a message about an outside value must look like: one line, short,
// with nothing in it but printable ASCII.
void ExpectOneShortPlainLine(const std::string& text, const std::string& mentions)
{
    constexpr std::size_t kLongestLine = 255;
    ASSERT_FALSE(text.empty()) << "nothing was said";
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "not exactly one line: " << text;
    EXPECT_LE(text.size(), kLongestLine + 1) << "a line of " << text.size() << " bytes";
    for (const char c : text.substr(0, text.size() - 1)) {
        const auto byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "byte " << int{byte} << " in: " << text;
    }
    EXPECT_NE(text.find(mentions), std::string::npos) << text;
}

struct OutsideValue {
    std::string value;
    const char* name;
};

// No colon, so none of them is even tried as a host name.
const OutsideValue kOutsideValues[] = {
    {std::string(10240, 'd'), "ten_kilobytes"},
    {"bogus\nkelvaro: a forged second line", "newline"},
    {"\x1b]0;owned\x07\x1b[2J\x1b[31mred", "escape_sequences"},
    {std::string("\x9b" "2J\r\tbell\x07") + std::string(300, '\x1b'), "controls_and_length"},
};

class OutsideValueTest : public E2eTest, public ::testing::WithParamInterface<OutsideValue> {};

TEST_P(OutsideValueTest, DisplayIsQuotedInTheFailure)
{
    KelvaroInstance* app = launch({{"DISPLAY", GetParam().value}});
    ASSERT_TRUE(app);
    const std::optional<ExitStatus> status = app->process().waitForExit(Deadline(kPatience));
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_TRUE(status->exited && status->code != 0) << status->describe();
    ExpectOneShortPlainLine(app->process().stderrText(), "display");
}

TEST_P(OutsideValueTest, StartupShowWindowIsQuotedInTheWarning)
{
    startDisplay(WindowManager::None);
    KelvaroInstance* app = launchShown({{"STARTUP_SHOW_WINDOW", GetParam().value}});
    ASSERT_TRUE(app);
    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit after WM_DELETE_WINDOW");
    ExpectOneShortPlainLine(app->process().stderrText(), "STARTUP_SHOW_WINDOW");
}

INSTANTIATE_TEST_SUITE_P(Values, OutsideValueTest, ::testing::ValuesIn(kOutsideValues),
                         [](const auto& info) { return std::string(info.param.name); });

// Displays whose root visual the program cannot draw on: it says so once
// and ends with a failure, rather than drawing in the wrong colours.
struct UnusableVisual {
    std::vector<std::string> serverArguments;
    const char* name;
};

class UnusableVisualTest : public E2eTest, public ::testing::WithParamInterface<UnusableVisual> {};

TEST_P(UnusableVisualTest, IsRefusedWithOneLine)
{
    PrivateXServer::Options options;
    options.serverArguments = GetParam().serverArguments;
    startDisplay(options);
    KelvaroInstance* app = launch();
    ASSERT_TRUE(app);
    const std::optional<ExitStatus> status = app->process().waitForExit(Deadline(kPatience));
    ASSERT_TRUE(status) << "still running on a display it cannot draw on";
    EXPECT_TRUE(status->exited && status->code != 0) << status->describe();
    ExpectOneShortPlainLine(app->process().stderrText(), "its root visual is not TrueColor");
}

INSTANTIATE_TEST_SUITE_P(Visuals, UnusableVisualTest,
                         ::testing::Values(UnusableVisual{{"-cc", "5"}, "direct_color"},
                                           UnusableVisual{{"-screen", "0", "1280x1024x8"}, "pseudo_color"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kelvaro::e2e
