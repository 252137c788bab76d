// The one interface between the platform core and a display system. The core
// owns windows, messages, timers and pixels; a backend only shows top-level
// surfaces, reports what happened to them, and sleeps until something does.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <poll.h>

#include "platform/backends/monitor.h"
#include "platform/backends/scale_factor.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/system_colors.h"
#include "platform/api/types.h"

namespace platform {

// Monotonic time since the backend's own epoch.
using Instant = std::chrono::nanoseconds;

using SurfaceId = std::uint32_t;
constexpr SurfaceId kNoSurface = 0;

enum class SurfaceState { Hidden, Normal, Minimized, Maximized };

enum class MoveSizeEdge { Move, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The pointer shapes a surface shows: the stock cursors a program loads.
enum class CursorShape { Arrow, Wait, SizeNS, SizeWE, SizeNWSE, SizeNESW, SizeAll };

enum Modifier : unsigned { kShift = 1, kControl = 2, kAlt = 4 };

enum class PointerButton { Left = 1, Middle = 2, Right = 3 };

struct SurfaceInfo {
    RECT outer;                     // screen coordinates, non-client area included
    std::string title;
    SurfaceId owner = kNoSurface;   // a dialog's owner: kept above it by the window manager
    bool sizable = true;
    bool dialog = false;            // a modal box: no minimise/maximise, not in a taskbar
    // A menu: placed exactly where asked, above everything, with no window
    // manager in between, and holding the pointer and keyboard while shown
    // so that a click anywhere else reaches it and can close it.
    bool popup = false;
    SIZE minimumSize{};             // the smallest outer size a user may size it to
    // The icon in each size it comes in, as ARGB rows: width, height, then
    // width * height pixels, and again for the next size. The data stays
    // valid while the surface exists: the platform's icon is constant data.
    std::span<const std::uint32_t> icon;
};

struct BackendEvent {
    enum class Type {
        CloseRequested,  // the window manager asked to close the surface
        Configured,      // the surface now has `rect` (outer, screen coordinates)
        StateChanged,    // the surface is now `state`
        Exposed,         // `rect` (surface coordinates) needs presenting again
        FocusChanged,    // `focused`
        PointerMoved,
        ButtonPressed,
        ButtonReleased,
        KeyPressed,
        KeyReleased,
        DisplayLost,     // the connection is gone; nothing more will come
        // The surface's window is gone from the display (another client
        // destroyed it). The backend has forgotten the surface: requests for
        // it do nothing, and destroySurface is all it still takes.
        SurfaceLost,
        // The desktop's settings now ask for another system colour scheme:
        // colorScheme() says which. It concerns no one surface.
        ColorSchemeChanged,
        // The display's note of where the accessibility bus is changed
        // (an assistive tool started after the program); no surface.
        AccessibilityBusChanged,
        // Another client grabbed the keyboard while its keys went to the
        // surface, as a window manager does when it takes a keyboard move.
        KeyboardTaken,
        // The monitors or the screen changed (one added, removed, moved or
        // resized, another primary, a work area): monitors() says how.
        // Where the primary moved, so did the origin: what was at (x, y) is
        // at `position` further, and every surface has had its Configured
        // before this.
        DisplayChanged,
        // Nobody carried out the `state` the core asked for, and nobody
        // will: the display has no window manager after all. The core does
        // it as it does with none (an iconic bar, a maximised rectangle).
        StateUnanswered,
    };

    Type type = Type::Exposed;
    SurfaceId surface = kNoSurface;
    RECT rect{};
    SurfaceState state = SurfaceState::Normal;
    bool focused = false;
    POINT position{};        // pointer, surface coordinates
    POINT screenPosition{};  // pointer, screen coordinates
    PointerButton button = PointerButton::Left;
    UINT virtualKey = 0;     // VK_ code of a key event
    char32_t character = 0;  // what a key press types, 0 for none (arrows, F-keys)
    unsigned modifiers = 0;  // Modifier bits held at the event
    Instant time{};

