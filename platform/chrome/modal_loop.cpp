#include "platform/chrome/modal_loop.h"

#include "platform/api/messages.h"

namespace platform {

bool IsMouseMessage(UINT message)
{
    return (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDBLCLK) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCRBUTTONDBLCLK);
}

bool IsButtonDown(UINT message)
{
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN:
    case WM_NCRBUTTONDBLCLK:
        return true;
    default:
        return false;
    }
}

bool IsLeftButtonUp(UINT message) { return message == WM_LBUTTONUP || message == WM_NCLBUTTONUP; }

bool IsButtonUp(UINT message)
{
    return IsLeftButtonUp(message) || message == WM_RBUTTONUP || message == WM_NCRBUTTONUP;
}

bool IsKeyMessage(UINT message)
{
    constexpr UINT kLastKeyMessage = 0x0108;  // WM_KEYLAST
    return message >= WM_KEYDOWN && message <= kLastKeyMessage;
}

} // namespace platform
