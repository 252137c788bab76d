#include "platform/backends/scaling/scaled_geometry.h"

#include <algorithm>
#include <cstdint>

#include "platform/api/integer_division.h"
#include "platform/api/rect.h"

namespace platform::scaling {

namespace {

constexpr long long kSteps = ScaleFactor::kSteps;

LONG Saturated(long long value) { return static_cast<LONG>(std::clamp<long long>(value, INT32_MIN, INT32_MAX)); }

LONG Up(LONG logical, ScaleFactor scale)
{
    return Saturated(RoundedQuotient(static_cast<long long>(logical) * scale.quarters(), kSteps));
}

} // namespace

LONG FloorDivide(LONG value, int factor) { return Saturated(FloorQuotient(value, factor)); }

LONG CeilDivide(LONG value, int factor) { return Saturated(CeilQuotient(value, factor)); }

RECT ToPhysical(const RECT& logical, ScaleFactor scale)
{
    return RECT{Up(logical.left, scale), Up(logical.top, scale), Up(logical.right, scale), Up(logical.bottom, scale)};
}

SIZE ToPhysical(SIZE logical, ScaleFactor scale) { return SIZE{Up(logical.cx, scale), Up(logical.cy, scale)}; }

POINT ToPhysical(POINT logical, ScaleFactor scale)
{
    // (2 x + 1) / 2 is the middle of logical pixel x.
    const auto middle = [scale](LONG v) {
        return Saturated(FloorQuotient((2LL * v + 1) * scale.quarters(), 2 * kSteps));
    };
    return POINT{middle(logical.x), middle(logical.y)};
}

POINT ToLogical(POINT physical, ScaleFactor scale)
{
    const auto of = [scale](LONG v) { return Saturated(FloorQuotient((2LL * v + 1) * kSteps, 2LL * scale.quarters())); };
    return POINT{of(physical.x), of(physical.y)};
}

RECT CoveringLogical(const RECT& physical, ScaleFactor scale)
{
    if (IsEmpty(physical))
        return RECT{};
    const long long q = scale.quarters();
    return RECT{Saturated(FloorQuotient(physical.left * kSteps, q)), Saturated(FloorQuotient(physical.top * kSteps, q)),
                Saturated(CeilQuotient(physical.right * kSteps, q)),
                Saturated(CeilQuotient(physical.bottom * kSteps, q))};
}

RECT InsideLogical(const RECT& physical, ScaleFactor scale)
{
    const long long q = scale.quarters();
    const RECT inside{Saturated(CeilQuotient(physical.left * kSteps, q)), Saturated(CeilQuotient(physical.top * kSteps, q)),
                      Saturated(FloorQuotient(physical.right * kSteps, q)),
                      Saturated(FloorQuotient(physical.bottom * kSteps, q))};
    return IsEmpty(inside) ? RECT{inside.left, inside.top, inside.left, inside.top} : inside;
}

RECT PlacedLogical(const RECT& physical, ScaleFactor scale)
{
    const long long q = scale.quarters();
    if (!scale.isWhole()) {
        const auto down = [q](LONG v) { return Saturated(RoundedQuotient(v * kSteps, q)); };
        const RECT placed{down(physical.left), down(physical.top), down(physical.right), down(physical.bottom)};
        return RECT{placed.left, placed.top, std::max(placed.left, placed.right), std::max(placed.top, placed.bottom)};
    }
    const int factor = scale.ceilWhole();
    const LONG left = FloorDivide(physical.left, factor);
    const LONG top = FloorDivide(physical.top, factor);
    const LONG width = CeilDivide(std::max<LONG>(Width(physical), 0), factor);
    const LONG height = CeilDivide(std::max<LONG>(Height(physical), 0), factor);
    return RECT{left, top, SaturatingAdd(left, width), SaturatingAdd(top, height)};
}

} // namespace platform::scaling
