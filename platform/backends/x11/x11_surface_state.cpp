#include "platform/backends/x11/x11_surface_state.h"

#include "platform/api/rect.h"
#include "platform/backends/x11/x11_sequence.h"

namespace platform::x11 {

bool PredatesRequest(std::optional<std::uint32_t>& request, std::uint32_t sequence)
{
    if (!request)
        return false;
    if (GeneratedBefore(sequence, *request))
        return true;
    request.reset();
    return false;
}

bool IsOnTheWay(const PendingState& pending, SurfaceState state)
{
    // Still where it was, or restored on the way to maximised.
    return state == pending.from || (state == SurfaceState::Normal && pending.target == SurfaceState::Maximized);
}

std::optional<SurfaceState> DeriveState(const SurfaceTracking& tracking, const WindowFacts& facts,
                                        Manager manager)
{
    if (tracking.state == SurfaceState::Hidden)
        return std::nullopt;
    if (manager == Manager::None) {
        if (tracking.mapped && tracking.state == SurfaceState::Minimized)
            return SurfaceState::Normal;
        return std::nullopt;
    }
    if (facts.iconic || (manager == Manager::Ewmh && facts.hidden))
        return SurfaceState::Minimized;
    if (!tracking.mapped)
        return std::nullopt;
    if (manager == Manager::Icccm)
        return tracking.state == SurfaceState::Minimized ? SurfaceState::Normal : tracking.state;
    if (facts.maximizedVert && facts.maximizedHorz)
        return SurfaceState::Maximized;
    return SurfaceState::Normal;
}

std::optional<SurfaceState> TakeStateAnswer(SurfaceTracking& tracking, const WindowFacts& facts, Manager manager,
                                            Instant now)
{
    const std::optional<SurfaceState> state = DeriveState(tracking, facts, manager);
    if (!state)
        return std::nullopt;
    if (tracking.pendingState) {
        const PendingState pending = *tracking.pendingState;
        if (*state != pending.target && IsOnTheWay(pending, *state) && now < pending.until)
            return std::nullopt;
        tracking.pendingState.reset();
    }
    if (*state == tracking.state)
        return std::nullopt;
    tracking.state = *state;
    return state;
}

std::optional<RECT> TakeGeometryAnswer(SurfaceTracking& tracking, const RECT& rect)
{
    tracking.geometryAnswerDue.reset();
    if (rect == tracking.rect)
        return std::nullopt;
    tracking.rect = rect;
    return rect;
}

std::optional<RECT> GatherExposed(SurfaceTracking& tracking, const notice::Exposed& expose)
{
    tracking.exposed = Union(tracking.exposed, expose.area);
    // The server says how many more of this series follow; one event for all.
    if (!expose.last)
        return std::nullopt;
    const RECT exposed = tracking.exposed;
    tracking.exposed = RECT{};
    if (IsEmpty(exposed))
        return std::nullopt;
    return exposed;
}

bool NeedsRootPosition(const SurfaceTracking& tracking, const notice::Configured& configure)
{
    return !configure.synthetic && tracking.reparented;
}

RECT ConfiguredRect(SurfaceTracking& tracking, const notice::Configured& configure, POINT framed)
{
    POINT origin = configure.origin;
    SIZE size = configure.size;
    if (configure.synthetic) {
        size = tracking.serverSize;
    } else {
        tracking.serverSize = size;
        if (tracking.reparented)
            origin = framed;
    }
    return RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
}

} // namespace platform::x11
