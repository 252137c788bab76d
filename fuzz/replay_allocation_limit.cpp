// The fuzzers run with a 2 GiB limit on a single allocation; an input that
// needs more is a finding there, so the replay fails on it too instead of
// swapping. Kept in its own file so the compiler cannot inline these into
// callers and mistake free() for a mismatched deallocation.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
constexpr std::size_t kAllocationLimit = std::size_t{2048} << 20;
}

void* operator new(std::size_t size)
{
    if (size > kAllocationLimit) {
        std::fprintf(stderr, "replay: one allocation of %zu bytes, over the fuzzers' 2 GiB limit\n", size);
        std::abort();
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The array and nothrow forms call these by default.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
