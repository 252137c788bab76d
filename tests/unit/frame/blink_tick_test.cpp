// The blink as the user sees it: what the display shows of the main window
// at chosen moments of a run on the virtual clock.
#include <gtest/gtest.h>

#include <map>

#include "app/blink_app.h"
#include "frame/blink_frame.h"
#include "greeting_pictures.h"
#include "headless_session.h"
#include "same_pixels.h"
#include "failing_device_contexts.h"
#include "platform/core/device_context.h"
#include "platform/gfx/font.h"
#include "platform/api/message_api.h"
#include "chrome_probe.h"
#include "platform/api/rect.h"
#include "platform/core/frame_layout.h"

using namespace testing_support;
using platform::Bitmap;

namespace {

Bitmap ClientOf(const Bitmap& screen, const RECT& client = kClient)
{
    Bitmap part(platform::Width(client), platform::Height(client));
    part.copyFrom(screen, client, 0, 0);
    return part;
}

// Pixels outside `client` that differ between two pictures of the window.
int NonClientDifferences(const Bitmap& a, const Bitmap& b, const RECT& client = kClient)
{
    int differences = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!platform::Contains(client, POINT{x, y}) && a.at(x, y) != b.at(x, y))
                ++differences;
    return differences;
}

const Bitmap kGreeting = ExpectedClient("Hello World");
const Bitmap kBlank = ExpectedClient("");

class BlinkTest : public ::testing::Test {
protected:
    // Records what the display shows of the main window at `t` ms.
    void snapshotAt(long long t)
    {
        session.backend().at(ms(t), [this, t] {
            // What is drawn is on screen before the loop would sleep; present
            // now so the picture is what the user sees at this moment.
            session.desktop().presentDamage();
            shots[t] = session.backend().surface(kMainSurface)->screen;
            openDCs[t] = session.desktop().deviceContexts().openCount();
        });
    }

    int run(long long closeAt)
    {
        session.backend().requestClose(ms(closeAt), kMainSurface);
        int status = session.runProgram();
        EXPECT_EQ(session.desktop().deviceContexts().openCount(), 0u);
        return status;
    }

    HeadlessSession session;
    std::map<long long, Bitmap> shots;
    std::map<long long, std::size_t> openDCs;
};

TEST_F(BlinkTest, GreetingBlinksOncePerSecondInTheClientArea)
{
    for (long long t : {100, 499, 501, 999, 1001, 1501, 2001, 2501})
        snapshotAt(t);
    ASSERT_EQ(run(2600), 0);

    // Shown: the client area is white until the first tick.
    EXPECT_TRUE(SamePixels(ClientOf(shots[100]), kBlank));
    EXPECT_TRUE(SamePixels(ClientOf(shots[499]), kBlank));
    // Tick 1 draws the greeting at the top-left, clipped at the client edge.
    EXPECT_TRUE(SamePixels(ClientOf(shots[501]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[999]), kGreeting));
    // Tick 2 paints it over with blank cells: nothing of it is left.
    EXPECT_TRUE(SamePixels(ClientOf(shots[1001]), kBlank));
    // Tick 3 draws it again, and so on.
    EXPECT_TRUE(SamePixels(ClientOf(shots[1501]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[2001]), kBlank));
    EXPECT_TRUE(SamePixels(ClientOf(shots[2501]), kGreeting));

    // The ticks never touch the frame, though the greeting is wider than the client area.
    EXPECT_EQ(NonClientDifferences(shots[499], shots[501]), 0);
    EXPECT_EQ(NonClientDifferences(shots[501], shots[1001]), 0);
    // And every DC a tick took was given back before the next.
    for (const auto& [t, open] : openDCs)
        EXPECT_EQ(open, 0u) << "at " << t << " ms";
}

