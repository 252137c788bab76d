// The caption shows whether the window has the keyboard focus, as the
// server reports it: active when shown, inactive once another window took
// the focus, active again after a click on it.
#include "desktop_case.h"

namespace kelvaro::e2e {
namespace {

class FocusTest : public DesktopTest<> {
protected:
    void SetUp() override
    {
        if (!TraitsOf(GetParam()).pointerInput)
            GTEST_SKIP() << NameOf(GetParam()) << " takes no test pointer input";
        DesktopTest::SetUp();
    }
};

std::string Describe(std::optional<Rgb> colour)
{
    if (colour == kNavy)
        return "active";
    if (colour == kInactiveGrey)
        return "inactive";
    return "in neither caption colour";
}

TEST_P(FocusTest, TheCaptionFollowsTheFocus)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const xcb_window_t window = app->window();
    // The pointer rests on the window, for the managers whose focus follows it.
    observer().movePointer(app->rootPoint(app->layout().client));
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().keysGoTo(window); }))
        << "the shown window did not get the focus";
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }))
        << "the caption is " << Describe(app->captionColour());

    // Another program's window comes and takes the focus: a manager gives
    // a new window the focus; without one, the test gives it as a
    // click-to-focus would.
    const xcb_window_t other = observer().createWindow(RECT{400, 300, 600, 500}, "another program");
    observer().movePointer(POINT{500, 400});
    if (!WaitUntil(Deadline(milliseconds(1500)), [&] { return observer().keysGoTo(other); }))
        observer().setInputFocus(other);
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kInactiveGrey; }))
        << "another window has the focus, but the caption is " << Describe(app->captionColour());
    expectSettled(*app, "another window took the focus");

    // A click on the caption makes it the active window again, where the
    // manager sees the click.
    if (!traits().takesTestPointer)
        return;
    observer().click(app->captionGrabPoint());
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return observer().keysGoTo(window); }))
        << "a click on the caption did not bring the focus back";
    EXPECT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->captionColour() == kNavy; }))
        << "the caption is " << Describe(app->captionColour());
    expectSettled(*app, "a click on the caption");
}

INSTANTIATE_TEST_SUITE_P(Managers, FocusTest, ::testing::ValuesIn(MatrixManagers()), ManagerName);

// Every entry of the table of known faults names a manager of the matrix
// and a case that exists, with a fault and a reason, so none goes stale.
TEST(KnownFaults, TableNamesExistingCases)
{
    std::vector<std::string> cases;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        std::string suiteName = suite.name();
        suiteName = suiteName.substr(suiteName.rfind('/') + 1);
        for (int j = 0; j < suite.total_test_count(); ++j)
            cases.push_back(suiteName + "." + suite.GetTestInfo(j)->name());
    }
    for (const KnownFault& entry : KnownFaults()) {
        EXPECT_FALSE(entry.fault.empty()) << "an entry without a fault or a reason: " << entry.manager << " "
                                          << entry.testCase;
        const std::optional<WindowManager> manager = kelvaro::xtest::WindowManagerNamed(entry.manager);
        ASSERT_TRUE(manager) << "no manager named " << entry.manager;
        // The case's full name puts the manager first among its parameters.
        const std::size_t slash = entry.testCase.find('/');
        const std::string base = entry.testCase.substr(0, slash);
        const std::string variant = slash == std::string::npos ? "" : "_" + entry.testCase.substr(slash + 1);
        const std::string full = base + "/" + kelvaro::xtest::NameOf(*manager) + variant;
        EXPECT_NE(std::find(cases.begin(), cases.end(), full), cases.end())
            << "the known fault " << entry.manager << " " << entry.testCase << " names no case (" << full << ")";
    }
}

} // namespace
} // namespace kelvaro::e2e
