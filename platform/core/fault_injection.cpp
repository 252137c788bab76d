#include "platform/core/fault_injection.h"

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/api/process_api.h"
#include "platform/text/quoted_value.h"

namespace platform {
namespace {
std::optional<Instant> g_getDCFailsUntil;
}

void FaultInjection::failGetDCUntil(Instant until) { g_getDCFailsUntil = until; }

bool FaultInjection::getDCFails(Instant now) { return g_getDCFailsUntil && now < *g_getDCFailsUntil; }

void FaultInjection::readEnvironment()
{
    const char* value = std::getenv("KELVARO_FAIL_GETDC_MS");
    if (value == nullptr || *value == '\0')
        return;
    char* end = nullptr;
    long ms = std::strtol(value, &end, 10);
    if (*end != '\0' || ms < 0) {
        ReportError("ignoring KELVARO_FAIL_GETDC_MS=" + QuotedValue(value) + ": expected milliseconds");
        return;
    }
    g_getDCFailsUntil = std::chrono::milliseconds(ms);
}

void FaultInjection::reset() { g_getDCFailsUntil.reset(); }

} // namespace platform
