// The Backend on an X server, through XCB, shaped as a driver: this display
// object owns the connection, the atoms, the one wait and the registry of
// surfaces; each surface is an x11::ManagedSurface, which owns its window's
// whole conversation with the window manager; events are decoded by a pure
// function (x11_event_decoding.h) into notices that the display or the
// surface they concern acts on.
#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_atoms.h"
#include "platform/backends/x11/x11_cursor.h"
#include "platform/backends/x11/x11_deadline_timer.h"
#include "platform/backends/x11/x11_desktop_scale.h"
#include "platform/backends/x11/x11_high_contrast.h"
#include "platform/backends/x11/x11_keyboard_mapping.h"
#include "platform/backends/x11/x11_managed_surface.h"
#include "platform/backends/x11/x11_monitors.h"
#include "platform/backends/x11/x11_notices.h"
#include "platform/backends/x11/x11_pixel_format.h"
#include "platform/backends/x11/x11_presenter.h"
#include "platform/backends/x11/x11_resource_watch.h"
#include "platform/backends/x11/x11_server_clock.h"
#include "platform/backends/x11/x11_startup_notification.h"
#include "platform/backends/x11/x11_window_manager.h"

namespace platform {

class X11Backend final : public Backend {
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
    MonitorList monitors() const override;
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
    bool present(SurfaceId id, const Bitmap& pixels, const RECT& damage) override;
    bool startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition, PointerButton button) override;
    bool startKeyboardMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition) override;
    void warpPointer(POINT screenPosition) override;
    void cancelMoveResize(SurfaceId id) override;
    void capturePointer(SurfaceId id, bool captured) override;
    bool windowManagerPlacesWindows() const override { return manager().ewmh; }
    bool reportsFocus() const override { return true; }
    bool iconifiesSurfaces() const override { return manager().present; }
    void requestFocus(SurfaceId id) override;

    bool pollEvent(BackendEvent& event) override;
    using Backend::waitUntil;
    void waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched) override;

    // For tests and diagnostics: the X window showing a surface
    // (XCB_WINDOW_NONE for an unknown id), the connection, and what the
    // backend has found out about the display.
    xcb_window_t windowOf(SurfaceId id) const;
    xcb_connection_t* connection() const { return connection_; }
    bool hasWindowManager() const { return manager().present; }
    bool usesSharedMemory() const;
    int requestsInLastPresent() const { return presenter_ ? presenter_->requestsInLastPresent() : 0; }
    // How often the root's RESOURCE_MANAGER has been read.
    std::uint64_t resourceReads() const { return resources_.reads(); }

