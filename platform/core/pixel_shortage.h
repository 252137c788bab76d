// What the platform says when memory for a window's pixels runs out: one
// line when a shortage begins, none for each tick or size while it lasts.
#pragma once

#include <string>

#include "platform/api/types.h"
#include "platform/core/window.h"

namespace platform {

// "not enough memory for a 3840 × 2160 window", for an outer rectangle.
std::string NotEnoughMemoryFor(const RECT& outer);

// Says on standard error that the window lacks pixels, when it lacks them
// now and did not before: once for each shortage, however long it lasts.
void ReportPixelShortage(const Window& window, bool lackedBefore);

} // namespace platform
