// Where a minimised window goes when nothing else keeps it reachable (no
// window manager): a title bar of its own, SM_CXMINIMIZED x SM_CYMINIMIZED,
// at the bottom-left of the work area, as Windows without a shell arranges
// minimised windows: left to right along the bottom, then a row above.
#pragma once

#include "platform/api/types.h"

namespace platform {

class Desktop;
class Window;

// The first place in that arrangement no other iconic bar takes.
RECT IconicBarRect(Desktop& desktop, const Window& window);

} // namespace platform
