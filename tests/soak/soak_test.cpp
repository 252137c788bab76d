// The real program for a million ticks on the virtual clock (about six days
// of blinking), minimised, restored and resized by the display every 3000
// ticks: memory stays flat once warmed up, no tick is lost or doubled, the
// loop sleeps once per tick and per display event, and at the end the
// greeting still blinks in the right phase and closing gives status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/blink_app.h"
#include "live_allocations.h"
#include "platform/gfx/font.h"
#include "platform/api/message_api.h"
#include "platform/api/rect.h"
#include "platform/api/window_api.h"
#include "soak_session.h"

namespace soak {
namespace {

using platform::Bitmap;
using platform::Pixel;
using platform::SurfaceState;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr long long kTicks = 1'000'000;
constexpr Instant kPeriod = milliseconds(500);
constexpr long long kCycleTicks = 3000;        // one minimise, restore and resize round
constexpr long long kCheckpointTicks = 10'000;  // 100 memory checkpoints
constexpr long long kWarmUpTicks = kTicks / 10;
constexpr platform::SurfaceId kMainSurface = 1;

// Growth allowed after warm-up: far below what one leaked block per
// display event (over 1300 events) or per tick would add.
constexpr std::size_t kBlockSlack = 64;
constexpr std::size_t kByteSlack = 16 * 1024;
constexpr std::size_t kResidentSlackKiB = 1024;

// AddressSanitizer keeps freed memory in quarantine, so the resident set
// grows with every allocation made; there only the live count can tell.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSetMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kResidentSetMeaningful = false;
#else
constexpr bool kResidentSetMeaningful = true;
#endif
#else
constexpr bool kResidentSetMeaningful = true;
#endif

constexpr RECT kNormal{25, 25, 100, 100};
constexpr RECT kLarger{25, 25, 145, 125};
constexpr RECT kClient{6, 25, 69, 69};  // the 75 x 75 window's client area, window coordinates
constexpr Pixel kWhite = 0xFFFFFF;

Instant TickTime(long long tick) { return kPeriod * tick; }

Bitmap ExpectedClient(const char* text)
{
    Bitmap expected(platform::Width(kClient), platform::Height(kClient), kWhite);
    platform::SystemFont().drawText(expected, 0, 0, text, 0x000000, kWhite, expected.bounds());
    return expected;
}

bool ClientShows(const Bitmap& screen, const Bitmap& expected)
{
    if (screen.width() != platform::Width(kNormal) || screen.height() != platform::Height(kNormal))
        return false;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if (screen.at(kClient.left + x, kClient.top + y) != expected.at(x, y))
                return false;
    return true;
}

// The main window's ticks, counted on their way to the program.
long long g_ticks = 0;
WNDPROC g_programProc = nullptr;

LRESULT CountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == 1)
        ++g_ticks;
    return CallWindowProcA(g_programProc, hwnd, message, wParam, lParam);
}

struct Checkpoint {
    long long tick = 0;
    LiveAllocations live;
    std::size_t residentKiB = 0;
};

class SoakRun {
public:
    SoakRun()
    {
        // Everything the run records is allocated before it starts, so the
        // recording itself does not show as growth.
        checkpoints_.reserve(kTicks / kCheckpointTicks + 1);
        beforeLastTick_ = Bitmap(platform::Width(kNormal), platform::Height(kNormal));
        afterLastTick_ = beforeLastTick_;
    }

    int run()
    {
        platform::HeadlessBackend& backend = session_.backend();
        backend.at(milliseconds(10), [] {
            HWND hwnd = theApp.m_pMainWnd->m_hWnd;
            g_programProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
        });
        scheduleCycle(0);
        scheduleCheckpoint(1);
        snapshotAt(TickTime(kTicks - 1) + milliseconds(1), beforeLastTick_);
        snapshotAt(TickTime(kTicks) + milliseconds(1), afterLastTick_);
        backend.requestClose(TickTime(kTicks) + milliseconds(100), kMainSurface);
        g_ticks = 0;
        return session_.runProgram();
    }

