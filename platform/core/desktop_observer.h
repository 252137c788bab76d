// Someone who follows what the desktop's windows do without taking part:
// the accessibility bridge, which tells assistive tools. The desktop calls
// it after a change, at the few places where windows come, go, show, change
// their placement or title, or take and lose activation; nothing is called
// per tick. An observer must not create or destroy windows from a call.
#pragma once

#include "platform/api/types.h"

namespace platform {

class DesktopObserver {
public:
    virtual ~DesktopObserver() = default;

    // Shown, hidden, placed, retitled: something a window shows changed.
    virtual void windowChanged(HWND window) = 0;
    // The window is being removed from the desktop; its handle is still valid.
    virtual void windowRemoved(HWND window) = 0;
    virtual void activationChanged(HWND previous, HWND active) = 0;
    // The display's note of where the accessibility bus is changed.
    virtual void accessibilityBusChanged() = 0;
};

} // namespace platform