// The ticks keep to the 500 ms grid from the start even when every wake-up
// comes late, as on a busy machine: each deadline is the last one plus the
// period, so the lateness does not add up. Reloading from the moment a tick
// was served would put tick 61 some 400 ms after its place, and the screen
// would show the blank of tick 60 where the greeting belongs.
TEST_F(BlinkTest, LateWakeUpsDoNotShiftTheBlinkPhase)
{
    constexpr long long kLateMs = 7;
    session.backend().setWakeLateness(ms(kLateMs));
    // Tick 61 (30500) draws the greeting, tick 62 (31000) erases it; each
    // look comes a little after the tick, as late as the tick itself.
    for (const long long t : std::initializer_list<long long>{30500 + 2 * kLateMs, 30990, 31000 + 2 * kLateMs})
        snapshotAt(t);
    ASSERT_EQ(run(31200), 0);

    EXPECT_TRUE(SamePixels(ClientOf(shots[30500 + 2 * kLateMs]), kGreeting)) << "tick 61 did not draw in its place";
    EXPECT_TRUE(SamePixels(ClientOf(shots[30990]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[31000 + 2 * kLateMs]), kBlank)) << "tick 62 did not erase in its place";
}

TEST_F(BlinkTest, TheBlankTextIsWiderThanTheGreetingItCovers)
{
    const platform::BitmapFont& font = platform::SystemFont();
    EXPECT_GT(font.textWidth("                     "), font.textWidth("Hello World"));
    // Unclipped, on a wide surface, 21 blank cells leave nothing of the greeting.
    Bitmap wide(200, 20, kWhite);
    font.drawText(wide, 0, 0, "Hello World", 0, kWhite, wide.bounds());
    font.drawText(wide, 0, 0, "                     ", 0, kWhite, wide.bounds());
    EXPECT_TRUE(SamePixels(wide, Bitmap(200, 20, kWhite)));
}

TEST_F(BlinkTest, MinimiseAndRestoreKeepThePhase)
{
    // Tick 1 (500) draws the greeting; minimised over tick 2 (1000), which
    // still flips; restored at 1200, erased; tick 3 (1500) draws the greeting.
    session.backend().changeState(ms(700), kMainSurface, platform::SurfaceState::Minimized);
    session.backend().changeState(ms(1200), kMainSurface, platform::SurfaceState::Normal);
    for (long long t : {501, 1001, 1201, 1501, 2001})
        snapshotAt(t);
    session.backend().at(ms(1001), [] { EXPECT_TRUE(IsIconic(theApp.m_pMainWnd->m_hWnd)); });
    ASSERT_EQ(run(2100), 0);

    EXPECT_TRUE(SamePixels(ClientOf(shots[501]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[1201]), kBlank));  // restoring erased it
    EXPECT_TRUE(SamePixels(ClientOf(shots[1501]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[2001]), kBlank));
}

TEST_F(BlinkTest, FromTheIconicBarItComesBackToItsPlaceInPhase)
{
    // No window manager: the minimise button leaves a bar at the bottom-left
    // of the 1024 x 768 screen, whose restore button brings the window back.
    auto centre = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    using platform::FrameState;
    const platform::FrameLayout normal =
        platform::ComputeFrameLayout(SIZE{75, 75}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Normal);
    const platform::FrameLayout bar =
        platform::ComputeFrameLayout(SIZE{160, 26}, WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, FrameState::Minimized);
    session.backend().click(ms(700), kMainSurface, centre(platform::CaptionButtonRect(normal, HTMINBUTTON)));
    session.backend().click(ms(1200), kMainSurface, centre(platform::CaptionButtonRect(bar, HTMINBUTTON)));
    RECT minimised{}, restored{};
    auto& backend = session.backend();
    backend.at(ms(1001), [&] { minimised = backend.surface(kMainSurface)->outer; });
    backend.at(ms(1300), [&] { restored = backend.surface(kMainSurface)->outer; });
    for (long long t : {501, 1501, 2001})
        snapshotAt(t);
    ASSERT_EQ(run(2100), 0);

    EXPECT_EQ(minimised, (RECT{0, 768 - 26, 160, 768}));
    EXPECT_EQ(restored, (RECT{25, 25, 100, 100}));
    EXPECT_TRUE(SamePixels(ClientOf(shots[501]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[1501]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[2001]), kBlank));
}

