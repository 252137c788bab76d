#include "platform/backends/headless/headless_backend.h"

#include <algorithm>
#include <cerrno>

#include "platform/api/rect.h"
#include "platform/gfx/pixel_memory.h"

namespace platform {

HeadlessBackend::HeadlessBackend(RECT screen)
    : HeadlessBackend(MonitorList{Monitor{screen, screen, true}})
{
}

HeadlessBackend::HeadlessBackend(MonitorList monitors)
    : monitors_(monitors.empty() ? MonitorList{Monitor{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 768}, true}}
                                 : std::move(monitors))
{
}

void HeadlessBackend::changeMonitors(Instant when, MonitorList monitors)
{
    at(when, [this, monitors = std::move(monitors)] {
        if (!monitors.empty())
            monitors_ = monitors;
    });
    post(when, BackendEvent::displayChanged());
}

void HeadlessBackend::at(Instant when, std::function<void()> action)
{
    script_.emplace(when, Scripted{std::nullopt, std::move(action)});
}

void HeadlessBackend::post(Instant when, const BackendEvent& event)
{
    BackendEvent timed = event;
    timed.time = when;
    script_.emplace(when, Scripted{timed, nullptr});
}

void HeadlessBackend::requestClose(Instant when, SurfaceId surface)
{
    post(when, BackendEvent::closeRequested(surface));
}

void HeadlessBackend::configure(Instant when, SurfaceId surface, const RECT& outer)
{
    // The display reports the new geometry as a window manager would; the
    // surface itself follows at that time.
    at(when, [this, surface, outer] {
        if (Surface* s = mutableSurface(surface))
            s->outer = outer;
    });
    post(when, BackendEvent::configured(surface, outer));
}

void HeadlessBackend::loseSurface(Instant when, SurfaceId surface)
{
    at(when, [this, surface] { destroySurface(surface); });
    post(when, BackendEvent::surfaceLost(surface));
}

void HeadlessBackend::changeState(Instant when, SurfaceId surface, SurfaceState state)
{
    at(when, [this, surface, state] {
        if (Surface* s = mutableSurface(surface))
            s->state = state;
    });
    post(when, BackendEvent::stateChanged(surface, state));
}

BackendEvent HeadlessBackend::pointerEvent(BackendEvent::Type type, SurfaceId surface, POINT windowPoint,
                                           PointerButton button, Instant when) const
{
    // The screen position is filled in when the event is delivered, from
    // where the surface is then.
    return BackendEvent::pointer(type, surface, windowPoint, POINT{}, button, 0, when);
}

void HeadlessBackend::click(Instant when, SurfaceId surface, POINT windowPoint, PointerButton button)
{
    post(when, pointerEvent(BackendEvent::Type::PointerMoved, surface, windowPoint, button, when));
    post(when, pointerEvent(BackendEvent::Type::ButtonPressed, surface, windowPoint, button, when));
    post(when, pointerEvent(BackendEvent::Type::ButtonReleased, surface, windowPoint, button, when));
}

void HeadlessBackend::setColorScheme(ColorScheme scheme)
{
    colorScheme_ = scheme;
    script_.emplace(now_, Scripted{BackendEvent::colorSchemeChanged(now_), nullptr});
}

void HeadlessBackend::move(Instant when, SurfaceId surface, POINT windowPoint)
{
    post(when, pointerEvent(BackendEvent::Type::PointerMoved, surface, windowPoint, PointerButton::Left, when));
}

void HeadlessBackend::drag(Instant when, SurfaceId surface, POINT from, POINT to)
{
    // The pointer travels over the screen from where `from` is at the press;
    // the window may move under it, as it does while it is dragged.
    at(when, [this, when, surface, from, to] {
        const Surface* s = this->surface(surface);
        if (s == nullptr)
            return;
        const POINT origin{s->outer.left, s->outer.top};
        const POINT middle{static_cast<LONG>((static_cast<long long>(from.x) + to.x) / 2),
                           static_cast<LONG>((static_cast<long long>(from.y) + to.y) / 2)};
        const std::pair<BackendEvent::Type, POINT> steps[] = {
            {BackendEvent::Type::PointerMoved, from},  {BackendEvent::Type::ButtonPressed, from},
            {BackendEvent::Type::PointerMoved, middle}, {BackendEvent::Type::PointerMoved, to},
            {BackendEvent::Type::ButtonReleased, to},
        };
        for (const auto& [type, point] : steps) {
            BackendEvent event = pointerEvent(type, surface, point, PointerButton::Left, when);
            event.screenPosition = POINT{SaturatingAdd(origin.x, point.x), SaturatingAdd(origin.y, point.y)};
            script_.emplace(now_, Scripted{event, nullptr, true});
        }
    });
}

void HeadlessBackend::key(Instant when, SurfaceId surface, UINT virtualKey, unsigned modifiers)
{
    typeKey(when, surface, virtualKey, 0, modifiers);
}

void HeadlessBackend::typeKey(Instant when, SurfaceId surface, UINT virtualKey, char32_t character,
                              unsigned modifiers)
{
    BackendEvent press = BackendEvent::key(true, surface, virtualKey, modifiers);
    press.character = character;
    post(when, press);
    post(when, BackendEvent::key(false, surface, virtualKey, modifiers));
}

void HeadlessBackend::advanceTo(Instant when)
{
    if (limit_ && when > *limit_)
        throw HeadlessStall("the virtual clock passed its limit: the loop did not end");
    if (when > now_)
        now_ = when;
}

