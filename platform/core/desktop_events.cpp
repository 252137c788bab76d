// Backend events become what a Windows program sees: posted input messages,
// and sent messages for changes the window manager already made.
#include <cstdlib>

#include "platform/core/desktop.h"
#include "platform/api/messages.h"
#include "platform/api/process_api.h"
#include "platform/api/rect.h"
#include "platform/api/system_metrics.h"
#include "platform/core/display_change.h"
#include "platform/core/session_end.h"
#include "platform/core/system_metrics_table.h"
#include "platform/core/window_geometry.h"
#include "platform/core/window_lifetime.h"
#include "platform/core/window_messages.h"
#include "platform/api/window_styles.h"
#include "platform/text/quoted_value.h"

namespace platform {
namespace {

LPARAM PackPoint(POINT p) { return MAKELPARAM(p.x, p.y); }

// An application window: on the display, owned by no other window and not
// a popup (a message box or menu).
bool IsApplicationWindow(const Window& window)
{
    return window.surface() != kNoSurface && window.owner() == nullptr && (window.style() & WS_POPUP) == 0;
}

WPARAM KeyStateFlags(unsigned modifiers, PointerButton held, bool pressed)
{
    WPARAM flags = 0;
    if (modifiers & kShift)
        flags |= MK_SHIFT;
    if (modifiers & kControl)
        flags |= MK_CONTROL;
    if (pressed && held == PointerButton::Left)
        flags |= MK_LBUTTON;
    if (pressed && held == PointerButton::Right)
        flags |= MK_RBUTTON;
    return flags;
}

} // namespace

void Desktop::postInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    queue_.postInput(MakeMessage(*this, window, message, wParam, lParam));
}

