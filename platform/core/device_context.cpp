#include "platform/core/device_context.h"

#include <algorithm>
#include <utility>

#include "platform/core/desktop.h"
#include "platform/api/rect.h"

namespace platform {

DeviceContext* DeviceContextTable::find(HDC handle)
{
    auto it = contexts_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == contexts_.end() ? nullptr : &it->second;
}

HDC DeviceContextTable::open(HWND window, DCKind kind, std::optional<RECT> paintClip)
{
    DeviceContext dc;
    dc.handle = reinterpret_cast<HDC>(next_);
    next_ += 2;
    dc.window = window;
    dc.kind = kind;
    dc.paintClip = paintClip;
    const auto key = reinterpret_cast<std::uintptr_t>(dc.handle);
    if (spare_.empty()) {
        contexts_.emplace(key, dc);
    } else {
        spare_.key() = key;
        spare_.mapped() = dc;
        contexts_.insert(std::move(spare_));
    }
    return dc.handle;
}

bool DeviceContextTable::close(HDC handle)
{
    auto node = contexts_.extract(reinterpret_cast<std::uintptr_t>(handle));
    if (node.empty())
        return false;
    spare_ = std::move(node);
    return true;
}

std::optional<DrawTarget> TargetOf(const DeviceContext& dc)
{
    if (!Desktop::exists())
        return std::nullopt;
    Window* window = Desktop::get().find(dc.window);
    // A window that could not have pixels for its size has nothing to draw on.
    if (window == nullptr || window->lacksPixels())
        return std::nullopt;
    DrawTarget target;
    target.window = window;
    if (dc.kind == DCKind::Window) {
        // An iconified window has nothing on screen to draw on; an iconic
        // bar has its title bar.
        const bool iconified = window->minimized() && Desktop::get().backend().iconifiesSurfaces();
        target.clip = iconified ? RECT{} : window->pixels().bounds();
        return target;
    }
    const RECT client = window->clientRectInWindow();
    target.origin = POINT{client.left, client.top};
    target.clip = client;
    if (dc.paintClip)
        target.clip = Intersect(target.clip, Offset(*dc.paintClip, client.left, client.top));
    target.clip = Intersect(target.clip, window->pixels().bounds());
    return target;
}

DeviceContext* FindDeviceContext(HDC handle)
{
    return Desktop::exists() ? Desktop::get().deviceContexts().find(handle) : nullptr;
}

bool DrawThrough(HDC dc, const std::function<void(Bitmap& pixels, POINT origin, const RECT& clip)>& draw)
{
    const DeviceContext* context = FindDeviceContext(dc);
    const std::optional<DrawTarget> target = context ? TargetOf(*context) : std::nullopt;
    if (!target)
        return false;
    if (!IsEmpty(target->clip)) {
        draw(target->window->pixels(), target->origin, target->clip);
        target->window->addDamage(target->clip);
    }
    return true;
}

} // namespace platform
