// The one table of system metrics: this platform's classic values at 96 DPI,
// and the screen's size from the display. GetSystemMetrics is thin over it.
#pragma once

#include "platform/api/types.h"

namespace platform {

// The SM_ metric `index`; 0 for one the platform does not have.
int SystemMetric(int index);
// How long after a press a second one makes a double-click, in milliseconds.
UINT DoubleClickTime();

} // namespace platform
