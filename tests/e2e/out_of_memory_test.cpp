// Memory that runs out while the program runs: under a limit on its address
// space that holds the program but not a whole 4K screen of pixels, the
// window is sized to the screen from outside. The program goes on: one line
// on standard error, the framework's failure report in a box, and at a size
// that fits again it draws the greeting again.
#include <filesystem>

#include <xcb/xcb.h>

#include "e2e_fixture.h"
#include "keysyms.h"
#include "platform/api/rect.h"

namespace kelvaro::e2e {
namespace {

// The program starts in about 12 MB of address space on a bare server; a
// 3840 x 2160 frame is 33 MB more.
constexpr long long kAddressSpaceLimit = 40LL * 1024 * 1024;
constexpr int kScreenW = 3840;
constexpr int kScreenH = 2160;

class OutOfMemoryTest : public E2eTest {
protected:
    // What another client asks of the window; with no manager the server
    // does it at once and tells the program.
    void configure(xcb_window_t window, const RECT& rect)
    {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(rect.left), static_cast<std::uint32_t>(rect.top),
                                        static_cast<std::uint32_t>(platform::Width(rect)),
                                        static_cast<std::uint32_t>(platform::Height(rect))};
        xcb_configure_window(observer().connection(), window,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        observer().sync();
    }
};

TEST_F(OutOfMemoryTest, AWindowTooLargeForTheMemoryIsReportedOnceAndDrawnAgainWhenItFits)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limit under test";
#endif
    PrivateXServer::Options options;
    options.width = kScreenW;
    options.height = kScreenH;
    startDisplay(options);
    ASSERT_TRUE(server());
    const std::string prlimit = FindProgram("prlimit");
    ASSERT_FALSE(prlimit.empty()) << "no prlimit on PATH";

    std::string error;
    std::unique_ptr<KelvaroInstance> app = KelvaroInstance::LaunchUnder(
        &observer(), server()->display(), {prlimit, "--as=" + std::to_string(kAddressSpaceLimit), "--"}, {},
        error);
    ASSERT_TRUE(app) << error;
    ASSERT_TRUE(app->waitForMapped(Deadline(kPatience))) << "stderr: " << app->process().stderrText();
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)))
        << "no greeting within the limit; stderr: " << app->process().stderrText();
    const RECT start = app->rect().value_or(RECT{});

    configure(app->window(), RECT{0, 0, kScreenW, kScreenH});
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return !app->messageBoxes().empty(); }))
        << "no failure report; stderr: " << app->process().stderrText()
        << "; status: " << (app->process().exitStatus() ? app->process().exitStatus()->describe() : "running");
    const std::string line = std::filesystem::path(KELVARO_BINARY).filename().string() +
                             ": not enough memory for a 3840 \u00d7 2160 window\n";
    EXPECT_EQ(app->process().stderrText(), line);

    // Ticks go on failing under the box: no second box, no second line, no end.
    const bool changed = WaitUntil(Deadline(milliseconds(1200)), [&] {
        return app->messageBoxes().size() != 1 || app->process().exitStatus().has_value();
    });
    ASSERT_FALSE(changed) << "boxes: " << app->messageBoxes().size() << "; status: "
                          << (app->process().exitStatus() ? app->process().exitStatus()->describe() : "running");
    EXPECT_EQ(app->process().stderrText(), line);

    // Back at its size it draws again, under the box, which is then dismissed.
    configure(app->window(), start);
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience))) << "no greeting at the smaller size";
    const std::vector<xcb_window_t> boxes = app->messageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    observer().setInputFocus(boxes[0]);
    ASSERT_TRUE(observer().chord({keysym::kReturn}));
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->messageBoxes().empty(); })) << "the box stayed";
    EXPECT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    EXPECT_TRUE(app->messageBoxes().empty()) << "a new report at a size that fits";

    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit after the shortage");
    EXPECT_EQ(app->process().stderrText(), line);
}

} // namespace
} // namespace kelvaro::e2e
