#include "platform/backends/x11/x11_server_clock.h"

#include <chrono>

#include <gtest/gtest.h>

namespace platform::x11 {
namespace {

using std::chrono::milliseconds;

TEST(X11ServerClock, StampsKeepTheirSpacingAndNeverLieInTheFuture)
{
    ServerClock clock;
    const Instant first = clock.toInstant(1000, milliseconds(5000));
    EXPECT_EQ(first, milliseconds(5000));
    // Handled 3 ms late: still 250 ms after the first event, as stamped.
    EXPECT_EQ(clock.toInstant(1250, milliseconds(5253)), milliseconds(5250));
    // A stamp that would land after "now" (the first event was handled
    // late) is pulled back to now, and the offset learns from it.
    EXPECT_EQ(clock.toInstant(1400, milliseconds(5380)), milliseconds(5380));
    EXPECT_EQ(clock.toInstant(1500, milliseconds(5600)), milliseconds(5480));
}

TEST(X11ServerClock, ResultsNeverRunBackwards)
{
    ServerClock clock;
    const Instant a = clock.toInstant(2000, milliseconds(9000));
    // Out-of-order stamps from different devices.
    const Instant b = clock.toInstant(1990, milliseconds(9001));
    EXPECT_GE(b, a);
}

TEST(X11ServerClock, TheThirtyTwoBitCounterWraps)
{
    ServerClock clock;
    const Instant before = clock.toInstant(0xFFFFFF00u, milliseconds(100000));
    const Instant after = clock.toInstant(0x00000100u, milliseconds(100000 + 0x200));
    EXPECT_EQ(after - before, milliseconds(0x200));
    // A late event from just before the wrap is not taken for 49 days later.
    const Instant late = clock.toInstant(0xFFFFFFF0u, milliseconds(100000 + 0x201));
    EXPECT_LE(late, milliseconds(100000 + 0x201));
}

} // namespace
} // namespace platform::x11
