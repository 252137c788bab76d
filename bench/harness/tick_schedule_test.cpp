// The schedule analysis on made-up change times: what the harness reports
// must tell a drift-free schedule from a drifting one and count what the
// display never showed.
#include <gtest/gtest.h>

#include "tick_schedule.h"

using bench::AnalyseSchedule;
using bench::kMillisecond;
using bench::Nanoseconds;

namespace {

constexpr Nanoseconds kPeriod = 500 * kMillisecond;

// Deadlines at start + k * period, each shown `latency(k)` late.
template <typename Latency>
std::vector<Nanoseconds> DriftFree(int ticks, Latency latency)
{
    std::vector<Nanoseconds> times;
    for (int k = 0; k < ticks; ++k)
        times.push_back(1'000 * kMillisecond + k * kPeriod + latency(k));
    return times;
}

TEST(TickSchedule, ADriftFreeScheduleWithJitterHasNoDrift)
{
    // A 0..0.9 ms sawtooth, like poll()'s millisecond rounding, and one
    // late wake-up near the end that must not pass for drift.
    auto times = DriftFree(120, [](int k) { return (k * 3 % 10) * kMillisecond / 10; });
    times[117] += 8 * kMillisecond;
    const auto s = AnalyseSchedule(times, kPeriod);
    EXPECT_EQ(s.changes, 120);
    EXPECT_EQ(s.missed, 0);
    EXPECT_EQ(s.extra, 0);
    EXPECT_LT(std::abs(s.driftMsPer1000Ticks), 1.0);
    EXPECT_NEAR(s.maxAbsErrorMs, 8.1, 1e-9);
    EXPECT_LE(s.medianAbsErrorMs, 0.9);
}

TEST(TickSchedule, ReloadingFromNowDriftsByTheLatencyPerTick)
{
    // next = now + period: each tick's 0.2 ms latency carries into all later ones.
    std::vector<Nanoseconds> times;
    Nanoseconds t = 0;
    for (int k = 0; k < 200; ++k) {
        times.push_back(t);
        t += kPeriod + kMillisecond / 5;
    }
    const auto s = AnalyseSchedule(times, kPeriod);
    EXPECT_NEAR(s.driftMsPer1000Ticks, 200.0, 1e-6);
    EXPECT_NEAR(s.maxAbsErrorMs, 199 * 0.2, 1e-6);
}

TEST(TickSchedule, GapsAndDoubleChangesAreCountedNotMisread)
{
    auto times = DriftFree(10, [](int) { return Nanoseconds{0}; });
    times.erase(times.begin() + 4, times.begin() + 6);          // two ticks never showed
    times.insert(times.begin() + 2, times[1] + 3 * kMillisecond);  // one tick showed twice
    const auto s = AnalyseSchedule(times, kPeriod);
    EXPECT_EQ(s.missed, 2);
    EXPECT_EQ(s.extra, 1);
    // The ticks after the gap are still on time: they keep their own numbers.
    EXPECT_EQ(s.maxAbsErrorMs, 0.0);
}

TEST(TickSchedule, PercentilesUseTheNearestRank)
{
    std::vector<double> values;
    for (int i = 1; i <= 100; ++i)
        values.push_back(i);
    EXPECT_EQ(bench::Percentile(values, 99), 99);
    EXPECT_EQ(bench::Percentile(values, 100), 100);
    EXPECT_EQ(bench::Percentile({5.0}, 99), 5);
    EXPECT_EQ(bench::Median({3.0, 1.0, 2.0, 10.0}), 2.5);
    EXPECT_EQ(bench::Percentile({}, 50), 0);
}

} // namespace
