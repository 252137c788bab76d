// The Backend on an X server, through XCB: one undecorated top-level window
// per surface, window-manager integration through ICCCM and EWMH, pixels
// through MIT-SHM or banded PutImage, and a loop that sleeps on the socket.
#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_atoms.h"
#include "platform/backends/x11/x11_cursor.h"
#include "platform/backends/x11/x11_deadline_timer.h"
#include "platform/backends/x11/x11_desktop_scale.h"
#include "platform/backends/x11/x11_event_translation.h"
#include "platform/backends/x11/x11_high_contrast.h"
#include "platform/backends/x11/x11_keyboard_mapping.h"
#include "platform/backends/x11/x11_pixel_format.h"
#include "platform/backends/x11/x11_presenter.h"
#include "platform/backends/x11/x11_server_clock.h"
#include "platform/backends/x11/x11_startup_notification.h"
#include "platform/backends/x11/x11_window_manager.h"

namespace platform {

class X11Backend final : public Backend, private x11::TranslationContext {
public:
    // Connects to `displayName`, or to $DISPLAY when it is null. On failure
    // returns null and says why in `error`. KELVARO_NO_SHM=1 in the
    // environment keeps images off shared memory. SIGPIPE is ignored from
    // then on (if nobody handles it), so a closed socket is a DisplayLost
    // event rather than the end of the process.
    static std::unique_ptr<X11Backend> Connect(const char* displayName, std::string& error);
    ~X11Backend() override;

    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    Instant now() const override;
    RECT screenRect() const override;
    RECT workArea() const override;
    ScaleFactor desktopScale() const override { return desktopScale_.scale(); }
    ColorScheme colorScheme() const override { return colorScheme_; }
    std::string accessibilityBusAddress() override;

    SurfaceId createSurface(const SurfaceInfo& info) override;
    void destroySurface(SurfaceId id) override;
    void setTitle(SurfaceId id, const std::string& title) override;
    void setGeometry(SurfaceId id, const RECT& outer) override;
    void setState(SurfaceId id, SurfaceState state, bool activate) override;
    void setMinimumSize(SurfaceId id, SIZE minimum) override;
    void setIcon(SurfaceId id, std::span<const std::uint32_t> icon) override;
    void setCursor(SurfaceId id, CursorShape shape) override;
    void present(SurfaceId id, const Bitmap& pixels, const RECT& damage) override;
    bool startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition, PointerButton button) override;
    bool windowManagerPlacesWindows() const override { return windowManager_.ewmh; }
    bool reportsFocus() const override { return true; }
    bool iconifiesSurfaces() const override { return windowManager_.present; }
    void requestFocus(SurfaceId id) override;

    bool pollEvent(BackendEvent& event) override;
    using Backend::waitUntil;
    void waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched) override;

    // For tests and diagnostics: the X window showing a surface
    // (XCB_WINDOW_NONE for an unknown id), the connection, and what the
    // backend has found out about the display.
    xcb_window_t windowOf(SurfaceId id) const;
    xcb_connection_t* connection() const { return connection_; }
    bool hasWindowManager() const { return windowManager_.present; }
    bool usesSharedMemory() const;
    int requestsInLastPresent() const { return presenter_ ? presenter_->requestsInLastPresent() : 0; }

