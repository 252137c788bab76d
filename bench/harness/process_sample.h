// What the kernel counts for a running process, read from /proc.
//
// CPU time comes from each thread's schedstat (nanoseconds the scheduler ran
// it), not from utime + stime in /proc/PID/stat: those advance in whole
// clock ticks of 10 ms, coarser than a minute of this program's ticks
// costs. Context switches are summed over the threads for the same reason
// of completeness, although both programs have one thread.
#pragma once

#include <sys/types.h>

#include <string>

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

// What the process's memory costs the machine, from /proc/PID/smaps_rollup.
// Taken after sync(): the pages of a freshly built binary are dirty in the
// page cache until they are written back, and would count as the process's
// own until then.
struct MemorySample {
    bool valid = false;
    long long pssKiB = 0;           // resident pages, each shared one divided among its users
    long long privateDirtyKiB = 0;  // pages only this process has written: its real cost
};

ProcessSample SampleProcess(pid_t pid);
MemorySample SampleMemory(pid_t pid);

// Copies /proc/PID/smaps, the same figures mapping by mapping, to `path`.
void SaveMappings(pid_t pid, const std::string& path);

} // namespace bench
