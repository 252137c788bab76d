#include "platform/backends/scaling/scaling_backend.h"

#include <algorithm>
#include <cstdlib>

#include "platform/api/rect.h"
#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/backends/scaling/scaled_icon.h"
#include "platform/gfx/area_filter.h"
#include "platform/gfx/block_scaling.h"

namespace platform {

using namespace scaling;

namespace {

bool IsPointerEvent(BackendEvent::Type type)
{
    switch (type) {
    case BackendEvent::Type::PointerMoved:
    case BackendEvent::Type::ButtonPressed:
    case BackendEvent::Type::ButtonReleased:
    case BackendEvent::Type::KeyPressed:
    case BackendEvent::Type::KeyReleased:
        return true;
    default:
        return false;
    }
}

// The size of a window's scaled pixels: the window's own physical size
// where that is within a block of its pixels times the scale (a manager may
// size it to no multiple of the scale, and at a fractional scale the edges
// round), else the pixels times the scale; never more than a window may
// measure.
SIZE ScaledSize(SIZE pixels, const RECT& physical, ScaleFactor scale)
{
    const SIZE wanted = ToPhysical(pixels, scale);
    const auto side = [scale](LONG want, LONG actual) {
        const long long chosen = std::llabs(static_cast<long long>(actual) - want) < scale.ceilWhole() ? actual : want;
        return static_cast<LONG>(std::clamp<long long>(chosen, 0, kMaxExtent));
    };
    return SIZE{side(wanted.cx, Width(physical)), side(wanted.cy, Height(physical))};
}

POINT PrimaryCorner(const Backend& display)
{
    const RECT primary = display.screenRect();
    return POINT{primary.left, primary.top};
}

} // namespace

ScalingBackend::ScalingBackend(std::unique_ptr<Backend> display)
    : display_(std::move(display))
    , scale_(display_->desktopScale())
    , origin_(PrimaryCorner(*display_))
{
}

RECT ScalingBackend::fromDisplay(const RECT& rect) const
{
    return RECT{SaturatingAdd(rect.left, -static_cast<long long>(origin_.x)),
                SaturatingAdd(rect.top, -static_cast<long long>(origin_.y)),
                SaturatingAdd(rect.right, -static_cast<long long>(origin_.x)),
                SaturatingAdd(rect.bottom, -static_cast<long long>(origin_.y))};
}

RECT ScalingBackend::toDisplay(const RECT& rect) const
{
    return RECT{SaturatingAdd(rect.left, origin_.x), SaturatingAdd(rect.top, origin_.y),
                SaturatingAdd(rect.right, origin_.x), SaturatingAdd(rect.bottom, origin_.y)};
}

POINT ScalingBackend::fromDisplay(POINT point) const
{
    return POINT{SaturatingAdd(point.x, -static_cast<long long>(origin_.x)),
                 SaturatingAdd(point.y, -static_cast<long long>(origin_.y))};
}

POINT ScalingBackend::toDisplay(POINT point) const
{
    return POINT{SaturatingAdd(point.x, origin_.x), SaturatingAdd(point.y, origin_.y)};
}

RECT ScalingBackend::screenRect() const { return InsideLogical(fromDisplay(display_->screenRect()), scale_); }

RECT ScalingBackend::workArea() const { return InsideLogical(fromDisplay(display_->workArea()), scale_); }

MonitorList ScalingBackend::monitors() const
{
    MonitorList monitors = display_->monitors();
    for (Monitor& monitor : monitors) {
        monitor.rect = InsideLogical(fromDisplay(monitor.rect), scale_);
        monitor.workArea = InsideLogical(fromDisplay(monitor.workArea), scale_);
    }
    return monitors;
}

RECT ScalingBackend::physicalFor(const Surface* surface, const RECT& logical) const
{
    if (surface && PlacedLogical(surface->physical, scale_) == logical)
        return surface->physical;
    // Unscaled, a logical pixel is a display pixel.
    if (scale_ == ScaleFactor(1))
        return logical;
    // A window sized to a monitor or its work area fills exactly that,
    // whatever the division rounded.
    for (const Monitor& monitor : display_->monitors())
        for (const RECT& area : {fromDisplay(monitor.workArea), fromDisplay(monitor.rect)})
            if (InsideLogical(area, scale_) == logical)
                return area;
    return ToPhysical(logical, scale_);
}

RECT ScalingBackend::displayRect(SurfaceId id, const RECT& outer) const
{
    const auto it = surfaces_.find(id);
    return toDisplay(physicalFor(it == surfaces_.end() ? nullptr : &it->second, outer));
}

SurfaceId ScalingBackend::createSurface(const SurfaceInfo& info)
{
    SurfaceInfo physical = info;
    physical.outer = toDisplay(ToPhysical(info.outer, scale_));
    physical.minimumSize = ToPhysical(info.minimumSize, scale_);
    // Unscaled, the icon goes through as it is, without a copy. Enlarged, it
    // is kept with the surface, since the display may read it while the
    // surface lives.
    const bool unscaled = scale_ == ScaleFactor(1);
    std::vector<std::uint32_t> enlargedIcon = unscaled ? std::vector<std::uint32_t>() : ScaleIcon(info.icon, scale_);
    if (!unscaled)
        physical.icon = enlargedIcon;
    const SurfaceId id = display_->createSurface(physical);
    if (id == kNoSurface)
        return id;
    Surface& surface = surfaces_[id];
    surface.minimumSize = info.minimumSize;
    surface.icon = info.icon;
    surface.enlargedIcon = std::move(enlargedIcon);
    surface.logical = info.outer;
    surface.physical = fromDisplay(physical.outer);
    return id;
}

void ScalingBackend::destroySurface(SurfaceId id)
{
    surfaces_.erase(id);
    display_->destroySurface(id);
}

void ScalingBackend::setGeometry(SurfaceId id, const RECT& outer)
{
    const auto it = surfaces_.find(id);
    Surface* surface = it == surfaces_.end() ? nullptr : &it->second;
    const RECT physical = physicalFor(surface, outer);
    if (surface) {
        surface->logical = outer;
        surface->physical = physical;
    }
    display_->setGeometry(id, toDisplay(physical));
}

void ScalingBackend::setState(SurfaceId id, SurfaceState state, bool activate)
{
    if (const auto it = surfaces_.find(id); it != surfaces_.end())
        it->second.state = state;
    display_->setState(id, state, activate);
}

void ScalingBackend::setMinimumSize(SurfaceId id, SIZE minimum)
{
    if (const auto it = surfaces_.find(id); it != surfaces_.end())
        it->second.minimumSize = minimum;
    display_->setMinimumSize(id, ToPhysical(minimum, scale_));
}

void ScalingBackend::setIcon(SurfaceId id, std::span<const std::uint32_t> icon)
{
    const auto it = surfaces_.find(id);
    if (it == surfaces_.end()) {
        display_->setIcon(id, icon);
        return;
    }
    it->second.icon = icon;
    showIcon(id, it->second);
}

void ScalingBackend::showIcon(SurfaceId id, Surface& surface)
{
    const bool unscaled = scale_ == ScaleFactor(1);
    surface.enlargedIcon = unscaled ? std::vector<std::uint32_t>() : ScaleIcon(surface.icon, scale_);
    display_->setIcon(id, unscaled ? surface.icon : std::span<const std::uint32_t>(surface.enlargedIcon));
}

bool ScalingBackend::present(SurfaceId id, const Bitmap& pixels, const RECT& damage)
{
    // Unscaled, the pixels go to the display as they are, with no look-up.
    const auto it = scale_ == ScaleFactor(1) ? surfaces_.end() : surfaces_.find(id);
    if (it == surfaces_.end())
        return display_->present(id, pixels, damage);
    Surface& surface = it->second;
    const SIZE logicalSize{pixels.width(), pixels.height()};
    const SIZE size = ScaledSize(logicalSize, surface.physical, scale_);
    if (surface.scaled.width() != size.cx || surface.scaled.height() != size.cy) {
        // The old copy goes first: its memory may be what the new one needs.
        surface.scaled = Bitmap();
        surface.stale = true;
        std::optional<Bitmap> scaled = pixelMemory_.make(size.cx, size.cy);
        if (!scaled)
            return false;
        surface.scaled = std::move(*scaled);
    }
    const RECT area = surface.stale ? pixels.bounds() : Intersect(damage, pixels.bounds());
    surface.stale = false;
    if (IsEmpty(area))
        return true;
    if (scale_.isWhole()) {
        ScaleBlocks(pixels, area, scale_.ceilWhole(), surface.scaled);
        return display_->present(id, surface.scaled, EnlargedArea(area, logicalSize, size, scale_.ceilWhole()));
    }
    // The blocks of the next whole scale reduced to this one by area are the
    // logical pixels resampled by area at this scale: the same average of
    // the same pixels, so the whole-scale picture is never made. What
    // changes is the damage and the pixels that straddle its edges.
    const AreaRatio ratio{ScaleFactor::kSteps, scale_.quarters()};
    const RECT reach = AreaFilterReach(area, ratio, logicalSize, size);
    AreaFilter(pixels, ratio, reach, surface.scaled);
    return display_->present(id, surface.scaled, reach);
}

bool ScalingBackend::startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition, PointerButton button)
{
    // A move starts where the press was or where the pointer is now; the
    // display hears the very pixel it reported for either.
    POINT physical = ToPhysical(screenPosition, scale_);
    for (const std::optional<PointerSample>& sample : {pointer_, press_})
        if (sample && sample->logical == screenPosition)
            physical = sample->physical;
    return display_->startMoveResize(id, edge, toDisplay(physical), button);
}

