// Rectangle arithmetic on right- and bottom-exclusive RECTs.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/api/types.h"

namespace platform {

constexpr LONG Width(const RECT& r) { return r.right - r.left; }
constexpr LONG Height(const RECT& r) { return r.bottom - r.top; }
constexpr bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

constexpr RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? RECT{} : r;
}

// The smallest rectangle holding both; an empty side does not count.
constexpr RECT Union(const RECT& a, const RECT& b)
{
    if (IsEmpty(a))
        return IsEmpty(b) ? RECT{} : b;
    if (IsEmpty(b))
        return a;
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

constexpr RECT Offset(const RECT& r, LONG dx, LONG dy)
{
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

constexpr bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

constexpr RECT Inflate(const RECT& r, LONG dx, LONG dy)
{
    return RECT{r.left - dx, r.top - dy, r.right + dx, r.bottom + dy};
}

// The coordinates windows may have: positions in the 16-bit range Windows
// gives them, sizes up to 8192 pixels, larger than any screen and small
// enough that a window's pixels always fit in memory. Every sum of a
// position, a size and a pointer offset then fits a LONG, whatever a
// program or a display sends.
constexpr LONG kMinCoordinate = -32768;
constexpr LONG kMaxCoordinate = 32767;
constexpr LONG kMaxExtent = 8192;

constexpr LONG ClampCoordinate(long long v)
{
    return static_cast<LONG>(std::clamp<long long>(v, kMinCoordinate, kMaxCoordinate));
}

constexpr POINT ClampPoint(POINT p) { return POINT{ClampCoordinate(p.x), ClampCoordinate(p.y)}; }

// A rectangle at `left`, `top` of `width` x `height`, all brought into range.
constexpr RECT SaneRect(long long left, long long top, long long width, long long height)
{
    const LONG x = ClampCoordinate(left);
    const LONG y = ClampCoordinate(top);
    return RECT{x, y, x + static_cast<LONG>(std::clamp<long long>(width, 0, kMaxExtent)),
                y + static_cast<LONG>(std::clamp<long long>(height, 0, kMaxExtent))};
}

constexpr RECT SaneRect(const RECT& r)
{
    return SaneRect(r.left, r.top, static_cast<long long>(r.right) - r.left,
                    static_cast<long long>(r.bottom) - r.top);
}

// A LONG sum that saturates instead of overflowing.
constexpr LONG SaturatingAdd(LONG a, long long b)
{
    return static_cast<LONG>(std::clamp<long long>(a + b, INT32_MIN, INT32_MAX));
}

} // namespace platform
