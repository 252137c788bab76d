#include "platform/core/window.h"

#include <utility>

#include "platform/api/rect.h"
#include "platform/core/desktop_colors.h"

namespace platform {

std::optional<Placement> PlacementOf(SurfaceState state)
{
    switch (state) {
    case SurfaceState::Normal:
        return Placement::Normal;
    case SurfaceState::Minimized:
        return Placement::Minimized;
    case SurfaceState::Maximized:
        return Placement::Maximized;
    case SurfaceState::Hidden:
        break;
    }
    return std::nullopt;
}

Window::Window(const WindowClass& windowClass, std::string title, DWORD style, DWORD exStyle, HWND owner,
               const RECT& rect, const PixelMemory* memory)
    : windowClass_(windowClass)
    , proc_(windowClass.attributes.lpfnWndProc)
    , title_(std::move(title))
    , style_(style)
    , exStyle_(exStyle)
    , owner_(owner)
    , rect_(rect)
    , normalRect_(rect)
    , memory_(memory)
{
    windowClass_.attributes.lpszClassName = windowClass_.name.c_str();
    resizePixels();
    layOut();
}

void Window::resizePixels()
{
    const PixelMemory heap;
    const PixelMemory& memory = memory_ != nullptr ? *memory_ : heap;
    const Pixel face = SysPixel(COLOR_BTNFACE);
    lacksPixels_ = !memory.resize(pixels_, Width(rect_), Height(rect_), face);
    if (!lacksPixels_)
        return;
    // The memory of the pixels it has may be what the new size lacks; a
    // change of size repaints the whole window, so what they hold is not
    // needed. Without them, the window has none until a size that fits.
    pixels_ = Bitmap();
    std::optional<Bitmap> fresh = memory.make(Width(rect_), Height(rect_), face);
    lacksPixels_ = !fresh;
    if (fresh)
        pixels_ = std::move(*fresh);
}

void Window::layOut()
{
    layout_ = ComputeFrameLayout(SIZE{Width(rect_), Height(rect_)}, style_, exStyle_, placement_);
}

void Window::setTitle(std::string title)
{
    title_ = std::move(title);
    frameNeeded_ = true;
}

void Window::setStyle(DWORD style)
{
    style_ = style;
    layOut();
}

void Window::setExStyle(DWORD exStyle)
{
    exStyle_ = exStyle;
    layOut();
}

void Window::setRect(const RECT& rect)
{
    const bool sized = Width(rect) != Width(rect_) || Height(rect) != Height(rect_);
    rect_ = rect;
    if (placement_ == Placement::Normal)
        normalRect_ = rect;
    if (sized) {
        resizePixels();
        damage_ = lacksPixels_ ? RECT{} : Intersect(damage_, pixels_.bounds());
        layOut();
    }
}

void Window::setPlacement(Placement placement)
{
    if (placement == placement_)
        return;
    if (placement_ == Placement::Normal)
        normalRect_ = rect_;
    if (placement == Placement::Minimized)
        restoreToMaximized_ = placement_ == Placement::Maximized;
    placement_ = placement;
    layOut();
}

RECT Window::clientBounds() const
{
    return RECT{0, 0, Width(layout_.client), Height(layout_.client)};
}

POINT Window::screenToClient(POINT screen) const
{
    // Saturating, since a program may pass any point.
    return POINT{SaturatingAdd(screen.x, -static_cast<long long>(rect_.left + layout_.client.left)),
                 SaturatingAdd(screen.y, -static_cast<long long>(rect_.top + layout_.client.top))};
}

void Window::addDamage(const RECT& windowRect)
{
    // Pixels of another size than the window's are never shown.
    if (!lacksPixels_)
        damage_ = Union(damage_, Intersect(windowRect, pixels_.bounds()));
}

RECT Window::takeDamage() { return std::exchange(damage_, RECT{}); }

void Window::invalidate(const RECT& clientArea, bool erase)
{
    const RECT area = Intersect(clientArea, clientBounds());
    updateRect_ = Union(updateRect_, area);
    if (erase && !IsEmpty(area))
        eraseNeeded_ = true;
}

void Window::invalidateAll()
{
    updateRect_ = clientBounds();
    eraseNeeded_ = true;
    frameNeeded_ = true;
}

void Window::validate(const RECT* clientArea)
{
    if (clientArea == nullptr || Intersect(updateRect_, *clientArea) == updateRect_) {
        updateRect_ = {};
        eraseNeeded_ = false;
    }
}

RECT Window::takeUpdate() { return std::exchange(updateRect_, RECT{}); }

bool Window::takeErase() { return std::exchange(eraseNeeded_, false); }

bool Window::takeFrame() { return std::exchange(frameNeeded_, false); }

} // namespace platform
