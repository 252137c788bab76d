// What follows a change of the monitors or the screen (one plugged in or
// out, a new primary, the screen resized), as the original platform does
// on a display change.
#pragma once

#include "platform/api/types.h"

namespace platform {

class Desktop;

// Every top-level window hears WM_DISPLAYCHANGE when a monitor changed
// (not for a work area alone). Where the platform places
// windows itself (no manager, or one like twm that does not maximise), a
// maximised window refits to its monitor's work area, an iconic bar goes
// to its monitor's bottom-left, and a window left on no monitor, or one
// restored to a place on none, comes onto the nearest. A manager that
// places windows does that itself, and the core takes what it reports
// rather than asking for something else on top. Where the origin moved by
// `originShift` (another monitor became the primary), the places windows
// are restored to move with it, as their surfaces did.
void FollowDisplayChange(Desktop& desktop, POINT originShift);

} // namespace platform
