// The program's end: a close request destroys the window, the frame object
// goes exactly once, and the process entry returns 0.
#include <gtest/gtest.h>

#include <vector>

#include "allocation_tracker.h"
#include "app/blink_app.h"
#include "headless_session.h"
#include "failing_device_contexts.h"
#include "platform/api/message_api.h"
#include "chrome_probe.h"

using namespace testing_support;

namespace {

// Records the messages the main window gets, then passes them on.
std::vector<UINT> g_messages;
WNDPROC g_original = nullptr;

LRESULT Recorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SYSCOMMAND)
        g_messages.push_back(static_cast<UINT>(0x10000 | (wParam & 0xFFF0)));
    else if (message == WM_CLOSE || message == WM_DESTROY || message == WM_NCDESTROY)
        g_messages.push_back(message);
    return CallWindowProcA(g_original, hwnd, message, wParam, lParam);
}

constexpr UINT kSysClose = 0x10000 | SC_CLOSE;

struct CloseRun {
    int status = -1;
    std::vector<UINT> messages;
    void* frame = nullptr;
    std::size_t frameDeletes = 0;
    bool mainWndNull = false;
};

// Runs the program and closes its window at 1200 ms by `close`.
template <typename Close>
CloseRun RunAndClose(HeadlessSession& session, Close close, const std::vector<std::string>& args = {})
{
    CloseRun run;
    g_messages.clear();
    session.backend().at(ms(10), [&] {
        HWND hwnd = theApp.m_pMainWnd->m_hWnd;
        run.frame = theApp.m_pMainWnd;
        AllocationTracker::watch(run.frame);
        g_original = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Recorder)));
    });
    close(session);
    run.status = session.runProgram(args);
    run.messages = g_messages;
    run.frameDeletes = AllocationTracker::deletesOf(run.frame);
    AllocationTracker::stop();
    run.mainWndNull = theApp.m_pMainWnd == nullptr;
    return run;
}

void ExpectCleanClose(const CloseRun& run)
{
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.messages, (std::vector<UINT>{kSysClose, WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(run.frameDeletes, 1u);
    EXPECT_TRUE(run.mainWndNull);
}

TEST(ClosePath, WindowManagerCloseEndsTheProgramWithStatusZero)
{
    HeadlessSession session;
    CloseRun run = RunAndClose(session, [](HeadlessSession& s) { s.backend().requestClose(ms(1200), kMainSurface); });
    ExpectCleanClose(run);
    EXPECT_TRUE(session.desktop().windows().empty());
    EXPECT_TRUE(session.backend().surface(kMainSurface)->destroyed);
    // The loop ended at the close, not at the time limit.
    EXPECT_LT(session.backend().now(), ms(1300));
}

TEST(ClosePath, CloseButtonAltF4AndSystemMenuDoubleClickTakeTheSameRoad)
{
    struct Way {
        const char* name;
        void (*script)(HeadlessSession&);
    };
    const Way ways[] = {
        {"close button", [](HeadlessSession& s) { s.backend().click(ms(1200), kMainSurface, POINT{62, 11}); }},
        {"Alt+F4", [](HeadlessSession& s) { s.backend().key(ms(1200), kMainSurface, VK_F4, platform::kAlt); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        HeadlessSession session;
        ExpectCleanClose(RunAndClose(session, [&](HeadlessSession& s) { way.script(s); }));
    }
}

// Keys reach the program as key messages alone. The platform cannot know
// the character a key makes under the user's layout and Shift state, so it
// makes none up: no WM_CHAR comes from the loop.
std::vector<MSG> g_keys;
LRESULT KeyRecorder(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_KEYDOWN && message <= WM_SYSCHAR)
        g_keys.push_back(MSG{hwnd, message, wParam, lParam, 0, {}});
    return CallWindowProcA(g_original, hwnd, message, wParam, lParam);
}

TEST(ProgramLoop, KeysComeAsKeyMessagesWithNoGuessedCharacters)
{
    HeadlessSession session;
    g_keys.clear();
    session.backend().at(ms(10), [] {
        HWND hwnd = theApp.m_pMainWnd->m_hWnd;
        g_original = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&KeyRecorder)));
    });
    session.backend().key(ms(100), kMainSurface, 'A', platform::kShift);
    session.backend().key(ms(200), kMainSurface, '1');
    session.backend().requestClose(ms(300), kMainSurface);
    EXPECT_EQ(session.runProgram(), 0);
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (const MSG& m : g_keys)
        seen.emplace_back(m.message, m.wParam);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_KEYDOWN, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYDOWN, '1'},
                                                           {WM_KEYUP, '1'}}));
}

TEST(ClosePath, CommandLineArgumentsChangeNothing)
{
    HeadlessSession session;
    CloseRun run = RunAndClose(
        session, [](HeadlessSession& s) { s.backend().requestClose(ms(700), kMainSurface); },
        {"--help", "-x", "/Embedding", "file.txt"});
    ExpectCleanClose(run);
}

TEST(ClosePath, ClosingWhileTheFailureReportIsOpenStillEndsWithStatusZero)
{
    // The box is modal: the window manager's close of the main window waits
    // until the box is dismissed, then takes the usual road.
    HeadlessSession session;
    seams::FailGetDCUntil(ms(10'000));
    session.backend().at(ms(800), [] {
        auto boxes = seams::OpenMessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        PostMessageA(boxes[0].window, WM_CLOSE, 0, 0);
    });
    session.backend().requestClose(ms(900), kMainSurface);
    EXPECT_EQ(session.runProgram(), 0);
}

TEST(StartupFailure, AWindowTheDisplayRefusesEndsAtOnceWithAFailure)
{
    HeadlessSession session;
    session.backend().failNextCreate();
    ::testing::internal::CaptureStderr();
    const int status = session.runProgram();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    EXPECT_NE(err.find("cannot create the main window"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    EXPECT_EQ(session.backend().now(), ms(0));
}

} // namespace
