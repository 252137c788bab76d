#include "allocation_tracker.h"

#include <cstdlib>
#include <new>

namespace testing_support {
namespace {
void* g_watched = nullptr;
std::size_t g_deletes = 0;

void Count(void* p)
{
    if (p != nullptr && p == g_watched)
        ++g_deletes;
}
} // namespace

void AllocationTracker::watch(void* object)
{
    g_watched = object;
    g_deletes = 0;
}

std::size_t AllocationTracker::deletesOf(void* object) { return object == g_watched ? g_deletes : 0; }

void AllocationTracker::stop() { g_watched = nullptr; }

} // namespace testing_support

void* operator new(std::size_t size)
{
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    testing_support::Count(p);
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    testing_support::Count(p);
    std::free(p);
}
