#include "platform/core/system_metrics_table.h"

#include "platform/core/desktop.h"
#include "platform/api/rect.h"
#include "platform/api/system_metrics.h"
#include "platform/api/window_styles.h"

namespace platform {

namespace {

// Without a desktop there is one 640 x 480 screen.
RECT VirtualScreenRect()
{
    return Desktop::exists() ? Desktop::get().backend().virtualScreenRect() : RECT{0, 0, 640, 480};
}

} // namespace

int SystemMetric(int index)
{
    switch (index) {
    // The primary monitor's.
    case SM_CXSCREEN:
        return Desktop::exists() ? Width(Desktop::get().screenRect()) : 640;
    case SM_CYSCREEN:
        return Desktop::exists() ? Height(Desktop::get().screenRect()) : 480;
    case SM_XVIRTUALSCREEN:
        return VirtualScreenRect().left;
    case SM_YVIRTUALSCREEN:
        return VirtualScreenRect().top;
    case SM_CXVIRTUALSCREEN:
        return Width(VirtualScreenRect());
    case SM_CYVIRTUALSCREEN:
        return Height(VirtualScreenRect());
    case SM_CMONITORS:
        return Desktop::exists() ? static_cast<int>(Desktop::get().backend().monitors().size()) : 1;
    case SM_CYCAPTION:
        return 19;  // 18 px of caption and the 1 px line under it
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXSIZE:
        return 16;
    case SM_CYSIZE:
        return 14;
    case SM_CXICON:
    case SM_CYICON:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CXMIN:
    case SM_CYMIN:
    case SM_CXMINTRACK:
    case SM_CYMINTRACK:
        return 0;  // computed per window from its caption buttons
    case SM_CXMINIMIZED:
    case SM_CXMINSPACING:
        return 160;  // an iconic title bar, and the step from one to the next
    case SM_CYMINIMIZED:
    case SM_CYMINSPACING:
        return 26;  // the caption band inside a sizing frame
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;  // how far, either way, a second press may land from the first
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;  // how far, either way, the pointer may move before a press becomes a drag
    default:
        return 0;
    }
}

UINT DoubleClickTime() { return 500; }

} // namespace platform

int GetSystemMetrics(int index) { return platform::SystemMetric(index); }

UINT GetDoubleClickTime() { return platform::DoubleClickTime(); }
