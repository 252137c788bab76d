// A window whose surface another program destroyed is destroyed with it:
// a lost message box or menu ends its loop and leaves the main window
// working; the main window's loss ends the process with one line.
#include <gtest/gtest.h>

#include "app/blink_app.h"
#include "headless_session.h"
#include "platform/api/message_api.h"
#include "platform/api/window_api.h"
#include "chrome_probe.h"
#include "failing_device_contexts.h"
#include "platform/core/frame_layout.h"
#include "platform/api/rect.h"

using namespace testing_support;

namespace {

// The box or menu is the second surface the program makes.
constexpr platform::SurfaceId kSecondSurface = 2;

TEST(SurfaceLossDeathTest, LosingTheMainWindowEndsTheProcessWithOneLine)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            HeadlessSession session;
            session.backend().loseSurface(ms(1200), kMainSurface);
            session.runProgram();
        },
        ::testing::ExitedWithCode(1), "^[^\n]*: the window \"Kelvaro\" was destroyed by another program\n$");
}

enum class Lost { FailureReport, WindowMenu };
enum class CloseBy { WindowManager, CloseButton, AltF4 };

struct LossCase {
    Lost lost;
    CloseBy close;
    const char* name;
};

std::ostream& operator<<(std::ostream& out, const LossCase& c) { return out << c.name; }

class SurfaceLossTest : public ::testing::TestWithParam<LossCase> {};

TEST_P(SurfaceLossTest, ALostBoxOrMenuEndsItsLoopAndTheMainWindowStillCloses)
{
    const LossCase& c = GetParam();
    HeadlessSession session;
    platform::HeadlessBackend& backend = session.backend();
    if (c.lost == Lost::FailureReport) {
        // The first tick, at 500 ms, fails and opens the report.
        seams::FailGetDCUntil(ms(600));
    } else {
        backend.key(ms(300), kMainSurface, VK_SPACE, platform::kAlt);
    }
    bool opened = false;
    backend.at(ms(650), [&] {
        opened = c.lost == Lost::FailureReport ? seams::OpenMessageBoxes().size() == 1
                                               : seams::OpenSystemMenu() != nullptr;
    });
    backend.loseSurface(ms(700), kSecondSurface);

    bool gone = false;
    bool mainEnabled = false;
    backend.at(ms(800), [&] {
        gone = seams::OpenMessageBoxes().empty() && seams::OpenSystemMenu() == nullptr;
        mainEnabled = theApp.m_pMainWnd && IsWindowEnabled(theApp.m_pMainWnd->m_hWnd);
    });
    const platform::FrameLayout layout = platform::ComputeFrameLayout(
        SIZE{75, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, platform::FrameState::Normal);
    switch (c.close) {
    case CloseBy::WindowManager:
        backend.requestClose(ms(1200), kMainSurface);
        break;
    case CloseBy::CloseButton:
        backend.click(ms(1200), kMainSurface,
                      POINT{(layout.closeButton.left + layout.closeButton.right) / 2,
                            (layout.closeButton.top + layout.closeButton.bottom) / 2});
        break;
    case CloseBy::AltF4:
        backend.key(ms(1200), kMainSurface, VK_F4, platform::kAlt);
        break;
    }
    EXPECT_EQ(session.runProgram(), 0);
    EXPECT_TRUE(opened) << "the box or menu never opened";
    EXPECT_TRUE(gone) << "its loop still runs after its surface went";
    EXPECT_TRUE(mainEnabled) << "the main window was left disabled";
    EXPECT_TRUE(backend.surface(kMainSurface)->destroyed);
    EXPECT_LT(backend.now(), ms(1300)) << "the close was not taken at once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SurfaceLossTest,
    ::testing::Values(LossCase{Lost::FailureReport, CloseBy::WindowManager, "report_then_window_manager_close"},
                      LossCase{Lost::FailureReport, CloseBy::CloseButton, "report_then_close_button"},
                      LossCase{Lost::FailureReport, CloseBy::AltF4, "report_then_alt_f4"},
                      LossCase{Lost::WindowMenu, CloseBy::WindowManager, "menu_then_window_manager_close"},
                      LossCase{Lost::WindowMenu, CloseBy::CloseButton, "menu_then_close_button"},
                      LossCase{Lost::WindowMenu, CloseBy::AltF4, "menu_then_alt_f4"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
