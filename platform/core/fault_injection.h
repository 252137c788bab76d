// Failures the platform can be told to make, so the paths that handle them
// run in tests and in demonstrations. Nothing here fails on its own.
#pragma once

#include "platform/backends/backend.h"

namespace platform {

class FaultInjection {
public:
    // GetDC returns null until the clock reaches `until`.
    static void failGetDCUntil(Instant until);
    static bool getDCFails(Instant now);

    // KELVARO_FAIL_GETDC_MS=N makes GetDC fail for the first N milliseconds.
    static void readEnvironment();
    static void reset();
};

} // namespace platform
