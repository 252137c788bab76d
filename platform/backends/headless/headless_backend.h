// A backend without a display, for tests and for rendering pictures: surfaces
// are bitmaps in memory, input is a script of timed events, and the clock is
// virtual, jumping straight to the next deadline instead of sleeping.
#pragma once

#include <functional>
#include <map>
#include <stdexcept>
#include <vector>

#include "platform/backends/backend.h"

namespace platform {

// The loop asked to sleep with no timer and no scripted event left: in a
// real session it would wait forever. Tests treat it as a hang.
struct HeadlessStall : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class HeadlessBackend final : public Backend {
public:
    // What the display shows of one surface.
    struct Surface {
        SurfaceInfo info;
        RECT outer{};
        std::string title;
        SurfaceState state = SurfaceState::Hidden;
        bool everMapped = false;
        Bitmap screen;                 // what has been presented so far
        std::size_t presentCount = 0;
        RECT lastDamage{};
        bool destroyed = false;
        CursorShape cursor = CursorShape::Arrow;  // the shape last asked for
    };

    // One monitor, the whole screen.
    explicit HeadlessBackend(RECT screen = RECT{0, 0, 1024, 768});
    // These monitors (never none: an empty list is one 1024 x 768 screen).
    explicit HeadlessBackend(MonitorList monitors);

    // The script. Surfaces are numbered 1, 2, ... in creation order.
    void at(Instant when, std::function<void()> action);
    void post(Instant when, const BackendEvent& event);
    void requestClose(Instant when, SurfaceId surface);
    void configure(Instant when, SurfaceId surface, const RECT& outer);
    void changeState(Instant when, SurfaceId surface, SurfaceState state);
    void click(Instant when, SurfaceId surface, POINT windowPoint, PointerButton button = PointerButton::Left);
    // The pointer moves to `windowPoint` of the surface, no button held.
    void move(Instant when, SurfaceId surface, POINT windowPoint);
    void drag(Instant when, SurfaceId surface, POINT from, POINT to);
    void key(Instant when, SurfaceId surface, UINT virtualKey, unsigned modifiers = 0);
    // A key that types `character`, as a key of the user's keyboard layout does.
    void typeKey(Instant when, SurfaceId surface, UINT virtualKey, char32_t character, unsigned modifiers = 0);
    // The monitors become `monitors` at `when`, and the core is told, as a
    // display tells of a monitor plugged in or a screen resized.
    void changeMonitors(Instant when, MonitorList monitors);
    // The surface's window destroyed from outside, as another client can.
    void loseSurface(Instant when, SurfaceId surface);

    // The virtual clock. Sleeping past `limit` throws HeadlessStall, which
    // stops a run that never ends.
    void setTimeLimit(Instant limit) { limit_ = limit; }
    void advanceTo(Instant when);
    // Every sleep ends `late` after the moment it was to end, as on a busy
    // machine whose scheduler runs the process late: for showing that
    // timers keep their phase when they are not served on time.
    void setWakeLateness(Instant late) { lateness_ = late; }

    // The next createSurface fails, as a display refusing a window would.
    void failNextCreate() { failNextCreate_ = true; }
    // With a window manager, interactive moves are handed over and never tracked.
    void setWindowManager(bool present) { windowManager_ = present; }
    // The scale the desktop's settings ask for; script a change with at().
    void setDesktopScale(ScaleFactor scale) { desktopScale_ = scale; }
    // The colour scheme the desktop's settings ask for; a change is noticed
    // at once, as a settings manager's would be.
    void setColorScheme(ColorScheme scheme);
    // By default the core places windows and owns activation. These make the
    // display act as an EWMH manager would: its states' rectangles and the
    // focus come only as the script's events.
    void setPlacesWindows(bool places) { placesWindows_ = places; }
    void setReportsFocus(bool reports) { reportsFocus_ = reports; }
    // The surfaces the core asked to focus, in order.
    const std::vector<SurfaceId>& focusRequests() const { return focusRequests_; }
    // The rectangles the core asked for, in order.
    const std::vector<RECT>& geometryRequests() const { return geometryRequests_; }

    // What the display says of the accessibility bus; script a change with
    // at() and an AccessibilityBusChanged event.
    void setAccessibilityBusAddress(std::string address) { accessibilityBus_ = std::move(address); }