private:
    struct Surface {
        xcb_window_t window = XCB_WINDOW_NONE;
        x11::SurfaceTracking tracking;
        // Never shown, or hidden since: no manager holds the window, so its
        // show-time properties may be written directly.
        bool withdrawn = true;
        bool popup = false;  // override-redirect, grabbing input while mapped
        bool modal = false;  // a dialog that blocks its owner: _NET_WM_STATE_MODAL
        std::uint32_t syncCounter = XCB_NONE;  // _NET_WM_SYNC_REQUEST_COUNTER, if any
        x11::SurfaceImage image;
        CursorShape cursor = CursorShape::Arrow;
    };

    struct FreeEvent {
        void operator()(xcb_generic_event_t* event) const { std::free(event); }
    };
    using EventPointer = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

    X11Backend(xcb_connection_t* connection, int screenNumber);
    bool initialise(std::string& error);

    Surface* find(SurfaceId id);
    // Drops the surface without a word to the server, for a window that is
    // gone or going.
    void forget(SurfaceId id);
    const Surface* find(SurfaceId id) const;
    bool connectionLost() const;

    void show(Surface& surface, SurfaceState state, bool activate);
    void withdraw(Surface& surface);
    void requestFocus(Surface& surface);
    void focusOnClick(SurfaceId id);
    void sendToRoot(const xcb_client_message_event_t& message);
    void sendWmChangeState(Surface& surface, std::uint32_t state);

    // The sequence number that events generated after every request sent
    // so far will carry, at least.
    std::uint32_t markRequests();

    void noteUserActivity(SurfaceId id);
    // A state change the manager left unfinished past its grace time,
    // reported as the state it stopped in.
    // What a manager was asked and has not answered in time, told as the
    // server has it then.
    std::optional<BackendEvent> reportOverdueAnswers();
    std::optional<BackendEvent> reportOverdueState(SurfaceId id, Surface& surface, Instant time);
    std::optional<BackendEvent> reportOverdueGeometry(SurfaceId id, Surface& surface, Instant time);
    std::optional<Instant> nextAnswerDeadline() const;

    void cancelMoveResize(SurfaceId id);
    void showPopup(Surface& surface, bool shown);
    void readQueuedEvents();
    // Sets the counters of surfaces whose manager-asked resize has been
    // painted, so the manager goes on to the next step.
    void completeSyncRequests();
    void readAllEvents();

    // TranslationContext
    const x11::Atoms& atoms() const override { return atoms_; }
    xcb_window_t rootWindow() const override { return root_; }
    x11::SurfaceTracking* tracking(xcb_window_t window) override;
    x11::Manager windowManager() const override;
    bool isWindowManagerWindow(xcb_window_t window) const override { return windowManager_.watches(window); }
    Instant inputTime(xcb_timestamp_t timestamp) override;
    x11::WindowFacts readWindowFacts(xcb_window_t window) override;
    std::optional<POINT> rootPosition(xcb_window_t window) override;
    xcb_keysym_t keysym(xcb_keycode_t keycode) override;
    void keyboardMappingChanged(const xcb_mapping_notify_event_t& event) override;
    void answerPing(const xcb_client_message_event_t& event) override;
    void windowManagerMayHaveChanged() override;
    void workAreaMayHaveChanged() override;
    void screenResized(int width, int height) override;

    xcb_connection_t* connection_;
    int screenNumber_;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::chrono::steady_clock::time_point epoch_;

    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
    bool hasSync_ = false;  // the server has the SYNC extension
    x11::KeyboardMapping keyboard_;
    x11::Atoms atoms_;
    x11::WindowManagerInfo windowManager_;
    x11::StartupNotification startup_;
    x11::DesktopScaleWatcher desktopScale_;
    x11::CursorTheme cursors_;
    // The scheme the settings' theme asks for, and a change not yet told.
    ColorScheme colorScheme_ = ColorScheme::Classic;
    bool colorSchemeNoticeDue_ = false;
    // The root's AT_SPI_BUS, asked for with the start-up requests and read
    // when first wanted; later reads ask again.
    std::optional<xcb_get_property_cookie_t> accessibilityBusRequest_;
    RECT screenRect_{};
    std::unique_ptr<x11::Presenter> presenter_;
    x11::ServerClock serverClock_;
    xcb_timestamp_t lastInputTime_ = XCB_CURRENT_TIME;
    // A move or size handed to the manager whose button release may still
    // reach us, if it came before the manager's grab: then the manager must
    // be told to stop, or it would go on moving with no button held.
    SurfaceId moveResizeHandedOver_ = kNoSurface;

    std::unordered_map<SurfaceId, Surface> surfaces_;
    std::unordered_map<xcb_window_t, SurfaceId> windows_;
    SurfaceId nextId_ = 1;

    std::optional<x11::DeadlineTimer> wakeTimer_;
    std::deque<EventPointer> pending_;
    // The wait's descriptors: the socket, the timer, then the watched ones.
    // Kept, so a wait allocates nothing once it has seen the most it watches.
    std::vector<pollfd> pollSet_;
    // The last wait ended with nothing on the socket (the timer woke it), so
    // the first look for events after it need not read the socket: what
    // comes in the meantime is read at the next look.
    bool socketQuiet_ = false;
    bool socketFailed_ = false;
    bool lossReported_ = false;
};

} // namespace platform
