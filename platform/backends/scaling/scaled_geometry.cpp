#include "platform/backends/scaling/scaled_geometry.h"

#include <algorithm>
#include <cstdint>

#include "platform/api/rect.h"

namespace platform::scaling {

namespace {

LONG Multiply(LONG value, int factor)
{
    return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(value) * factor, INT32_MIN, INT32_MAX));
}

} // namespace

LONG FloorDivide(LONG value, int factor)
{
    const LONG quotient = value / factor;
    return (value % factor != 0 && value < 0) ? quotient - 1 : quotient;
}

LONG CeilDivide(LONG value, int factor)
{
    const LONG quotient = value / factor;
    return (value % factor != 0 && value > 0) ? quotient + 1 : quotient;
}

RECT ToPhysical(const RECT& logical, int factor)
{
    return RECT{Multiply(logical.left, factor), Multiply(logical.top, factor), Multiply(logical.right, factor),
                Multiply(logical.bottom, factor)};
}

SIZE ToPhysical(SIZE logical, int factor)
{
    return SIZE{Multiply(logical.cx, factor), Multiply(logical.cy, factor)};
}

POINT ToPhysical(POINT logical, int factor)
{
    return POINT{SaturatingAdd(Multiply(logical.x, factor), factor / 2),
                 SaturatingAdd(Multiply(logical.y, factor), factor / 2)};
}

POINT ToLogical(POINT physical, int factor)
{
    return POINT{FloorDivide(physical.x, factor), FloorDivide(physical.y, factor)};
}

RECT CoveringLogical(const RECT& physical, int factor)
{
    if (IsEmpty(physical))
        return RECT{};
    return RECT{FloorDivide(physical.left, factor), FloorDivide(physical.top, factor),
                CeilDivide(physical.right, factor), CeilDivide(physical.bottom, factor)};
}

RECT InsideLogical(const RECT& physical, int factor)
{
    const RECT inside{CeilDivide(physical.left, factor), CeilDivide(physical.top, factor),
                      FloorDivide(physical.right, factor), FloorDivide(physical.bottom, factor)};
    return IsEmpty(inside) ? RECT{inside.left, inside.top, inside.left, inside.top} : inside;
}

RECT PlacedLogical(const RECT& physical, int factor)
{
    const LONG left = FloorDivide(physical.left, factor);
    const LONG top = FloorDivide(physical.top, factor);
    const LONG width = CeilDivide(std::max<LONG>(Width(physical), 0), factor);
    const LONG height = CeilDivide(std::max<LONG>(Height(physical), 0), factor);
    return RECT{left, top, SaturatingAdd(left, width), SaturatingAdd(top, height)};
}

} // namespace platform::scaling