bool ScalingBackend::startKeyboardMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition)
{
    return display_->startKeyboardMoveResize(id, edge, toDisplay(ToPhysical(screenPosition, scale_)));
}

void ScalingBackend::warpPointer(POINT screenPosition)
{
    display_->warpPointer(toDisplay(ToPhysical(screenPosition, scale_)));
}

bool ScalingBackend::pollEvent(BackendEvent& event)
{
    followScale();
    if (pending_.empty()) {
        if (!display_->pollEvent(event)) {
            followScale();
            return takePending(event);
        }
        // Reading may have brought a new scale; the event read after it
        // already speaks of the desktop at that scale, and comes after what
        // the change itself brings.
        followScale();
        toLogical(event);
        if (pending_.empty())
            return true;
        pending_.push_back(event);
    }
    return takePending(event);
}

bool ScalingBackend::takePending(BackendEvent& event)
{
    if (pending_.empty())
        return false;
    event = pending_.front();
    pending_.pop_front();
    return true;
}

void ScalingBackend::toLogical(BackendEvent& event)
{
    const auto it = surfaces_.find(event.surface);
    Surface* surface = it == surfaces_.end() ? nullptr : &it->second;
    const bool unscaled = scale_ == ScaleFactor(1);
    switch (event.type) {
    case BackendEvent::Type::Configured:
        event.rect = fromDisplay(event.rect);
        if (surface) {
            surface->physical = event.rect;
            surface->logical = unscaled ? event.rect : PlacedLogical(event.rect, scale_);
        }
        if (!unscaled)
            event.rect = PlacedLogical(event.rect, scale_);
        break;
    case BackendEvent::Type::Exposed:
        if (!unscaled)
            event.rect = CoveringLogical(event.rect, scale_);
        break;
    case BackendEvent::Type::StateChanged:
        if (surface)
            surface->state = event.state;
        break;
    case BackendEvent::Type::DisplayChanged: {
        const POINT shift = followOrigin();
        event.position = POINT{SaturatingAdd(event.position.x, shift.x), SaturatingAdd(event.position.y, shift.y)};
        break;
    }
    default:
        break;
    }
    if (!IsPointerEvent(event.type))
        return;
    event.screenPosition = fromDisplay(event.screenPosition);
    if (unscaled)
        return;
    const POINT physicalScreen = event.screenPosition;
    const POINT physicalCorner{SaturatingAdd(physicalScreen.x, -static_cast<long long>(event.position.x)),
                               SaturatingAdd(physicalScreen.y, -static_cast<long long>(event.position.y))};
    event.position = ToLogical(event.position, scale_);
    // At a whole scale, measured from the window's own logical corner, so a
    // point hits the logical pixel whose block is under it even where the
    // manager put the window at a position that is no multiple of the scale.
    // That corner is where the window was when the event happened: one asked
    // to move that the server has not moved yet is still where it was.
    // At a fractional one the window's corner is itself rounded, and a
    // pointer measured from it would shift by a pixel as the window it drags
    // moves under it: the screen is divided as a whole instead, which puts a
    // point less than half a logical pixel from where the window shows it,
    // so only a pixel that mixes two parts may go to the other one.
    if (surface && scale_.isWhole()) {
        const POINT corner = physicalCorner == POINT{surface->physical.left, surface->physical.top}
                                 ? POINT{surface->logical.left, surface->logical.top}
                                 : ToLogical(physicalCorner, scale_);
        event.screenPosition =
            POINT{SaturatingAdd(corner.x, event.position.x), SaturatingAdd(corner.y, event.position.y)};
    } else {
        event.screenPosition = ToLogical(physicalScreen, scale_);
    }
    const PointerSample sample{event.screenPosition, physicalScreen};
    pointer_ = sample;
    if (event.type == BackendEvent::Type::ButtonPressed)
        press_ = sample;
}

