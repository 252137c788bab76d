// Counts what the process has allocated through operator new and not yet
// freed, by a replacement of the global allocation functions in the soak
// binary. Blocks are measured by the allocator's own usable size, so the
// count is exact whatever size a delete is told.
#pragma once

#include <cstddef>

namespace soak {

struct LiveAllocations {
    std::size_t blocks = 0;
    std::size_t bytes = 0;
};

LiveAllocations CurrentLiveAllocations();

// The process's resident set (VmRSS) in KiB, or 0 when /proc cannot tell.
std::size_t ResidentKiB();

} // namespace soak
