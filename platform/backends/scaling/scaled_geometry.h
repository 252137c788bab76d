// Conversions between the logical pixels everything above the backends works
// in (96 DPI) and the physical pixels of a scaled desktop. Positions going
// down are multiplied by the scale, rounded half away from zero; coming
// back, each kind of rectangle is divided and rounded the way its users
// need. At a whole scale every logical pixel is an S x S block, and the
// conversions are exact.
#pragma once

#include "platform/api/types.h"
#include "platform/backends/scale_factor.h"

namespace platform::scaling {

// Division that rounds towards negative infinity, so the S x S block of a
// logical pixel maps back to it on both sides of the origin.
LONG FloorDivide(LONG value, int factor);
LONG CeilDivide(LONG value, int factor);

// Each edge times the scale, rounded half away from zero, as a window of a
// program that knows nothing of DPI is placed: (25, 25)-(100, 100) at 1.5
// is (38, 38)-(150, 150).
RECT ToPhysical(const RECT& logical, ScaleFactor scale);
SIZE ToPhysical(SIZE logical, ScaleFactor scale);
// The physical pixel under the middle of the logical one.
POINT ToPhysical(POINT logical, ScaleFactor scale);

// The logical pixel the middle of a physical one lies in.
POINT ToLogical(POINT physical, ScaleFactor scale);
// Every logical pixel that touches `physical`: for damage.
RECT CoveringLogical(const RECT& physical, ScaleFactor scale);
// The logical pixels wholly inside `physical`: for the screen and the work
// area, so a window sized to them never reaches past what is there.
RECT InsideLogical(const RECT& physical, ScaleFactor scale);
// A window the display placed at `physical`. At a whole scale its logical
// origin is the pixel its corner lies in and its size covers all of it; at
// a fractional one each edge is divided, rounded half away from zero, so
// that ToPhysical of a logical rectangle comes back as that rectangle.
RECT PlacedLogical(const RECT& physical, ScaleFactor scale);

} // namespace platform::scaling
