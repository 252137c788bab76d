// The monitors the X11 backend works with, from what the server lists: each
// within the screen, one primary, the manager's work area shared out, and
// RandR's notices (the server's, not a client's) asking for them again.
#include "platform/backends/x11/x11_monitors.h"

#include <cstring>
#include <unordered_map>

#include <gtest/gtest.h>

#include "platform/backends/x11/x11_event_decoding.h"

namespace platform::x11 {
namespace {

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
    constexpr std::uint8_t kRandr = 89;
    Atoms atoms;
    const std::unordered_map<xcb_window_t, SurfaceId> surfaces;
    const DisplaySnapshot withRandr{atoms, 0x100, surfaces, XCB_WINDOW_NONE, XCB_WINDOW_NONE, kRandr};
    const DisplaySnapshot withoutRandr{atoms, 0x100, surfaces, XCB_WINDOW_NONE, XCB_WINDOW_NONE, 0};
    const auto event = [](std::uint8_t type) {
        xcb_generic_event_t raw{};
        raw.response_type = type;
        return raw;
    };
    const auto asks = [](const Notice& notice) {
        return std::holds_alternative<notice::MonitorsMayHaveChanged>(notice.what);
    };
    for (const std::uint8_t type : {kRandr, static_cast<std::uint8_t>(kRandr + 1)}) {
        const xcb_generic_event_t real = event(type);
        EXPECT_TRUE(asks(DecodeEvent(&real, withRandr))) << int(type);
        EXPECT_EQ(DecodeEvent(&real, withRandr).surface, kNoSurface);
        EXPECT_FALSE(asks(DecodeEvent(&real, withoutRandr))) << "no RandR, no RandR notices";
        const xcb_generic_event_t forged = event(type | 0x80);
        EXPECT_TRUE(DecodeEvent(&forged, withRandr).empty()) << "a client's copy asks nothing";
    }
    const xcb_generic_event_t other = event(kRandr + 2);
    EXPECT_TRUE(DecodeEvent(&other, withRandr).empty());
}

} // namespace
} // namespace platform::x11