HeadlessBackend::Surface* HeadlessBackend::mutableSurface(SurfaceId id)
{
    auto it = surfaces_.find(id);
    return it == surfaces_.end() || it->second.destroyed ? nullptr : &it->second;
}

const HeadlessBackend::Surface* HeadlessBackend::surface(SurfaceId id) const
{
    auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : &it->second;
}

SurfaceId HeadlessBackend::createSurface(const SurfaceInfo& info)
{
    if (failNextCreate_) {
        failNextCreate_ = false;
        return kNoSurface;
    }
    SurfaceId id = nextSurface_++;
    Surface& s = surfaces_[id];
    s.info = info;
    s.outer = info.outer;
    s.title = info.title;
    s.screen = Bitmap(Width(SaneRect(info.outer)), Height(SaneRect(info.outer)), 0);
    return id;
}

void HeadlessBackend::destroySurface(SurfaceId id)
{
    if (Surface* s = mutableSurface(id)) {
        s->destroyed = true;
        s->state = SurfaceState::Hidden;
    }
    if (active_ == id)
        active_ = kNoSurface;
}

void HeadlessBackend::setTitle(SurfaceId id, const std::string& title)
{
    if (Surface* s = mutableSurface(id))
        s->title = title;
}

void HeadlessBackend::setGeometry(SurfaceId id, const RECT& outer)
{
    geometryRequests_.push_back(outer);
    if (Surface* s = mutableSurface(id)) {
        s->outer = outer;
        s->screen.resize(Width(SaneRect(outer)), Height(SaneRect(outer)), 0);
    }
}

void HeadlessBackend::setState(SurfaceId id, SurfaceState state, bool activate)
{
    Surface* s = mutableSurface(id);
    if (s == nullptr)
        return;
    s->state = state;
    if (state != SurfaceState::Hidden)
        s->everMapped = true;
    if (activate && state != SurfaceState::Hidden)
        active_ = id;
    else if (state == SurfaceState::Hidden && active_ == id)
        active_ = kNoSurface;
}

void HeadlessBackend::setMinimumSize(SurfaceId id, SIZE minimum)
{
    if (Surface* s = mutableSurface(id))
        s->info.minimumSize = minimum;
}

void HeadlessBackend::setIcon(SurfaceId id, std::span<const std::uint32_t> icon)
{
    if (Surface* s = mutableSurface(id))
        s->info.icon = icon;
}

void HeadlessBackend::setCursor(SurfaceId id, CursorShape shape)
{
    if (Surface* s = mutableSurface(id)) {
        s->cursor = shape;
        ++cursorRequests_;
    }
}

void HeadlessBackend::requestFocus(SurfaceId id)
{
    focusRequests_.push_back(id);
    const Surface* s = surface(id);
    if (!reportsFocus_ && s != nullptr && s->state != SurfaceState::Hidden)
        active_ = id;
}

bool HeadlessBackend::present(SurfaceId id, const Bitmap& pixels, const RECT& damage)
{
    Surface* s = mutableSurface(id);
    if (s == nullptr)
        return true;
    // The screen's copy is memory like a display's: where it cannot be had,
    // what the surface showed goes, as a display shows nothing of it.
    if ((s->screen.width() != pixels.width() || s->screen.height() != pixels.height()) &&
        !PixelMemory().resize(s->screen, pixels.width(), pixels.height(), 0)) {
        s->screen = Bitmap();
        return false;
    }
    RECT area = Intersect(damage, pixels.bounds());
    s->screen.copyFrom(pixels, area, area.left, area.top);
    s->lastDamage = area;
    ++s->presentCount;
    return true;
}

bool HeadlessBackend::startMoveResize(SurfaceId, MoveSizeEdge, POINT, PointerButton)
{
    if (!windowManager_)
        return false;
    ++moveResizeRequests_;
    return true;
}

bool HeadlessBackend::startKeyboardMoveResize(SurfaceId, MoveSizeEdge edge, POINT)
{
    if (!windowManager_)
        return false;
    keyboardMoveResizeRequests_.push_back(edge);
    return true;
}

void HeadlessBackend::warpPointer(POINT screenPosition) { pointerWarps_.push_back(screenPosition); }

bool HeadlessBackend::pollEvent(BackendEvent& event)
{
    while (!script_.empty() && script_.begin()->first <= now_) {
        Scripted next = std::move(script_.begin()->second);
        script_.erase(script_.begin());
        if (next.action) {
            next.action();
            continue;
        }
        event = *next.event;
        if (const Surface* s = surface(event.surface)) {
            if (next.screenFixed)
                event.position = POINT{SaturatingAdd(event.screenPosition.x, -static_cast<long long>(s->outer.left)),
                                       SaturatingAdd(event.screenPosition.y, -static_cast<long long>(s->outer.top))};
            else
                event.screenPosition = POINT{SaturatingAdd(s->outer.left, event.position.x),
                                             SaturatingAdd(s->outer.top, event.position.y)};
        }
        return true;
    }
    return false;
}

void HeadlessBackend::waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched)
{
    ++sleeps_;
    std::optional<Instant> wake = deadline;
    if (!script_.empty() && (!wake || script_.begin()->first < *wake))
        wake = script_.begin()->first;
    if (!watched.empty()) {
        int timeout = -1;
        if (wake)
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(
                std::max(Instant{}, *wake - now_)).count());
        int ready;
        do
            ready = poll(watched.data(), watched.size(), timeout);
        while (ready < 0 && errno == EINTR);
        if (ready > 0)
            return;
    }
    if (!wake)
        throw HeadlessStall("the loop went to sleep with nothing left to wake it");
    advanceTo(*wake + lateness_);
}

} // namespace platform
