#include "platform/core/device_context.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/core/desktop.h"
#include "platform/api/rect.h"

namespace platform {

static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t), "a handle holds a slot and its generation");

namespace {

// A handle is its slot's generation above 32 bits and the slot's odd
// number below.
HDC HandleOf(std::size_t slot, std::uint32_t generation)
{
    const std::uint64_t low = DeviceContextTable::kFirstHandle + 2 * std::uint64_t{slot};
    return reinterpret_cast<HDC>(static_cast<std::uintptr_t>((std::uint64_t{generation} << 32) | low));
}

} // namespace

DeviceContext* DeviceContextTable::find(HDC handle)
{
    const auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    const std::uint64_t low = value & 0xFFFFFFFFu;
    if (low < kFirstHandle || (low - kFirstHandle) % 2 != 0)
        return nullptr;
    const std::uint64_t slot = (low - kFirstHandle) / 2;
    if (slot >= slots_.size())
        return nullptr;
    Slot& entry = slots_[slot];
    if (!entry.live || entry.dc.handle != handle)
        return nullptr;
    return &entry.dc;
}

HDC DeviceContextTable::open(HWND window, DCKind kind, std::optional<RECT> paintClip)
{
    std::size_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else if (slots_.size() < kMaxSlots) {
        slot = slots_.size();
        slots_.emplace_back();
    } else {
        return nullptr;
    }
    Slot& entry = slots_[slot];
    entry.live = true;
    entry.dc = DeviceContext{};
    entry.dc.handle = HandleOf(slot, entry.generation);
    entry.dc.window = window;
    entry.dc.kind = kind;
    entry.dc.paintClip = paintClip;
    ++open_;
    return entry.dc.handle;
}

bool DeviceContextTable::close(HDC handle)
{
    DeviceContext* dc = find(handle);
    if (dc == nullptr)
        return false;
    const std::size_t slot = static_cast<std::size_t>(
        ((reinterpret_cast<std::uintptr_t>(handle) & 0xFFFFFFFFu) - kFirstHandle) / 2);
    Slot& entry = slots_[slot];
    entry.live = false;
    // The next DC in this slot has another handle; one wrapped round after
    // 2^32 uses of one slot is the only repeat.
    ++entry.generation;
    free_.push_back(static_cast<std::uint32_t>(slot));
    --open_;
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
