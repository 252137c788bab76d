#include "live_allocations.h"

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace soak {
namespace {
std::atomic<std::size_t> g_blocks{0};
std::atomic<std::size_t> g_bytes{0};

void Count(void* p)
{
    g_blocks.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed);
}

void Uncount(void* p)
{
    g_blocks.fetch_sub(1, std::memory_order_relaxed);
    g_bytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
}
} // namespace

LiveAllocations CurrentLiveAllocations()
{
    return LiveAllocations{g_blocks.load(std::memory_order_relaxed), g_bytes.load(std::memory_order_relaxed)};
}

std::size_t ResidentKiB()
{
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr)
        return 0;
    char line[256];
    std::size_t kib = 0;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kib = std::strtoul(line + 6, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

} // namespace soak

void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1)) {
        soak::Count(p);
        return p;
    }
    throw std::bad_alloc();
}

// The array and nothrow forms call these by default.
void operator delete(void* p) noexcept
{
    if (p == nullptr)
        return;
    soak::Uncount(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
