// A window as the platform keeps it. Only the platform sees this; programs
// hold an HWND and go through the API.
#pragma once

#include <string>

#include "platform/backends/backend.h"
#include "platform/gfx/bitmap.h"
#include "platform/api/messages.h"
#include "platform/api/types.h"
#include "platform/api/window_styles.h"
#include "platform/core/window_class.h"

namespace platform {

// A press on the non-client area that lasts until the button comes up.
struct NonClientTracking {
    LRESULT hit = HTNOWHERE;      // the caption button being held
    bool pressedInside = false;   // it draws pressed while the pointer is on it
    bool movingOrSizing = false;  // the platform follows the pointer itself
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
    // A menu-like popup: no caption, shown above everything, taking input
    // by grabs instead of the focus.
    bool popupSurface() const { return (style & WS_POPUP) && !(style & WS_CAPTION); }
    // What the display shows of it.
    SurfaceState surfaceState() const { return shown ? placement : SurfaceState::Hidden; }
};

} // namespace platform