    const Surface* surface(SurfaceId id) const;
    SurfaceId activeSurface() const { return active_; }
    std::size_t surfaceCount() const { return surfaces_.size(); }
    std::size_t sleepCount() const { return sleeps_; }
    // How often a move or size was handed to the window manager.
    std::size_t moveResizeRequests() const { return moveResizeRequests_; }
    // How often the core asked for a pointer shape, on any surface.
    std::size_t cursorRequests() const { return cursorRequests_; }
    // The keyboard moves and sizes handed to the window manager, by edge
    // (Move for a move).
    const std::vector<MoveSizeEdge>& keyboardMoveResizeRequests() const { return keyboardMoveResizeRequests_; }
    // Where the core put the pointer, in order. The display reports no
    // motion for it: a script does, where a test wants one.
    const std::vector<POINT>& pointerWarps() const { return pointerWarps_; }
    // How often the core took back a move or size it had handed over.
    std::size_t moveResizeCancels() const { return moveResizeCancels_; }
    // The pointer held for a surface and let go, in order.
    struct PointerCapture {
        SurfaceId surface;
        bool captured;
        bool operator==(const PointerCapture&) const = default;
    };
    const std::vector<PointerCapture>& pointerCaptures() const { return pointerCaptures_; }

    Instant now() const override { return now_; }
    RECT screenRect() const override { return PrimaryMonitor(monitors_)->rect; }
    RECT workArea() const override { return PrimaryMonitor(monitors_)->workArea; }
    MonitorList monitors() const override { return monitors_; }
    ScaleFactor desktopScale() const override { return desktopScale_; }
    ColorScheme colorScheme() const override { return colorScheme_; }
    SurfaceId createSurface(const SurfaceInfo& info) override;
    void destroySurface(SurfaceId id) override;
    void setTitle(SurfaceId id, const std::string& title) override;
    void setGeometry(SurfaceId id, const RECT& outer) override;
    void setState(SurfaceId id, SurfaceState state, bool activate) override;
    void setMinimumSize(SurfaceId id, SIZE minimum) override;
    void setIcon(SurfaceId id, std::span<const std::uint32_t> icon) override;
    void setCursor(SurfaceId id, CursorShape shape) override;
    bool present(SurfaceId id, const Bitmap& pixels, const RECT& damage) override;
    bool startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition, PointerButton button) override;
    bool startKeyboardMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition) override;
    void warpPointer(POINT screenPosition) override;
    void cancelMoveResize(SurfaceId) override { ++moveResizeCancels_; }
    void capturePointer(SurfaceId id, bool captured) override { pointerCaptures_.push_back({id, captured}); }
    bool windowManagerPlacesWindows() const override { return placesWindows_; }
    bool reportsFocus() const override { return reportsFocus_; }
    bool iconifiesSurfaces() const override { return windowManager_ || placesWindows_; }
    void requestFocus(SurfaceId id) override;
    std::string accessibilityBusAddress() override { return accessibilityBus_; }
    bool pollEvent(BackendEvent& event) override;
    using Backend::waitUntil;
    // Jumps the virtual clock to the next deadline or scripted event. While
    // outside descriptors are watched (a real peer on a socket), the clock
    // runs no faster than real time, so the peer's answers arrive in step.
    void waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched) override;

private:
    struct Scripted {
        std::optional<BackendEvent> event;
        std::function<void()> action;
        bool screenFixed = false;  // the event's screen position holds; its window position follows
    };

    Surface* mutableSurface(SurfaceId id);
    BackendEvent pointerEvent(BackendEvent::Type type, SurfaceId surface, POINT windowPoint, PointerButton button,
                              Instant when) const;

    MonitorList monitors_;
    Instant now_{};
    std::optional<Instant> limit_;
    Instant lateness_{};
    std::multimap<Instant, Scripted> script_;  // equal times keep their order
    std::map<SurfaceId, Surface> surfaces_;
    SurfaceId nextSurface_ = 1;
    SurfaceId active_ = kNoSurface;
    bool failNextCreate_ = false;
    bool windowManager_ = false;
    ScaleFactor desktopScale_;
    ColorScheme colorScheme_ = ColorScheme::Classic;
    std::string accessibilityBus_;
    bool placesWindows_ = false;
    bool reportsFocus_ = false;
    std::vector<SurfaceId> focusRequests_;
    std::vector<RECT> geometryRequests_;
    std::size_t sleeps_ = 0;
    std::size_t moveResizeRequests_ = 0;
    std::size_t cursorRequests_ = 0;
    std::vector<MoveSizeEdge> keyboardMoveResizeRequests_;
    std::vector<PointerCapture> pointerCaptures_;
    std::vector<POINT> pointerWarps_;
    std::size_t moveResizeCancels_ = 0;
};

} // namespace platform
