// Conversions between the logical pixels everything above the backends works
// in (96 DPI) and the physical pixels of a desktop scaled by a whole factor.
// Positions scale exactly one way; coming back, each kind of rectangle is
// rounded the way its users need.
#pragma once

#include "platform/api/types.h"

namespace platform::scaling {

// Division that rounds towards negative infinity, so the S x S block of a
// logical pixel maps back to it on both sides of the origin.
LONG FloorDivide(LONG value, int factor);
LONG CeilDivide(LONG value, int factor);

RECT ToPhysical(const RECT& logical, int factor);
SIZE ToPhysical(SIZE logical, int factor);
// The middle of the logical pixel's block.
POINT ToPhysical(POINT logical, int factor);

// The logical pixel a physical one lies in.
POINT ToLogical(POINT physical, int factor);
// Every logical pixel that touches `physical`: for damage.
RECT CoveringLogical(const RECT& physical, int factor);
// The logical pixels wholly inside `physical`: for the screen and the work
// area, so a window sized to them never reaches past what is there.
RECT InsideLogical(const RECT& physical, int factor);
// A window the display placed at `physical`: its logical origin is the pixel
// its corner lies in, and its size covers all of it.
RECT PlacedLogical(const RECT& physical, int factor);

} // namespace platform::scaling
