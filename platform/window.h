// A window as the platform keeps it. Only the platform sees this; programs
// hold an HWND and go through the API.
#pragma once

#include <string>

#include "platform/backend.h"
#include "platform/gdi/bitmap.h"
#include "platform/messages.h"
#include "platform/types.h"
#include "platform/window_class.h"

namespace platform {

// What a press on the non-client area is doing until the button comes up.
struct NonClientTracking {
    LRESULT hit = HTNOWHERE;         // the button or edge being tracked
    bool pressedInside = false;      // a caption button draws pressed while the pointer is on it
    // A move or size the platform does itself (no window manager took it).
    bool movingOrSizing = false;
    MoveSizeEdge edge = MoveSizeEdge::Move;
    POINT anchor{};                  // pointer at the start, screen coordinates
    RECT startRect{};
};

struct Window {
    HWND handle = nullptr;
    WindowClass windowClass;  // a copy: unregistering the class leaves the window intact
    WNDPROC proc = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND owner = nullptr;
    LONG_PTR userData = 0;

    RECT rect{};         // outer rectangle, screen coordinates
    RECT normalRect{};   // where a restore puts it
    bool shown = false;  // WS_VISIBLE
    SurfaceState placement = SurfaceState::Normal;  // Normal, Minimized or Maximized
    bool restoreToMaximized = false;  // a minimised window that was maximised before
    bool enabled = true;
    bool captionActive = false;  // the caption's colours, as WM_NCACTIVATE last set them
    bool destroying = false;

    SurfaceId surface = kNoSurface;
    Bitmap pixels;       // the whole window, non-client area included
    RECT damage{};       // window coordinates not yet presented

    RECT updateRect{};   // client coordinates waiting for WM_PAINT
    bool eraseNeeded = false;
    bool frameNeeded = false;  // the non-client area waits to be painted

    NonClientTracking tracking;

    bool minimized() const { return placement == SurfaceState::Minimized; }
    bool maximized() const { return placement == SurfaceState::Maximized; }
    // What the display shows of it.
    SurfaceState surfaceState() const { return shown ? placement : SurfaceState::Hidden; }
};

} // namespace platform
