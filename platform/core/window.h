// A window as the platform keeps it. Only the platform sees this; programs
// hold an HWND and go through the API. Its state changes only through the
// member functions below, which keep what belongs together together: the
// pixels are as large as the window (or, where their memory ran out, it
// has none and lacks pixels, so nothing draws or shows), the frame layout
// follows its size, styles and placement, the normal rectangle follows it
// while it is normal, damage and the update region stay inside it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/api/messages.h"
#include "platform/api/types.h"
#include "platform/api/window_styles.h"
#include "platform/backends/backend.h"
#include "platform/core/frame_layout.h"
#include "platform/core/window_class.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/pixel_memory.h"

namespace platform {

// Where a window is, whether or not it is shown: normal, minimised or
// maximised, the states its frame is laid out for. Hidden is not one.
using Placement = FrameState;

constexpr SurfaceState ToSurfaceState(Placement placement)
{
    switch (placement) {
    case Placement::Minimized:
        return SurfaceState::Minimized;
    case Placement::Maximized:
        return SurfaceState::Maximized;
    case Placement::Normal:
        break;
    }
    return SurfaceState::Normal;
}

// The placement a display state stands for; none for Hidden, which is not one.
std::optional<Placement> PlacementOf(SurfaceState state);

// A press on the non-client area that lasts until the button comes up.
struct NonClientTracking {
    LRESULT hit = HTNOWHERE;      // the caption button being held
    bool pressedInside = false;   // it draws pressed while the pointer is on it
    bool movingOrSizing = false;  // the platform follows the pointer itself
};

class Window {
public:
    // A window of `windowClass` (copied: unregistering the class leaves the
    // window intact) with outer rectangle `rect`, not yet shown. Its pixels
    // come from `memory` (the desktop's, which outlives its windows), or
    // from the heap with no limit of our own when it is null.
    Window(const WindowClass& windowClass, std::string title, DWORD style, DWORD exStyle, HWND owner,
           const RECT& rect, const PixelMemory* memory = nullptr);

    HWND handle() const { return handle_; }
    const WindowClass& windowClass() const { return windowClass_; }
    WNDPROC proc() const { return proc_; }
    void setProc(WNDPROC proc) { proc_ = proc; }
    HWND owner() const { return owner_; }
    LONG_PTR userData() const { return userData_; }
    void setUserData(LONG_PTR value) { userData_ = value; }
    SurfaceId surface() const { return surface_; }
    void setSurface(SurfaceId surface) { surface_ = surface; }

    const std::string& title() const { return title_; }
    // The caption shows the new title at the next frame paint.
    void setTitle(std::string title);

    // WS_ and WS_EX_ styles, without the state bits (visible, minimised,
    // maximised, disabled), which are kept apart.
    DWORD style() const { return style_; }
    DWORD exStyle() const { return exStyle_; }
    void setStyle(DWORD style);
    void setExStyle(DWORD exStyle);
    // A menu-like popup: no caption, shown above everything, taking input
    // by grabs instead of the focus.
    bool popupSurface() const { return (style_ & WS_POPUP) && !(style_ & WS_CAPTION); }

    // The outer rectangle, screen coordinates. A new size resizes the pixels
    // (new ones in the face colour); where their memory cannot be had even
    // with the old pixels gone, the window has none and lacks pixels until a
    // size that can be had. The normal rectangle follows while the window is
    // normal.
    const RECT& rect() const { return rect_; }
    void setRect(const RECT& rect);
    // Where a restore puts it.
    const RECT& normalRect() const { return normalRect_; }
    void setNormalRect(const RECT& rect) { normalRect_ = rect; }
    Placement placement() const { return placement_; }
    // Keeps the normal rectangle on leaving Normal, and on minimising
    // whether a restore goes back to Maximized.
    void setPlacement(Placement placement);
    bool minimized() const { return placement_ == Placement::Minimized; }
    bool maximized() const { return placement_ == Placement::Maximized; }
    // A minimised window that was maximised before.
    bool restoreToMaximized() const { return restoreToMaximized_; }
    // Where the parts of the frame lie for the present size, styles and
    // placement, and the client area within it, in window coordinates.
    const FrameLayout& layout() const { return layout_; }
    const RECT& clientRectInWindow() const { return layout_.client; }
    // The client area at (0, 0), in client coordinates.
    RECT clientBounds() const;
    // A screen point in client coordinates.
    POINT screenToClient(POINT screen) const;

