#include "platform/backends/x11/x11_surface_state.h"

namespace platform::x11 {

bool PredatesRequest(std::optional<std::uint32_t>& request, std::uint32_t sequence)
{
    if (!request)
        return false;
    // Sequence numbers wrap; the difference says which came first.
    if (static_cast<std::int32_t>(sequence - *request) < 0)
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

} // namespace platform::x11