    const std::vector<Checkpoint>& checkpoints() const { return checkpoints_; }
    std::size_t displayEvents() const { return displayEvents_; }
    std::size_t sleeps() { return session_.backend().sleepCount(); }
    const Bitmap& beforeLastTick() const { return beforeLastTick_; }
    const Bitmap& afterLastTick() const { return afterLastTick_; }

private:
    // One round, a quarter of a second off the ticks: minimise, restore,
    // resize larger, resize back. Each round schedules the next, so the
    // script stays the same size all along.
    void scheduleCycle(long long cycle)
    {
        const Instant start = TickTime(cycle * kCycleTicks) + milliseconds(250);
        // The last rounds end well before the last ticks, which are checked.
        if (start + seconds(60) > TickTime(kTicks - 10))
            return;
        platform::HeadlessBackend& backend = session_.backend();
        backend.changeState(start, kMainSurface, SurfaceState::Minimized);
        backend.changeState(start + seconds(10), kMainSurface, SurfaceState::Normal);
        backend.configure(start + seconds(20), kMainSurface, kLarger);
        backend.configure(start + seconds(30), kMainSurface, kNormal);
        displayEvents_ += 4;
        backend.at(start + seconds(30), [this, cycle] { scheduleCycle(cycle + 1); });
    }

    void scheduleCheckpoint(long long index)
    {
        const long long tick = index * kCheckpointTicks;
        if (tick > kTicks)
            return;
        // Just before the tick, a moment when nothing is being handled.
        session_.backend().at(TickTime(tick) - milliseconds(125), [this, index, tick] {
            checkpoints_.push_back(Checkpoint{tick, CurrentLiveAllocations(), ResidentKiB()});
            scheduleCheckpoint(index + 1);
        });
    }

    void snapshotAt(Instant when, Bitmap& into)
    {
        session_.backend().at(when, [this, &into] {
            session_.desktop().presentDamage();
            into = session_.backend().surface(kMainSurface)->screen;
        });
    }

    SoakSession session_{TickTime(kTicks) + seconds(10), seconds(1800)};
    std::vector<Checkpoint> checkpoints_;
    std::size_t displayEvents_ = 0;
    Bitmap beforeLastTick_;
    Bitmap afterLastTick_;
};

TEST(Soak, AMillionTicksKeepMemoryFlatAndTheBlinkRight)
{
    const Bitmap greeting = ExpectedClient("Hello World");
    const Bitmap blank = ExpectedClient("");
    SoakRun soak;
    const int status = soak.run();
    EXPECT_EQ(status, 0);

    // Every tick came, once: a million of them by the close.
    EXPECT_EQ(g_ticks, kTicks);
    // Idle between ticks: one sleep per tick and per display event, and
    // the few around the start, the checkpoints and the close.
    const std::size_t scripted = soak.displayEvents() + soak.checkpoints().size() + 10;
    EXPECT_LE(soak.sleeps(), static_cast<std::size_t>(kTicks) + scripted);

    // Tick 999,999 (odd) drew the greeting, tick 1,000,000 painted it over.
    EXPECT_TRUE(ClientShows(soak.beforeLastTick(), greeting));
    EXPECT_TRUE(ClientShows(soak.afterLastTick(), blank));

    const std::vector<Checkpoint>& checkpoints = soak.checkpoints();
    ASSERT_EQ(checkpoints.size(), static_cast<std::size_t>(kTicks / kCheckpointTicks));
    const auto warm = std::find_if(checkpoints.begin(), checkpoints.end(),
                                   [](const Checkpoint& c) { return c.tick >= kWarmUpTicks; });
    ASSERT_NE(warm, checkpoints.end());
    for (const Checkpoint& c : checkpoints) {
        std::printf("soak: tick %7lld  live %5zu blocks %8zu bytes  VmRSS %6zu KiB\n", c.tick, c.live.blocks,
                    c.live.bytes, c.residentKiB);
    }
    for (auto c = warm; c != checkpoints.end(); ++c) {
        EXPECT_LE(c->live.blocks, warm->live.blocks + kBlockSlack) << "at tick " << c->tick;
        EXPECT_LE(c->live.bytes, warm->live.bytes + kByteSlack) << "at tick " << c->tick;
        if (kResidentSetMeaningful) {
            EXPECT_LE(c->residentKiB, warm->residentKiB + kResidentSlackKiB) << "at tick " << c->tick;
        }
    }
}

} // namespace
} // namespace soak
