// Integer division that rounds the way pixel geometry needs, exactly, with
// no floating point: towards negative infinity, towards positive infinity,
// and to the nearest with a half away from zero. `by` is positive.
#pragma once

namespace platform {

constexpr long long FloorQuotient(long long value, long long by)
{
    const long long quotient = value / by;
    return (value % by != 0 && value < 0) ? quotient - 1 : quotient;
}

constexpr long long CeilQuotient(long long value, long long by)
{
    const long long quotient = value / by;
    return (value % by != 0 && value > 0) ? quotient + 1 : quotient;
}

// A half goes away from zero, so a rectangle and its mirror image across the
// origin round alike.
constexpr long long RoundedQuotient(long long value, long long by)
{
    return value >= 0 ? (2 * value + by) / (2 * by) : -((-2 * value + by) / (2 * by));
}

} // namespace platform
