// The default window procedure: what a window does with a message its own
// procedure passes on. This is where the platform's windows get their frame,
// their caption buttons, closing and erasing.
#include "platform/api/window_api.h"

#include <cstring>

#include "platform/core/desktop.h"
#include "platform/core/desktop_colors.h"
#include "platform/core/device_context.h"
#include "platform/api/class_api.h"
#include "platform/api/gdi_api.h"
#include "platform/api/message_api.h"
#include "platform/api/messages.h"
#include "platform/chrome/move_size_tracker.h"
#include "platform/chrome/frame_painter.h"
#include "platform/gfx/icons.h"
#include "platform/api/paint_api.h"
#include "platform/api/rect.h"
#include "platform/chrome/system_menu.h"
#include "platform/api/window_styles.h"

namespace platform {
namespace {

CaptionButton PressedButton(const Window& window)
{
    if (window.tracking().hit == HTNOWHERE || !window.tracking().pressedInside)
        return CaptionButton::None;
    return CaptionButtonFromHit(window.tracking().hit);
}

// The frame is drawn through a window DC, as everything drawn on a window is.
void PaintNonClient(const Window& window)
{
    FrameLook look;
    look.title = window.title();
    look.active = window.captionActive();
    look.pressed = PressedButton(window);
    look.smallIcon = StockIcon(window.windowClass().attributes.hIcon, IconSize::Small);
    look.scheme = CurrentColorScheme();
    HWND handle = window.handle();
    HDC dc = GetWindowDC(handle);
    DrawThrough(dc, [&](Bitmap& pixels, POINT, const RECT&) { PaintFrame(pixels, window.layout(), look); });
    ReleaseDC(handle, dc);
}

// SC_SIZE carries the edge in its low bits, as WMSZ_ values 1-8.
MoveSizeEdge EdgeOfSizeCommand(WPARAM command)
{
    switch (command & 0x0F) {
    case 1:
        return MoveSizeEdge::Left;
    case 2:
        return MoveSizeEdge::Right;
    case 3:
        return MoveSizeEdge::Top;
    case 4:
        return MoveSizeEdge::TopLeft;
    case 5:
        return MoveSizeEdge::TopRight;
    case 6:
        return MoveSizeEdge::Bottom;
    case 7:
        return MoveSizeEdge::BottomLeft;
    default:
        return MoveSizeEdge::BottomRight;
    }
}

// The sizing hit codes HTLEFT to HTBOTTOMRIGHT run in the order of the
// WMSZ_ values, which is how a border press becomes SC_SIZE.
bool IsSizingHit(LRESULT hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }
WPARAM SizeCommandOfHit(LRESULT hit) { return SC_SIZE | static_cast<WPARAM>(hit - HTLEFT + 1); }

// The pointer over each part of the window: the class cursor over the
// client area (none there leaves the shape to the program), the two-headed
// arrows over the sizing borders and corners, the arrow elsewhere.
LRESULT OnSetCursor(const Window& window, LRESULT hit)
{
    UINT_PTR stock = IDC_ARROW;
    switch (hit) {
    case HTCLIENT:
        if (HCURSOR own = window.windowClass().attributes.hCursor) {
            SetCursor(own);
            return TRUE;
        }
        return FALSE;
    case HTLEFT:
    case HTRIGHT:
        stock = IDC_SIZEWE;
        break;
    case HTTOP:
    case HTBOTTOM:
        stock = IDC_SIZENS;
        break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        stock = IDC_SIZENWSE;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        stock = IDC_SIZENESW;
        break;
    default:
        break;
    }
    SetCursor(LoadCursorA(nullptr, stock));
    return stock == IDC_ARROW ? FALSE : TRUE;
}

// The window menu opens under the caption's left end, where its icon sits.
LPARAM MenuAnchor(const Window& window)
{
    const FrameLayout& layout = window.layout();
    return MAKELPARAM(window.rect().left + layout.caption.left, window.rect().top + layout.caption.bottom);
}

LRESULT OnNonClientButtonDown(Window& window, LRESULT hit, LPARAM lParam)
{
    HWND handle = window.handle();
    // Where the display decides the focus, the click itself moves it.
    if (Desktop::get().activeWindow() != handle && !Desktop::get().backend().reportsFocus())
        SetActiveWindow(handle);
    Window* w = Desktop::get().find(handle);
    if (w == nullptr)
        return 0;
    switch (hit) {
    case HTCAPTION:
        if (!w->maximized())
            SendMessageA(handle, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        return 0;
    case HTMINBUTTON:
    case HTMAXBUTTON:
    case HTCLOSE:
        MoveSizeTracker::trackCaptionButton(handle, hit);
        return 0;
    case HTSYSMENU:
        SendMessageA(handle, WM_SYSCOMMAND, SC_MOUSEMENU | HTSYSMENU, MenuAnchor(*w));
        return 0;
    default:
        if (IsSizingHit(hit) && w->layout().sizable())
            SendMessageA(handle, WM_SYSCOMMAND, SizeCommandOfHit(hit), lParam);
        return 0;
    }
}

LRESULT OnSysCommand(Window& window, WPARAM wParam, LPARAM lParam)
{
    HWND handle = window.handle();
    switch (wParam & 0xFFF0) {
    case SC_CLOSE:
        SendMessageA(handle, WM_CLOSE, 0, 0);
        break;
    case SC_MINIMIZE:
        ShowWindow(handle, SW_MINIMIZE);
        break;
    case SC_MAXIMIZE:
        if (window.style() & WS_MAXIMIZEBOX)
            ShowWindow(handle, SW_MAXIMIZE);
        break;
    case SC_RESTORE:
        ShowWindow(handle, SW_RESTORE);
        break;
    // With no hit code or edge in the low bits the command came from the
    // window menu (or a program), and the keys move or size the window.
    case SC_MOVE:
        if (window.maximized() || window.minimized())
            break;
        if ((wParam & 0x0F) == 0)
            MoveSizeTracker::trackKeyboardMoveSize(handle, KeyboardMoveSize::Kind::Move);
        else
            MoveSizeTracker::trackMoveSize(handle, MoveSizeEdge::Move);
        break;
    case SC_SIZE:
        if (!window.layout().sizable())
            break;
        if ((wParam & 0x0F) == 0)
            MoveSizeTracker::trackKeyboardMoveSize(handle, KeyboardMoveSize::Kind::Size);
        else
            MoveSizeTracker::trackMoveSize(handle, EdgeOfSizeCommand(wParam));
        break;
    case SC_KEYMENU:
    case SC_MOUSEMENU:
        if (window.style() & WS_SYSMENU)
            ShowSystemMenu(handle, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)},
                           (wParam & 0xFFF0) == SC_KEYMENU);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace
} // namespace platform

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    using namespace platform;
    if (!Desktop::exists())
        return 0;
    Window* window = Desktop::get().find(handle);
    if (window == nullptr)
        return 0;

    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = window->windowClass().attributes.hbrBackground;
        if (brush == nullptr)
            return 0;
        RECT client;
        GetClientRect(handle, &client);
        return FillRect(reinterpret_cast<HDC>(wParam), &client, brush) ? 1 : 0;
    }
    case WM_NCPAINT:
        PaintNonClient(*window);
        return 0;
    case WM_NCACTIVATE:
        window->setCaptionActive(wParam != FALSE);
        if (Desktop::get().showsPixelsOf(*window))
            PaintNonClient(*window);
        return TRUE;
    case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(lParam) - window->rect().left, GET_Y_LPARAM(lParam) - window->rect().top};
        return HitTest(window->layout(), p);
    }
    case WM_SETCURSOR:
        return OnSetCursor(*window, static_cast<short>(LOWORD(static_cast<UINT_PTR>(lParam))));
    case WM_NCLBUTTONDOWN:
        return OnNonClientButtonDown(*window, static_cast<LRESULT>(wParam), lParam);
    case WM_NCLBUTTONDBLCLK:
        // A double-click on the caption undoes minimised and maximised,
        // and maximises a normal window.
        if (wParam == HTCAPTION && window->minimized())
            SendMessageA(handle, WM_SYSCOMMAND, SC_RESTORE, lParam);
        else if (wParam == HTCAPTION && (window->style() & WS_MAXIMIZEBOX))
            SendMessageA(handle, WM_SYSCOMMAND, window->maximized() ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (wParam == HTSYSMENU)
            SendMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, lParam);
        else
            return OnNonClientButtonDown(*window, static_cast<LRESULT>(wParam), lParam);
        return 0;
    case WM_NCRBUTTONUP:
        if (wParam == HTCAPTION || wParam == HTSYSMENU)
            SendMessageA(handle, WM_SYSCOMMAND, SC_MOUSEMENU, lParam);
        return 0;
    case WM_SYSCOMMAND:
        return OnSysCommand(*window, wParam, lParam);
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & KF_ALTDOWN_LPARAM))
            PostMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        else if (wParam == VK_SPACE && (lParam & KF_ALTDOWN_LPARAM)) {
            PostMessageA(handle, WM_SYSCOMMAND, SC_KEYMENU, MenuAnchor(*window));
        }
        return 0;
    case WM_SETTEXT:
        return SetWindowTextA(handle, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
        return GetWindowTextA(handle, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH:
        return GetWindowTextLengthA(handle);
    default:
        return 0;
    }
}
