#include "failing_device_contexts.h"

#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/api/process_api.h"
#include "platform/text/quoted_value.h"

namespace seams {

HDC FailingDeviceContexts::acquire(HWND window, platform::DCKind kind)
{
    if (kind == platform::DCKind::Client && desktop_.now() < until_)
        return nullptr;
    return desktop_.deviceContexts().acquire(window, kind);
}

void FailGetDCUntil(platform::Instant until)
{
    platform::Desktop& desktop = platform::Desktop::get();
    desktop.setDeviceContextSource(std::make_unique<FailingDeviceContexts>(desktop, until));
}

std::optional<std::chrono::milliseconds> ParseFailureMilliseconds(std::string_view text)
{
    unsigned long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end ||
        value > static_cast<unsigned long long>(kLongestFailure.count()))
        return std::nullopt;
    return std::chrono::milliseconds(value);
}

void FailGetDCFromEnvironment()
{
    const char* value = std::getenv("KELVARO_FAIL_GETDC_MS");
    if (value == nullptr || *value == '\0')
        return;
    if (const auto failing = ParseFailureMilliseconds(value)) {
        FailGetDCUntil(*failing);
        return;
    }
    platform::ReportError("ignoring KELVARO_FAIL_GETDC_MS=" + platform::QuotedValue(value) +
                          ": expected milliseconds from 0 to " + std::to_string(kLongestFailure.count()));
}

} // namespace seams
