// What the kernel counts for a running process, read from /proc.
//
// CPU time comes from each thread's schedstat (nanoseconds the scheduler ran
// it), not from utime + stime in /proc/PID/stat: those advance in whole
// clock ticks of 10 ms, coarser than a minute of this program's ticks
// costs. Context switches are summed over the threads for the same reason
// of completeness, although both programs have one thread.
#pragma once

#include <sys/types.h>

#include "monotonic_clock.h"

namespace bench {

struct ProcessSample {
    bool valid = false;
    Nanoseconds takenAt = 0;
    Nanoseconds cpu = 0;                   // on-CPU time of all threads
    long long voluntarySwitches = 0;       // the thread slept: each is one wake-up afterwards
    long long involuntarySwitches = 0;     // the thread was preempted
    long long peakRssKiB = 0;              // VmHWM
    long long rssKiB = 0;                  // VmRSS
};

ProcessSample SampleProcess(pid_t pid);

} // namespace bench
