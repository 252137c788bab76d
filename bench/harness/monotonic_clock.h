// The one clock the harness measures with: the kernel's monotonic clock,
// which is also the clock both programs schedule their ticks on.
#pragma once

#include <ctime>

namespace bench {

using Nanoseconds = long long;

inline Nanoseconds MonotonicNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<Nanoseconds>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

constexpr Nanoseconds kMillisecond = 1'000'000;
constexpr Nanoseconds kSecond = 1'000'000'000;

inline double ToMs(Nanoseconds ns) { return static_cast<double>(ns) / 1e6; }

} // namespace bench