    // One constructor for each kind, naming what it carries, so that no
    // backend or test assembles an event field by field.
    static BackendEvent closeRequested(SurfaceId surface, Instant time = {})
    {
        return about(Type::CloseRequested, surface, time);
    }
    static BackendEvent configured(SurfaceId surface, const RECT& outer, Instant time = {})
    {
        BackendEvent event = about(Type::Configured, surface, time);
        event.rect = outer;
        return event;
    }
    static BackendEvent stateChanged(SurfaceId surface, SurfaceState state, Instant time = {})
    {
        BackendEvent event = about(Type::StateChanged, surface, time);
        event.state = state;
        return event;
    }
    static BackendEvent exposed(SurfaceId surface, const RECT& area, Instant time = {})
    {
        BackendEvent event = about(Type::Exposed, surface, time);
        event.rect = area;
        return event;
    }
    static BackendEvent keyboardTaken(SurfaceId surface, Instant time = {})
    {
        return about(Type::KeyboardTaken, surface, time);
    }
    static BackendEvent stateUnanswered(SurfaceId surface, SurfaceState state, Instant time = {})
    {
        BackendEvent event = about(Type::StateUnanswered, surface, time);
        event.state = state;
        return event;
    }
    static BackendEvent focusChanged(SurfaceId surface, bool focused, Instant time = {})
    {
        BackendEvent event = about(Type::FocusChanged, surface, time);
        event.focused = focused;
        return event;
    }
    static BackendEvent pointerMoved(SurfaceId surface, POINT position, POINT screenPosition, unsigned modifiers = 0,
                                     Instant time = {})
    {
        return pointer(Type::PointerMoved, surface, position, screenPosition, PointerButton::Left, modifiers, time);
    }
    static BackendEvent buttonPressed(SurfaceId surface, PointerButton button, POINT position, POINT screenPosition,
                                      unsigned modifiers = 0, Instant time = {})
    {
        return pointer(Type::ButtonPressed, surface, position, screenPosition, button, modifiers, time);
    }
    static BackendEvent buttonReleased(SurfaceId surface, PointerButton button, POINT position, POINT screenPosition,
                                       unsigned modifiers = 0, Instant time = {})
    {
        return pointer(Type::ButtonReleased, surface, position, screenPosition, button, modifiers, time);
    }
    // A pointer event of `type` (moved, pressed or released), for code that
    // chooses the kind at run time.
    static BackendEvent pointer(Type type, SurfaceId surface, POINT position, POINT screenPosition,
                                PointerButton button, unsigned modifiers = 0, Instant time = {})
    {
        BackendEvent event = about(type, surface, time);
        event.position = position;
        event.screenPosition = screenPosition;
        event.button = button;
        event.modifiers = modifiers;
        return event;
    }
    static BackendEvent key(bool pressed, SurfaceId surface, UINT virtualKey, unsigned modifiers = 0,
                            Instant time = {})
    {
        BackendEvent event = about(pressed ? Type::KeyPressed : Type::KeyReleased, surface, time);
        event.virtualKey = virtualKey;
        event.modifiers = modifiers;
        return event;
    }
    static BackendEvent displayLost(Instant time = {}) { return about(Type::DisplayLost, kNoSurface, time); }
    static BackendEvent colorSchemeChanged(Instant time = {})
    {
        return about(Type::ColorSchemeChanged, kNoSurface, time);
    }
    static BackendEvent accessibilityBusChanged(Instant time = {})
    {
        return about(Type::AccessibilityBusChanged, kNoSurface, time);
    }
    static BackendEvent displayChanged(POINT originShift = {}, Instant time = {})
    {
        BackendEvent event = about(Type::DisplayChanged, kNoSurface, time);
        event.position = originShift;
        return event;
    }
    static BackendEvent surfaceLost(SurfaceId surface, Instant time = {})
    {
        return about(Type::SurfaceLost, surface, time);
    }

private:
    static BackendEvent about(Type type, SurfaceId surface, Instant time)
    {
        BackendEvent event;
        event.type = type;
        event.surface = surface;
        event.time = time;
        return event;
    }
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual Instant now() const = 0;
    // The primary monitor.
    virtual RECT screenRect() const = 0;
    // The part of the primary monitor a maximised window fills.
    virtual RECT workArea() const = 0;
    // Every monitor, each with its work area, one of them primary; never
    // empty. A display that knows of one monitor only has the screen.
    virtual MonitorList monitors() const { return MonitorList{Monitor{screenRect(), workArea(), true}}; }
    // All the monitors together.
    RECT virtualScreenRect() const { return VirtualScreen(monitors()); }
    // The desktop's scale over 96 DPI, as last reported by the display's
    // settings: 1 on an ordinary desktop, in quarter steps, never more than
    // kMaxDesktopScale. It may change between two calls of pollEvent.
    virtual ScaleFactor desktopScale() const = 0;
    // The system colours the desktop's settings ask for: high contrast
    // where its theme is a high-contrast one. A change comes as
    // ColorSchemeChanged.
    virtual ColorScheme colorScheme() const = 0;

