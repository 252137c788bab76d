// How closely the visible changes keep to a fixed period.
//
// The reference is the first change itself: tick k is due at t0 + k * P, so
// error_k = t_k - (t0 + k * P), with k the nearest whole number of periods
// since t0. Anchoring on an observed change rather than on the program's
// own (invisible) start keeps the start-up time out of the figure; what is
// left is each tick's wake-up and drawing latency against the first one's.
// Drift is the slope of error_k over k, scaled to 1000 ticks: a schedule
// computed as "now + P" instead of "previous + P" gains every tick's latency
// on every tick and shows a steady slope; a drift-free one stays flat
// however long it runs. The slope is the Theil-Sen estimate (the median of
// the slopes between all pairs of ticks), so one late wake-up near either
// end of a short run, which the machine's scheduler gives now and then,
// cannot pass for drift the way it would in a least-squares fit.
#pragma once

#include <vector>

#include "monotonic_clock.h"

namespace bench {

struct TickSchedule {
    int changes = 0;             // visible changes seen, the first included
    int missed = 0;              // periods that brought no change
    int extra = 0;               // changes beyond one per period
    double medianAbsErrorMs = 0;
    double p99AbsErrorMs = 0;
    double maxAbsErrorMs = 0;
    double meanErrorMs = 0;      // signed: late is positive
    double driftMsPer1000Ticks = 0;
};

// `changes` are the times of the visible changes, in order.
TickSchedule AnalyseSchedule(const std::vector<Nanoseconds>& changes, Nanoseconds period);

// The nearest-rank percentile (0..100) of `values`; 0 when empty.
double Percentile(std::vector<double> values, double percent);
double Median(std::vector<double> values);

} // namespace bench