TEST_F(BlinkTest, AResizeErasesAndTheAreaStaysBlankUntilTheNextGreeting)
{
    // 120 x 100 outside gives a client area of 108 x 69 at the same place.
    const RECT larger{25, 25, 145, 125};
    const RECT client{6, 25, 114, 94};
    session.backend().configure(ms(700), kMainSurface, larger);
    for (long long t : {501, 701, 1001, 1501})
        snapshotAt(t);
    ASSERT_EQ(run(1600), 0);

    const SIZE size{platform::Width(client), platform::Height(client)};
    EXPECT_TRUE(SamePixels(ClientOf(shots[501]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[701], client), ExpectedClient("", size)));
    EXPECT_TRUE(SamePixels(ClientOf(shots[1001], client), ExpectedClient("", size)));
    // Now the whole greeting fits.
    EXPECT_TRUE(SamePixels(ClientOf(shots[1501], client), ExpectedClient("Hello World", size)));
}

TEST_F(BlinkTest, ATimerMessageWithAnotherIdFlipsToo)
{
    // An extra WM_TIMER at 600 draws the blank text and flips, so the regular
    // tick at 1000 draws the greeting instead of the blank text.
    session.backend().at(ms(600), [] { PostMessageA(theApp.m_pMainWnd->m_hWnd, WM_TIMER, 7, 0); });
    for (long long t : {601, 1001})
        snapshotAt(t);
    ASSERT_EQ(run(1100), 0);
    EXPECT_TRUE(SamePixels(ClientOf(shots[601]), kBlank));
    EXPECT_TRUE(SamePixels(ClientOf(shots[1001]), kGreeting));
}

TEST_F(BlinkTest, WithoutADeviceContextOneReportAppearsAndDrawingResumesAfter)
{
    // GetDC fails for the ticks at 500 .. 2500, then works again.
    seams::FailGetDCUntil(ms(2600));
    std::map<long long, std::size_t> boxes;
    std::map<long long, const void*> frames;
    for (long long t : {501, 1001, 1501, 2001, 2501}) {
        session.backend().at(ms(t), [&, t] {
            boxes[t] = seams::OpenMessageBoxes().size();
            frames[t] = __builtin_frame_address(0);
        });
        snapshotAt(t);
    }
    std::string caption, text;
    UINT type = 0;
    session.backend().at(ms(2700), [&] {
        auto open = seams::OpenMessageBoxes();
        ASSERT_EQ(open.size(), 1u);
        caption = open[0].caption;
        text = open[0].text;
        type = open[0].type;
        // The user presses Enter on the box.
        PostMessageA(open[0].window, WM_KEYDOWN, VK_RETURN, 0);
    });
    for (long long t : {2801, 3001, 3501})
        snapshotAt(t);
    ASSERT_EQ(run(3600), 0);

    for (long long t : {501, 1001, 1501, 2001, 2501}) {
        EXPECT_EQ(boxes[t], 1u) << "at " << t;
        EXPECT_TRUE(SamePixels(ClientOf(shots[t]), kBlank)) << "at " << t;
        // Every later failure is handled in the same loop: no nesting.
        EXPECT_EQ(frames[t], frames[1001]) << "at " << t;
    }
    EXPECT_EQ(type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(text, "A required resource was unavailable.");
    EXPECT_FALSE(caption.empty());
    // Dismissed, and the first tick that draws draws the greeting: no failed
    // tick flipped the text.
    EXPECT_TRUE(seams::OpenMessageBoxes().empty());
    EXPECT_TRUE(SamePixels(ClientOf(shots[3001]), kGreeting));
    EXPECT_TRUE(SamePixels(ClientOf(shots[3501]), kBlank));
}

} // namespace