    bool shown() const { return shown_; }  // WS_VISIBLE
    void setShown(bool shown) { shown_ = shown; }
    // What the display shows of it.
    SurfaceState surfaceState() const { return shown_ ? ToSurfaceState(placement_) : SurfaceState::Hidden; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // The caption's colours, as WM_NCACTIVATE last set them.
    bool captionActive() const { return captionActive_; }
    void setCaptionActive(bool active) { captionActive_ = active; }
    // DestroyWindow has begun; the window takes no more input or paints.
    bool destroying() const { return destroying_; }
    void beginDestroying() { destroying_ = true; }

    // The whole window, non-client area included, as the DCs draw it.
    // While the window lacks pixels it has none.
    Bitmap& pixels() { return pixels_; }
    const Bitmap& pixels() const { return pixels_; }
    // The memory for pixels of the window's size could not be had: for the
    // pixels themselves, or by the display for showing them (which says so
    // through markLacksPixels). It holds until the next change of size.
    bool lacksPixels() const { return lacksPixels_; }
    void markLacksPixels()
    {
        lacksPixels_ = true;
        damage_ = {};
    }
    // Window coordinates drawn and not yet presented.
    const RECT& damage() const { return damage_; }
    void addDamage(const RECT& windowRect);
    RECT takeDamage();

    // The update region: client coordinates waiting for WM_PAINT, whether the
    // background must be erased first, and whether the frame waits to be
    // painted.
    const RECT& updateRect() const { return updateRect_; }
    bool eraseNeeded() const { return eraseNeeded_; }
    bool frameNeeded() const { return frameNeeded_; }
    // Adds `clientArea` (clipped to the client area) to the update region.
    void invalidate(const RECT& clientArea, bool erase);
    // Frame, client and background: everything is owed a paint.
    void invalidateAll();
    void requestFrame() { frameNeeded_ = true; }
    // Validates the region if `clientArea` covers it (one rectangle cannot
    // have a hole), or always for null.
    void validate(const RECT* clientArea);
    // BeginPaint's share: the region, the erase and the frame, each taken once.
    RECT takeUpdate();
    bool takeErase();
    bool takeFrame();

    // The string GDI last drew in the client area, as a screen reader's
    // off-screen model keeps it. Drawing the same string again changes
    // nothing and allocates nothing.
    const std::string& clientText() const { return clientText_; }
    void noteClientText(std::string_view text)
    {
        if (clientText_ != text)
            clientText_.assign(text);
    }

    const NonClientTracking& tracking() const { return tracking_; }
    void setTracking(const NonClientTracking& tracking) { tracking_ = tracking; }

    // The pointer shape its surface was last asked to show; a new surface
    // shows the arrow.
    CursorShape surfaceCursor() const { return surfaceCursor_; }
    void setSurfaceCursor(CursorShape shape) { surfaceCursor_ = shape; }

private:
    friend class Desktop;  // hands out the handle as it adds the window
    void setHandle(HWND handle) { handle_ = handle; }
    void layOut();
    // Pixels for the present size from the window's memory; lacksPixels()
    // says whether it gave them.
    void resizePixels();

    HWND handle_ = nullptr;
    WindowClass windowClass_;
    WNDPROC proc_ = nullptr;
    std::string title_;
    DWORD style_ = 0;
    DWORD exStyle_ = 0;
    HWND owner_ = nullptr;
    LONG_PTR userData_ = 0;
    SurfaceId surface_ = kNoSurface;

    RECT rect_{};
    RECT normalRect_{};
    Placement placement_ = Placement::Normal;
    bool restoreToMaximized_ = false;
    FrameLayout layout_;

    bool shown_ = false;
    bool enabled_ = true;
    bool captionActive_ = false;
    bool destroying_ = false;

    const PixelMemory* memory_ = nullptr;
    Bitmap pixels_;
    bool lacksPixels_ = false;
    RECT damage_{};

    RECT updateRect_{};
    bool eraseNeeded_ = false;
    bool frameNeeded_ = false;

    NonClientTracking tracking_;
    CursorShape surfaceCursor_ = CursorShape::Arrow;
    std::string clientText_;
};

} // namespace platform