    // Returns kNoSurface when the display refuses the surface.
    virtual SurfaceId createSurface(const SurfaceInfo& info) = 0;
    virtual void destroySurface(SurfaceId id) = 0;
    virtual void setTitle(SurfaceId id, const std::string& title) = 0;
    virtual void setGeometry(SurfaceId id, const RECT& outer) = 0;
    virtual void setState(SurfaceId id, SurfaceState state, bool activate) = 0;
    // Replace what createSurface was given as `minimumSize` and `icon`.
    virtual void setMinimumSize(SurfaceId id, SIZE minimum) = 0;
    virtual void setIcon(SurfaceId id, std::span<const std::uint32_t> icon) = 0;
    // The pointer shape shown while the pointer is over the surface. The
    // core asks only when the shape changes.
    virtual void setCursor(SurfaceId id, CursorShape shape) = 0;
    // Shows `damage` (surface coordinates) of `pixels`, which has the surface's size.
    // False when the memory the display needs to show pixels of that size
    // cannot be had, and nothing of them is shown.
    virtual bool present(SurfaceId id, const Bitmap& pixels, const RECT& damage) = 0;

    // True when a window manager carries out show states and decides where
    // they put a surface: the core then asks for states and takes the
    // rectangle the display reports, never computing one of its own. False
    // when the core places maximised and restored windows itself.
    virtual bool windowManagerPlacesWindows() const = 0;
    // True when a minimised surface is taken off the screen by something
    // that keeps it reachable (a window manager's icon, a task bar). False
    // when nothing would bring it back: the surface then stays shown, and
    // the core places it as an iconic title bar.
    virtual bool iconifiesSurfaces() const = 0;
    // True when the display decides which surface has the keyboard and says
    // so with FocusChanged: activation then follows those reports. False
    // when the core's own activation is all there is.
    virtual bool reportsFocus() const = 0;
    // Asks for the keyboard focus on a shown surface; any answer comes as
    // FocusChanged.
    virtual void requestFocus(SurfaceId id) = 0;

    // Hands an interactive move or size to the window manager. False means no
    // manager takes it, and the core follows the pointer itself.
    virtual bool startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition,
                                 PointerButton button) = 0;
    // Hands a move or size by the arrow keys to the window manager: a move
    // for MoveSizeEdge::Move, a size (the manager's keys pick the edge) for
    // any other. False means no manager is asked. A manager that takes it
    // grabs the keyboard, which comes as KeyboardTaken; one that does not
    // leaves the keys to the core's own keyboard mode. One that answers
    // with a grab of the pointer alone is told to stop by the backend, and
    // not asked again.
    virtual bool startKeyboardMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition) = 0;
    // Takes back a move or size handed to the window manager, which lets go
    // of the keyboard and pointer.
    virtual void cancelMoveResize(SurfaceId id) = 0;
    // Puts the pointer at `screenPosition`, where the display lets a program
    // do so; the move that follows is reported like any other.
    virtual void warpPointer(POINT screenPosition) = 0;
    // Holds the pointer for the surface (`captured`), as SetCapture does:
    // its motion and presses come to the surface wherever it is, until it
    // is let go again. Where another client holds the pointer, nothing
    // changes.
    virtual void capturePointer(SurfaceId id, bool captured) = 0;

    // Where the display says the accessibility bus is (X11: the root
    // window's AT_SPI_BUS property), empty for nowhere. Read with the
    // start-up requests, so the first call costs no round trip of its own.
    virtual std::string accessibilityBusAddress() { return {}; }
    // The surface's outer rectangle `outer` in the display's own pixels, as
    // another client of the display sees it; the same unless scaled.
    virtual RECT displayRect(SurfaceId id, const RECT& outer) const
    {
        (void)id;
        return outer;
    }

    // Takes one waiting event; never blocks.
    virtual bool pollEvent(BackendEvent& event) = 0;
    // Sleeps until an event may be waiting or `deadline` has come; no deadline
    // means until an event. Anything drawn must be on screen before it sleeps.
    // The same wait watches `watched`, the descriptors of the platform's other
    // event sources (an accessibility bus, a session manager): it sets their
    // `revents` and returns when one is ready. A wait that returns early
    // because display events are waiting leaves their `revents` at 0.
    virtual void waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched) = 0;
    void waitUntil(std::optional<Instant> deadline) { waitUntil(deadline, {}); }
};

// Defined by the backend that is linked in: the X11 one in the program, the
// headless one in tests. On failure returns null and says why in `error`.
std::unique_ptr<Backend> CreateDefaultBackend(std::string& error);

} // namespace platform