void Desktop::handle(const BackendEvent& event)
{
    if (event.type == BackendEvent::Type::DisplayLost) {
        // At logout the display goes with the session: an ordinary end.
        if (part<SessionEnd>().ended)
            std::exit(EXIT_SUCCESS);
        Fatal("lost the connection to the display");
    }
    if (event.type == BackendEvent::Type::ColorSchemeChanged) {
        followColorScheme();
        return;
    }
    if (event.type == BackendEvent::Type::DisplayChanged) {
        FollowDisplayChange(*this, event.position);
        return;
    }
    if (event.type == BackendEvent::Type::AccessibilityBusChanged) {
        if (observer_ != nullptr)
            observer_->accessibilityBusChanged();
        return;
    }

    Window* window = windowForSurface(event.surface);
    if (window == nullptr || window->destroying())
        return;
    HWND hwnd = window->handle();

    switch (event.type) {
    case BackendEvent::Type::CloseRequested:
        // The same road as the close button, so a program can intercept it.
        if (window->enabled())
            Post(*this, hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case BackendEvent::Type::Configured:
        // The server's rectangle is the window's, minimised or not: a
        // manager that will not iconify (i3) sizes a window the core still
        // takes for minimised, and says so only once.
        MoveWindowInternal(*window, event.rect, Origin::Backend);
        break;
    case BackendEvent::Type::StateChanged: {
        // A manager that only iconifies restores a window to "not iconic";
        // where the core places windows, a window maximised before it was
        // minimised comes back maximised.
        std::optional<Placement> placement = PlacementOf(event.state);
        if (placement == Placement::Normal && window->minimized() && window->restoreToMaximized() &&
            !backend_->windowManagerPlacesWindows())
            placement = Placement::Maximized;
        if (placement && *placement != window->placement())
            SetPlacementInternal(*window, *placement, Origin::Backend);
        break;
    }
    case BackendEvent::Type::StateUnanswered:
        // The manager the display counted on is not there: the core does
        // what it asked for, unless the window has moved on since.
        if (PlacementOf(event.state) == window->placement())
            PlaceWithoutManager(*window);
        break;
    case BackendEvent::Type::Exposed:
        // The surface still holds the pixels: present them again, erase nothing.
        window->addDamage(event.rect);
        break;
    case BackendEvent::Type::FocusChanged:
        focusChanged(hwnd, event.focused);
        break;
    case BackendEvent::Type::PointerMoved:
    case BackendEvent::Type::ButtonPressed:
    case BackendEvent::Type::ButtonReleased:
        handlePointer(*window, event);
        break;
    case BackendEvent::Type::KeyPressed:
    case BackendEvent::Type::KeyReleased:
        handleKey(*window, event);
        break;
    case BackendEvent::Type::KeyboardTaken:
        // Posted, not sent, so a modal loop of the window's (a keyboard
        // move) sees it in its turn among the keys.
        Post(*this, hwnd, WM_CANCELMODE, 0, 0);
        break;
    case BackendEvent::Type::SurfaceLost:
        surfaceLost(*window);
        break;
    case BackendEvent::Type::DisplayLost:
    case BackendEvent::Type::ColorSchemeChanged:
    case BackendEvent::Type::AccessibilityBusChanged:
    case BackendEvent::Type::DisplayChanged:
        break;
    }
}

void Desktop::followColorScheme()
{
    const ColorScheme scheme = backend_->colorScheme();
    if (scheme == colorScheme_)
        return;
    colorScheme_ = scheme;
    // As on Windows: every window hears of it and is painted again whole,
    // frame and background, in the new colours. What a program draws with
    // a DC's own colours stays as it draws it.
    for (HWND handle : windows()) {
        Send(handle, WM_SYSCOLORCHANGE, 0, 0);
        if (Window* window = find(handle); window != nullptr && window->shown())
            window->invalidateAll();
    }
}

HWND Desktop::mainWindow()
{
    for (HWND handle : windows()) {
        if (const Window* window = find(handle); window != nullptr && IsApplicationWindow(*window))
            return handle;
    }
    return nullptr;
}

void Desktop::surfaceLost(Window& window)
{
    // The window goes as if destroyed, so the program hears of it and any
    // loop that runs for it (a message box's, a menu's) ends. Without its
    // main window the program has nothing left to show or be closed by.
    const bool main = window.handle() == mainWindow();
    const std::string title = window.title();
    DestroyWindowInternal(window);
    if (main)
        Fatal("the window " + QuotedValue(title) + " was destroyed by another program");
}

void Desktop::handlePointer(Window& window, const BackendEvent& raw)
{
    // Positions from the display are kept in range like any other coordinate.
    BackendEvent event = raw;
    event.screenPosition = ClampPoint(raw.screenPosition);
    event.position = ClampPoint(raw.position);
    pointer_ = event.screenPosition;
    pointerWindow_ = window.handle();
    const bool press = event.type == BackendEvent::Type::ButtonPressed;
    const bool release = event.type == BackendEvent::Type::ButtonReleased;
    if (press)
        lastButton_ = event.button;

    // A disabled window (one under a modal box) takes no input; the pointer
    // over it is told HTERROR, and shows the arrow rather than a shape it
    // could not act on.
    if (!window.enabled()) {
        if (!release)
            Send(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window.handle()),
                 MAKELPARAM(static_cast<WORD>(HTERROR), press ? WM_LBUTTONDOWN : WM_MOUSEMOVE));
        return;
    }

    HWND hwnd = window.handle();
    // A click activates its window, as it does on Windows, where the core
    // owns activation; where the display decides the focus, its window
    // manager (or the backend, with none) moves it on a click, and a second
    // request of ours would only race the manager's. While a menu is open,
    // the click is the menu's to handle.
    const Window* active = find(active_);
    if (press && !backend_->reportsFocus() && active_ != hwnd && !window.popupSurface() &&
        !(active != nullptr && active->popupSurface())) {
        activate(hwnd);
        if (find(hwnd) == nullptr)
            return;
    }
    const LRESULT hit = Send(window, WM_NCHITTEST, 0, PackPoint(event.screenPosition));
    Window* still = find(hwnd);
    if (still == nullptr)
        return;
    // The window under the pointer picks its shape, at a motion or a press;
    // while the platform follows a press itself (a move, a size, a held
    // caption button) the pointer is captured and keeps its shape. That
    // state ends with the press however it ends, also where a window
    // manager took the drag and the release never comes here.
    const bool captured = window.tracking().movingOrSizing || window.tracking().hit != HTNOWHERE;
    if (!captured && !release) {
        const UINT mouseMessage = !press ? WM_MOUSEMOVE
                                  : event.button == PointerButton::Right ? WM_RBUTTONDOWN
                                  : event.button == PointerButton::Middle ? WM_MBUTTONDOWN
                                                                           : WM_LBUTTONDOWN;
        Send(*still, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(static_cast<WORD>(hit), mouseMessage));
        if (find(hwnd) == nullptr)
            return;
    }
    const bool client = hit == HTCLIENT;
    const POINT clientPoint = still->screenToClient(event.screenPosition);

    if (!press && !release) {
        if (client)
            postInput(hwnd, WM_MOUSEMOVE, KeyStateFlags(event.modifiers, lastButton_, false), PackPoint(clientPoint));
        else
            postInput(hwnd, WM_NCMOUSEMOVE, static_cast<WPARAM>(hit), PackPoint(event.screenPosition));
        return;
    }

    const bool right = event.button == PointerButton::Right;
    if (event.button == PointerButton::Middle)
        return;

    bool doubleClick = false;
    if (press) {
        const bool near = std::abs(event.position.x - lastPress_.position.x) <= SystemMetric(SM_CXDOUBLECLK) &&
                          std::abs(event.position.y - lastPress_.position.y) <= SystemMetric(SM_CYDOUBLECLK);
        doubleClick = lastPress_.valid && lastPress_.window == hwnd && lastPress_.button == event.button &&
                      event.time - lastPress_.time <= std::chrono::milliseconds(DoubleClickTime()) && near &&
                      (!client || (window.windowClass().attributes.style & CS_DBLCLKS));
        // A double-click ends the sequence: a third press starts a new one.
        lastPress_ = doubleClick ? Press{} : Press{hwnd, event.button, event.time, event.position, true};
    }

    UINT message;
    if (client) {
        message = press ? (doubleClick ? (right ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK)
                                       : (right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN))
                        : (right ? WM_RBUTTONUP : WM_LBUTTONUP);
        postInput(hwnd, message, KeyStateFlags(event.modifiers, event.button, press), PackPoint(clientPoint));
    } else {
        message = press ? (doubleClick ? (right ? WM_NCRBUTTONDBLCLK : WM_NCLBUTTONDBLCLK)
                                       : (right ? WM_NCRBUTTONDOWN : WM_NCLBUTTONDOWN))
                        : (right ? WM_NCRBUTTONUP : WM_NCLBUTTONUP);
        postInput(hwnd, message, static_cast<WPARAM>(hit), PackPoint(event.screenPosition));
    }
}

void Desktop::handleKey(Window& window, const BackendEvent& event)
{
    // Keys go to the active window; a disabled owner's keys go to its modal box.
    HWND target = find(active_) != nullptr ? active_ : window.handle();
    const bool alt = (event.modifiers & kAlt) != 0 && event.virtualKey != VK_MENU;
    const bool down = event.type == BackendEvent::Type::KeyPressed;
    LPARAM lParam = 1;
    if (alt)
        lParam |= KF_ALTDOWN_LPARAM;
    if (!down)
        lParam |= static_cast<LPARAM>(3u << 30);
    UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    postInput(target, message, event.virtualKey, lParam);
    // What the key types follows its press, as TranslateMessage makes it on
    // Windows: menus match their mnemonic letters against it.
    if (down && event.character != 0)
        postInput(target, alt ? WM_SYSCHAR : WM_CHAR, event.character, lParam);
}

} // namespace platform
