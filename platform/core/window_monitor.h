// Which monitor a window is on, in the core's coordinates: the one that
// holds most of it, else the nearest, as the original platform picks one
// for a window.
#pragma once

#include "platform/backends/backend.h"
#include "platform/core/window.h"

namespace platform {

Monitor MonitorOf(const Backend& backend, const RECT& rect);
// A minimised window is on the monitor it is restored to.
Monitor MonitorOfWindow(const Backend& backend, const Window& window);

} // namespace platform
