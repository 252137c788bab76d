// Memory that runs out while the program runs: under a limit on its address
// space that holds the program but not a whole 4K screen of pixels, the
// window is sized to the screen from outside. The program goes on: one line
// on standard error, the framework's failure report in a box, and at a size
// that fits again it draws the greeting again.
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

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

// Bytes of address space process `pid` has mapped now.
std::size_t AddressSpaceOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoul(line.substr(7)) * 1024;
    return 0;
}

constexpr std::size_t FrameBytes(int width, int height) { return static_cast<std::size_t>(width) * height * 4; }

class OutOfMemoryTest : public E2eTest {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "AddressSanitizer reserves far more address space than the limits under test";
#endif
        PrivateXServer::Options options;
        options.width = kScreenW;
        options.height = kScreenH;
        startDisplay(options);
        ASSERT_TRUE(server());
    }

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

// Sized from most of the screen to all of it, with memory for the new
// pixels only once the old ones have gone: it gets them, and draws.
TEST_F(OutOfMemoryTest, TheOldPixelsGiveWayToTheNewWhenBothDoNotFit)
{
    KelvaroInstance* app = launchShown();
    ASSERT_TRUE(app);
    const RECT most{0, 0, 1920, 1080};
    const RECT whole{0, 0, kScreenW, kScreenH};
    configure(app->window(), most);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == most; }));
    ASSERT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));

    // Half the old frame short of holding both frames at once.
    const std::size_t used = AddressSpaceOf(app->pid());
    ASSERT_GT(used, 0u);
    rlimit limit{};
    ASSERT_EQ(prlimit(app->pid(), RLIMIT_AS, nullptr, &limit), 0);
    limit.rlim_cur = used + FrameBytes(kScreenW, kScreenH) - FrameBytes(1920, 1080) / 2;
    ASSERT_EQ(prlimit(app->pid(), RLIMIT_AS, &limit, nullptr), 0);

    configure(app->window(), whole);
    ASSERT_TRUE(WaitUntil(Deadline(kPatience), [&] { return app->rect() == whole; }));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Blank, Deadline(kPatience)));
    EXPECT_TRUE(app->waitForGreeting(Greeting::Shown, Deadline(kPatience)));
    EXPECT_TRUE(app->messageBoxes().empty());
    EXPECT_EQ(app->process().stderrText(), "");

    observer().sendDeleteWindow(app->window());
    expectCleanExit(*app, Clock::now(), "exit at the whole screen");
}

} // namespace
} // namespace kelvaro::e2e
