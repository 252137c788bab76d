// A DC source that refuses client-area DCs for a while, put in front of the
// desktop's own table, so that the paths coping with a GetDC failure (the
// failure report, the retry on the next tick) run in tests and in the
// fault demonstration. The shipped program has no such switch.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "platform/core/desktop.h"

namespace seams {

class FailingDeviceContexts final : public platform::DeviceContextSource {
public:
    FailingDeviceContexts(platform::Desktop& desktop, platform::Instant until) : desktop_(desktop), until_(until) {}

    HDC acquire(HWND window, platform::DCKind kind) override;

private:
    platform::Desktop& desktop_;
    platform::Instant until_;
};

// GetDC on the running desktop fails until its clock reaches `until`.
void FailGetDCUntil(platform::Instant until);

// The longest failure KELVARO_FAIL_GETDC_MS may ask for: a day.
constexpr std::chrono::milliseconds kLongestFailure = std::chrono::hours(24);

// KELVARO_FAIL_GETDC_MS's value: whole milliseconds from 0 up to
// kLongestFailure; none for anything else.
std::optional<std::chrono::milliseconds> ParseFailureMilliseconds(std::string_view text);

// Reads KELVARO_FAIL_GETDC_MS and, when it is set, fails GetDC on the running
// desktop for that long from the start. A value that is malformed or out of
// range gets one warning line and is ignored.
void FailGetDCFromEnvironment();

} // namespace seams
