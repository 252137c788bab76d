// The monitors a display shows: their rectangles, the part of each a
// maximised window fills, and which one is primary. A backend reports them
// in its own coordinates; above the backend boundary (0, 0) is the primary
// monitor's top-left, as on the original platform's virtual screen, so a
// monitor left of the primary has negative x.
#pragma once

#include <algorithm>
#include <span>
#include <vector>

#include "platform/api/rect.h"
#include "platform/api/types.h"

namespace platform {

struct Monitor {
    RECT rect{};
    RECT workArea{};  // inside `rect`; the whole monitor when nothing reserves a part
    bool primary = false;

    friend bool operator==(const Monitor&, const Monitor&) = default;
};

using MonitorList = std::vector<Monitor>;

// The primary monitor: the one marked primary, else the first (RandR may
// mark none). Null for an empty list.
inline const Monitor* PrimaryMonitor(std::span<const Monitor> monitors)
{
    for (const Monitor& monitor : monitors)
        if (monitor.primary)
            return &monitor;
    return monitors.empty() ? nullptr : &monitors.front();
}

// Every monitor's rectangle together: the virtual screen.
inline RECT VirtualScreen(std::span<const Monitor> monitors)
{
    RECT all{};
    for (const Monitor& monitor : monitors)
        all = Union(all, monitor.rect);
    return all;
}

// How far apart two rectangles are, in squared pixels: 0 when they touch
// or overlap.
inline long long DistanceSquared(const RECT& a, const RECT& b)
{
    const auto gap = [](LONG lowA, LONG highA, LONG lowB, LONG highB) -> long long {
        if (highA <= lowB)
            return static_cast<long long>(lowB) - highA;
        if (highB <= lowA)
            return static_cast<long long>(lowA) - highB;
        return 0;
    };
    const long long dx = gap(a.left, a.right, b.left, b.right);
    const long long dy = gap(a.top, a.bottom, b.top, b.bottom);
    return dx * dx + dy * dy;
}

// The monitor that holds most of `rect`; where none holds any of it, the
// nearest one (the first of equals). Null for an empty list. An empty
// rectangle counts by its corner.
inline const Monitor* MonitorForRect(std::span<const Monitor> monitors, const RECT& rect)
{
    const RECT probe = IsEmpty(rect) ? RECT{rect.left, rect.top, rect.left + 1, rect.top + 1} : rect;
    const Monitor* best = nullptr;
    long long bestArea = 0;
    for (const Monitor& monitor : monitors) {
        const RECT shared = Intersect(probe, monitor.rect);
        const long long area = static_cast<long long>(Width(shared)) * Height(shared);
        if (area > bestArea) {
            best = &monitor;
            bestArea = area;
        }
    }
    if (best != nullptr)
        return best;
    long long nearest = 0;
    for (const Monitor& monitor : monitors) {
        const long long distance = DistanceSquared(probe, monitor.rect);
        if (best == nullptr || distance < nearest) {
            best = &monitor;
            nearest = distance;
        }
    }
    return best;
}

// `rect` moved as little as it takes to lie inside `area`; one larger than
// `area` keeps its top-left corner inside, where the caption is.
inline RECT MovedInside(const RECT& rect, const RECT& area)
{
    const auto shift = [](LONG low, LONG high, LONG areaLow, LONG areaHigh) {
        long long by = 0;
        if (high > areaHigh)
            by = static_cast<long long>(areaHigh) - high;
        if (low + by < areaLow)
            by = static_cast<long long>(areaLow) - low;
        return by;
    };
    const long long dx = shift(rect.left, rect.right, area.left, area.right);
    const long long dy = shift(rect.top, rect.bottom, area.top, area.bottom);
    return RECT{SaturatingAdd(rect.left, dx), SaturatingAdd(rect.top, dy), SaturatingAdd(rect.right, dx),
                SaturatingAdd(rect.bottom, dy)};
}

} // namespace platform