private:
    friend class x11::ManagedSurface;

    struct FreeEvent {
        void operator()(xcb_generic_event_t* event) const { std::free(event); }
    };
    using EventPointer = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

    X11Backend(xcb_connection_t* connection, int screenNumber);
    bool initialise(std::string& error);
    // What start-up left to after the first map: the rest of the atoms, and
    // the manager's check and what it supports. Done at the first need.
    void completeStartup() const;

    x11::ManagedSurface* find(SurfaceId id);
    const x11::ManagedSurface* find(SurfaceId id) const;
    // Drops the surface without a word to the server, for a window that is
    // gone or going.
    void forget(SurfaceId id);
    bool connectionLost() const;

    // For the surfaces: what they need of the display.
    const x11::Atoms& atoms() const;
    xcb_ewmh_connection_t* ewmh() const;
    const x11::WindowManagerInfo& manager() const;
    x11::Manager managerKind() const;
    // A manager may have started or gone without a word to us (twm
    // announces nothing): ask again.
    void recheckManager();
    // _NET_WORKAREA, read again.
    void readWorkArea();
    // The Instant of a user input's server timestamp, which is kept as the
    // latest user time.
    Instant inputTime(xcb_timestamp_t timestamp);
    xcb_timestamp_t lastInputTime() const { return lastInputTime_; }
    x11::Presenter& presenter(xcb_window_t window);
    void sendToRoot(const xcb_client_message_event_t& message);

    // The display's own notices; surfaces' go to their surface.
    std::optional<BackendEvent> take(const x11::Notice& notice);
    // Asks the server for its monitors again.
    void requeryMonitors();
    // DisplayChanged when the monitors or their work areas are not what
    // was last told.
    std::optional<BackendEvent> displayChange();
    std::optional<BackendEvent> reportOverdueAnswers();
    std::optional<Instant> nextAnswerDeadline() const;
    void readQueuedEvents();
    void readAllEvents();
    // The next queued event that means something to the core, taken.
    std::optional<BackendEvent> takeQueuedEvent();
    // Once the events that came are handled: reads again the resources and
    // the settings that changed meanwhile, once however many notices came,
    // and hands what they now say to what follows them. True when it asked
    // the server (events may have come with the answers).
    bool refreshDesktopSettings();

    xcb_connection_t* connection_;
    int screenNumber_;
    xcb_screen_t* screen_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    std::chrono::steady_clock::time_point epoch_;
    x11::PixelFormat format_{};

    // Filled as start-up and what follows it learn them; completeStartup
    // runs on a const path (a question about the manager), hence mutable.
    mutable x11::Atoms atoms_;
    mutable x11::AtomRequests lateAtoms_;
    mutable std::vector<xcb_screen_t*> screens_;
    mutable xcb_ewmh_connection_t ewmh_{};
    mutable std::optional<x11::ManagerProbe> managerProbe_;
    mutable x11::WindowManagerInfo windowManager_;
    mutable x11::DesktopScaleWatcher desktopScale_;
    x11::ResourceWatch resources_;
    // The manager was found out at start-up and nothing has waited since:
    // a first show before the first wait need not ask again.
    bool managerFresh_ = true;
    // The manager (by its check window) that answered a keyboard move with
    // a pointer move only: it is offered no more of them.
    xcb_window_t keyboardMovesDeclinedBy_ = XCB_WINDOW_NONE;
    // The first request of the last look for the manager and of the last
    // read of the work area: a notice made before it tells nothing new.
    std::optional<std::uint32_t> managerCheckedAt_;
    std::optional<std::uint32_t> workAreaReadAt_;

    bool hasSync_ = false;  // the server has the SYNC extension
    x11::KeyboardMapping keyboard_;
    x11::StartupNotification startup_;
    x11::CursorTheme cursors_;
    bool cursorsStarted_ = false;
    // The shape each surface was last given; none before the first.
    std::unordered_map<SurfaceId, std::optional<CursorShape>> cursorShapes_;
    // The scheme the settings' theme asks for, and a change not yet told.
    ColorScheme colorScheme_ = ColorScheme::Classic;
    bool colorSchemeNoticeDue_ = false;
    // AT_SPI_BUS changed on the root, not yet told.
    bool accessibilityBusNoticeDue_ = false;
    // The root's AT_SPI_BUS, asked for with the start-up requests and read
    // when first wanted; later reads ask again.
    std::optional<xcb_get_property_cookie_t> accessibilityBusRequest_;
    RECT screenRect_{};  // the root's size, as the server last reported it
    std::vector<x11::ServerMonitor> serverMonitors_;
    std::uint8_t randrFirstEvent_ = 0;
    // The monitors as the core was last told of them, from the end of
    // start-up on.
    mutable MonitorList toldMonitors_;
    std::unique_ptr<x11::Presenter> presenter_;
    bool sharedMemoryAllowed_ = true;
    x11::ServerClock serverClock_;
    xcb_timestamp_t lastInputTime_ = XCB_CURRENT_TIME;

    std::unordered_map<SurfaceId, std::unique_ptr<x11::ManagedSurface>> surfaces_;
    std::unordered_map<xcb_window_t, SurfaceId> windows_;
    SurfaceId nextId_ = 1;

    std::optional<x11::DeadlineTimer> wakeTimer_;
    std::deque<EventPointer> pending_;
    // The wait's descriptors: the socket, the timer, then the watched ones.
    // Kept, so a wait allocates nothing once it has seen the most it watches.
    std::vector<pollfd> pollSet_;
    // The last wait found the socket readable (or none has run yet): the
    // next look for events reads it. After a wait that the timer ended it
    // is not read; what comes in the meantime ends the next wait at once.
    bool socketReadable_ = true;
    bool socketFailed_ = false;
    bool lossReported_ = false;
};

} // namespace platform