void ScalingBackend::followScale()
{
    const ScaleFactor scale = display_->desktopScale();
    if (scale == scale_)
        return;
    scale_ = scale;
    pointer_.reset();
    press_.reset();
    for (auto& [id, surface] : surfaces_) {
        display_->setMinimumSize(id, ToPhysical(surface.minimumSize, scale_));
        showIcon(id, surface);
        surface.scaled = Bitmap();
        surface.stale = true;
        if (surface.state == SurfaceState::Maximized) {
            // The display keeps a maximised window filling the work area;
            // what changes is how many logical pixels that is.
            surface.logical = PlacedLogical(surface.physical, scale_);
            pending_.push_back(BackendEvent::configured(id, surface.logical, now()));
        } else {
            surface.physical = ToPhysical(surface.logical, scale_);
            display_->setGeometry(id, toDisplay(surface.physical));
        }
        // Everything is shown again at the new scale.
        pending_.push_back(
            BackendEvent::exposed(id, RECT{0, 0, Width(surface.logical), Height(surface.logical)}, now()));
    }
}

POINT ScalingBackend::followOrigin()
{
    const POINT origin = PrimaryCorner(*display_);
    if (origin == origin_)
        return POINT{};
    const long long dx = static_cast<long long>(origin_.x) - origin.x;
    const long long dy = static_cast<long long>(origin_.y) - origin.y;
    origin_ = origin;
    pointer_.reset();
    press_.reset();
    for (auto& [id, surface] : surfaces_) {
        const RECT& was = surface.physical;
        surface.physical = RECT{SaturatingAdd(was.left, dx), SaturatingAdd(was.top, dy), SaturatingAdd(was.right, dx),
                                SaturatingAdd(was.bottom, dy)};
        surface.logical = PlacedLogical(surface.physical, scale_);
        pending_.push_back(BackendEvent::configured(id, surface.logical, now()));
    }
    return ToLogical(POINT{SaturatingAdd(0, dx), SaturatingAdd(0, dy)}, scale_);
}

} // namespace platform
