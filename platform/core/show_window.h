// Showing, hiding, minimising, maximising and restoring: every SW_ command
// is a target placement and whether the window takes activation.
#pragma once

#include "platform/api/types.h"

namespace platform {

class Window;

// Carries out SW_ `command` (SW_SHOWDEFAULT takes the process's start-up
// state); returns whether the window was visible before. Unknown commands
// change nothing.
bool ShowWindowInternal(Window& window, int command);

} // namespace platform
