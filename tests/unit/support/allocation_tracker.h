// Counts how often the program deletes one watched object, through a
// replacement of the global operator delete in the test binary.
#pragma once

#include <cstddef>

namespace testing_support {

class AllocationTracker {
public:
    static void watch(void* object);
    static std::size_t deletesOf(void* object);
    static void stop();
};

} // namespace testing_support
