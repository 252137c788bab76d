// The monitors the X11 backend works with, from what the server lists: each
// within the screen, one primary, the manager's work area shared out, and
// RandR's notices (the server's, not a client's) asking for them again.
#include "platform/backends/x11/x11_monitors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <gtest/gtest.h>

#include "platform/backends/x11/x11_event_decoding.h"
#include "child_process.h"
#include "deadline.h"
#include "x11_backend_fixture.h"

namespace platform::x11 {
namespace {

// A monitor whose work area is its whole rectangle, as expected wherever no work area applies.
Monitor Whole(RECT rect, bool primary = false) { return Monitor{rect, rect, primary}; }

TEST(X11Monitors, WhatTheServerListsBecomesMonitorsOnTheScreen)
{
    const RECT screen{0, 0, 2048, 768};
    struct Case {
        const char* name;
        std::vector<ServerMonitor> listed;
        RECT screen;
        std::optional<RECT> workArea;
        MonitorList expected;
    };
    // The expected lists keep the server's order. In the shrunken screen the monitor marked
    // primary lies wholly beyond 640 x 480 and drops out, so the other, clipped, becomes primary.
    // A work area counts by its overlap with each monitor: {0, 30, 2048, 768} leaves the left one
    // {0, 30, 1024, 768}, while {0, 0, 1000, 700} misses the right one, which then keeps its full
    // rectangle.
    const Case cases[] = {
        {"nothing listed: the screen", {}, screen, std::nullopt, {Whole(screen, true)}},
        {"two, the primary on the right",
         {{{0, 0, 1024, 768}, false}, {{1024, 0, 2048, 768}, true}},
         screen,
         std::nullopt,
         {Whole({0, 0, 1024, 768}), Whole({1024, 0, 2048, 768}, true)}},
        {"none marked primary: the first",
         {{{0, 0, 1024, 768}, false}, {{1024, 0, 2048, 768}, false}},
         screen,
         std::nullopt,
         {Whole({0, 0, 1024, 768}, true), Whole({1024, 0, 2048, 768})}},
        {"the screen shrank under them: clipped, the primary gone",
         {{{1024, 0, 2048, 768}, true}, {{0, 0, 1024, 768}, false}},
         RECT{0, 0, 640, 480},
         std::nullopt,
         {Whole({0, 0, 640, 480}, true)}},
        {"all beyond the screen: the screen",
         {{{3000, 0, 4000, 768}, true}},
         screen,
         std::nullopt,
         {Whole(screen, true)}},
        {"one area under two names, the second primary: once, primary",
         {{{0, 0, 1024, 768}, false}, {{0, 0, 1024, 768}, true}, {{1024, 0, 2048, 768}, false}},
         screen,
         std::nullopt,
         {Whole({0, 0, 1024, 768}, true), Whole({1024, 0, 2048, 768})}},
        {"the desktop's work area shared out, a panel along the top of both",
         {{{0, 0, 1024, 768}, false}, {{1024, 0, 2048, 768}, true}},
         screen,
         RECT{0, 30, 2048, 768},
         {Monitor{{0, 0, 1024, 768}, {0, 30, 1024, 768}, false},
          Monitor{{1024, 0, 2048, 768}, {1024, 30, 2048, 768}, true}}},
        {"a work area beside a monitor counts for nothing there",
         {{{0, 0, 1024, 768}, true}, {{1024, 0, 2048, 768}, false}},
         screen,
         RECT{0, 0, 1000, 700},
         {Monitor{{0, 0, 1024, 768}, {0, 0, 1000, 700}, true}, Whole({1024, 0, 2048, 768})}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArrangeMonitors(c.listed, c.screen, c.workArea), c.expected) << c.name;
}

TEST(X11Monitors, OnlyTheServersRandrNoticesAskAgain)
{
    // The server assigns an extension's event codes at run time, so the decoder can know this one
    // only from the snapshot. 89 lies outside the core events' codes, so no core event is mistaken
    // for it.
    constexpr std::uint8_t kRandr = 89;
    Atoms atoms;
    const std::unordered_map<xcb_window_t, SurfaceId> surfaces;
    const DisplaySnapshot withRandr{atoms, 0x100, surfaces, XCB_WINDOW_NONE, XCB_WINDOW_NONE, kRandr};
    // A first event of 0 stands for a server without RandR; codes 89 and 90 then mean nothing.
    const DisplaySnapshot withoutRandr{atoms, 0x100, surfaces, XCB_WINDOW_NONE, XCB_WINDOW_NONE, 0};
    // Everything but the type stays zero, so the decoding under test has only the type to go by.
    const auto event = [](std::uint8_t type) {
        xcb_generic_event_t raw{};
        raw.response_type = type;
        return raw;
    };
    const auto asks = [](const Notice& notice) {
        return std::holds_alternative<notice::MonitorsMayHaveChanged>(notice.what);
    };
    // RandR has two event codes, the screen change at its first (89 here) and the general notify
    // right after it (90).
    for (const std::uint8_t type : {kRandr, static_cast<std::uint8_t>(kRandr + 1)}) {
        const xcb_generic_event_t real = event(type);
        EXPECT_TRUE(asks(DecodeEvent(&real, withRandr))) << int(type);
        EXPECT_EQ(DecodeEvent(&real, withRandr).surface, kNoSurface);
        EXPECT_FALSE(asks(DecodeEvent(&real, withoutRandr))) << "no RandR, no RandR notices";
        // The server sets the top bit of the type on whatever arrives through SendEvent, so 89
        // becomes 217.
        const xcb_generic_event_t forged = event(type | 0x80);
        EXPECT_TRUE(DecodeEvent(&forged, withRandr).empty()) << "a client's copy asks nothing";
    }
    // 91 is one past RandR's two codes and must not be claimed as its own.
    const xcb_generic_event_t other = event(kRandr + 2);
    EXPECT_TRUE(DecodeEvent(&other, withRandr).empty());
}

// Monitors another client sets on the server and takes away again, with
// xrandr --setmonitor and --delmonitor.
class X11MonitorsLive : public testing::X11BackendTest {
protected:
    // Runs xrandr to its end and is true only if it was found, started, and exited with code 0 in
    // time. Waiting for the exit keeps successive changes in order.
    static bool xrandr(const std::vector<std::string>& arguments)
    {
        const std::string program = kelvaro::xtest::FindProgram("xrandr");
        if (program.empty())
            return false;
        kelvaro::xtest::ChildProcess::Options options;
        options.argv = {program};
        options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
        options.discardStdout = true;
        std::string error;
        std::optional<kelvaro::xtest::ChildProcess> run = kelvaro::xtest::ChildProcess::Spawn(options, error);
        if (!run)
            return false;
        const auto status = run->waitForExit(kelvaro::xtest::Deadline(kelvaro::xtest::kPatience));
        return status && status->exited && status->code == 0;
    }
    // xrandr wants width/mm x height/mm + x + y. The 100s are a made-up physical size in
    // millimetres, which no check here depends on: {1024, 0, 2048, 768} becomes
    // "1024/100x768/100+1024+0".
    static std::string Geometry(const RECT& r)
    {
        return std::to_string(Width(r)) + "/100x" + std::to_string(Height(r)) + "/100+" + std::to_string(r.left) +
               "+" + std::to_string(r.top);
    }
};

TEST_F(X11MonitorsLive, TheBackendFollowsTheMonitorsTheServerHas)
{
    const RECT screen = observer_.screenRect();
    // Both halves use the same quotient as their shared edge, so they meet without gap or overlap
    // even when the width is odd.
    const RECT left{0, 0, Width(screen) / 2, Height(screen)};
    const RECT right{Width(screen) / 2, 0, Width(screen), Height(screen)};
    ASSERT_EQ(backend_->screenRect(), screen) << "one monitor: the screen";
    // Monitors that clients can define came with RandR 1.5, so an older server could not run this
    // test.
    xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(
        observer_.connection(), xcb_randr_query_version(observer_.connection(), 1, 5), nullptr);
    ASSERT_TRUE(version && (version->major_version > 1 || version->minor_version >= 5)) << "the server lacks RandR 1.5";
    std::free(version);

    // The monitors outlive the test on the server: they go whatever happens.
    struct Removal {
        // A failing ASSERT returns from the test, and this runs then too. After a full run the
        // names are already deleted, so xrandr's result is ignored here.
        ~Removal()
        {
            xrandr({"--delmonitor", "KelvaroTestLeft"});
            xrandr({"--delmonitor", "KelvaroTestRight"});
        }
    } removal;
    // Marks the place in the recorded events from which the DisplayChanged check below counts,
    // leaving out what start-up brought.
    std::size_t from = settle();
    // The screen's own output (Xvfb's "screen") goes to the right one,
    // which replaces the output's own monitor, as large as both. xrandr
    // marks neither primary, so the first the server lists is: the right.
    ASSERT_TRUE(xrandr({"--setmonitor", "KelvaroTestRight", Geometry(right), "screen"}))
        << "xrandr is missing or failed";
    // "none" makes a monitor without an output, since the right one has taken the only output
    // named here.
    ASSERT_TRUE(xrandr({"--setmonitor", "KelvaroTestLeft", Geometry(left), "none"}));
    // Waits for the final state and not for a first event, because two separate xrandr runs may be
    // noticed one at a time.
    EXPECT_TRUE(pumpUntil([&] { return backend_->screenRect() == right; }))
        << "the monitors are the server's, and (0, 0) moves to the primary's corner";
    EXPECT_FALSE(received(BackendEvent::Type::DisplayChanged, from).empty());
    const MonitorList two = backend_->monitors();
    EXPECT_EQ(two.size(), 2u);
    // Searches for the left half instead of indexing, so the check does not rest on the order of
    // the list.
    EXPECT_TRUE(std::any_of(two.begin(), two.end(), [&](const Monitor& m) { return m.rect == left && !m.primary; }));

    from = settle();
    ASSERT_TRUE(xrandr({"--delmonitor", "KelvaroTestLeft"}));
    ASSERT_TRUE(xrandr({"--delmonitor", "KelvaroTestRight"}));
    // Both conditions are needed: once the left monitor alone is gone one monitor remains, but it
    // is the right half and not the screen.
    EXPECT_TRUE(pumpUntil([&] { return backend_->monitors().size() == 1 && backend_->screenRect() == screen; }));
    EXPECT_FALSE(received(BackendEvent::Type::DisplayChanged, from).empty());
}

TEST_F(X11MonitorsLive, AClientsNoticeOfTheRootOrOfRandrChangesNothing)
{
    const RECT screen = observer_.screenRect();
    const std::size_t from = settle();
    // The first forgery claims that the root itself was resized to 100 x 60; the RandR one below
    // claims the same size, so believing either would show in screenRect().
    observer_.forgeConfigure(observer_.root(), RECT{0, 0, 100, 60});
    const std::uint8_t randr = RandrFirstEvent(observer_.connection());
    ASSERT_NE(randr, 0) << "the server lacks RandR";
    xcb_randr_screen_change_notify_event_t change{};
    change.response_type = randr;
    change.root = observer_.root();
    change.request_window = observer_.root();
    change.width = 100;
    change.height = 60;
    // Reaches the clients that selected structure events on the root. The server marks it as sent,
    // the only thing that tells it from a real notice.
    xcb_send_event(observer_.connection(), 0, observer_.root(), XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&change));
    // The server must have handled the forgeries before the backend's events are drained, or the
    // check for no change would pass without having tested anything.
    observer_.sync();
    drain();
    EXPECT_TRUE(received(BackendEvent::Type::DisplayChanged, from).empty());
    EXPECT_EQ(backend_->screenRect(), screen);
    EXPECT_EQ(backend_->monitors(), (MonitorList{Whole(screen, true)}));
}

} // namespace
} // namespace platform::x11
