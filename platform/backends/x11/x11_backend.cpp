#include "platform/backends/x11/x11_backend.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <vector>

#include <poll.h>
#include <xcb/sync.h>

#include "platform/api/rect.h"
#include "platform/backends/x11/x11_event_decoding.h"
#include "platform/backends/x11/x11_sequence.h"
#include "platform/text/quoted_value.h"

namespace platform {

namespace {

// The root tells us of window managers coming and going, work-area changes
// and screen resizes.
constexpr std::uint32_t kRootEventMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

constexpr std::uint32_t kToWindowManager =
    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

bool EnvironmentFlag(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::strcmp(value, "0") != 0;
}

// Writing to a socket the server has closed raises SIGPIPE, whose default
// action ends the process without a word. Ignored, the write fails with
// EPIPE instead, XCB marks the connection broken and we report DisplayLost.
void IgnoreBrokenPipes()
{
    struct sigaction current {};
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int number)
{
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; --number, xcb_screen_next(&it))
        if (number == 0)
            return it.data;
    return nullptr;
}

// Events that can be dropped for the one that follows them: compressing
// them needs that one read, where every other event goes as it is.
bool MayBeSuperseded(const xcb_generic_event_t& event)
{
    const std::uint8_t type = event.response_type & 0x7F;
    return type == XCB_MOTION_NOTIFY || type == XCB_KEY_RELEASE;
}

} // namespace

std::unique_ptr<X11Backend> X11Backend::Connect(const char* displayName, std::string& error)
{
    std::string name;
    if (displayName) {
        name = displayName;
    } else {
        const char* fromEnvironment = std::getenv("DISPLAY");
        if (!fromEnvironment || !*fromEnvironment) {
            error = "no display: DISPLAY is not set";
            return nullptr;
        }
        name = fromEnvironment;
    }

    IgnoreBrokenPipes();
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(name.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        error = "cannot open display " + QuotedValue(name);
        return nullptr;
    }
    std::unique_ptr<X11Backend> backend(new X11Backend(connection, screenNumber));
    std::string why;
    if (!backend->initialise(why)) {
        error = "cannot use display " + QuotedValue(name) + ": " + why;
        return nullptr;
    }
    return backend;
}

X11Backend::X11Backend(xcb_connection_t* connection, int screenNumber)
    : connection_(connection)
    , screenNumber_(screenNumber)
    , epoch_(std::chrono::steady_clock::now())
    , keyboard_(connection)
{
}

bool X11Backend::initialise(std::string& error)
{
    startup_ = x11::StartupNotification::FromEnvironment();
    screen_ = ScreenOf(connection_, screenNumber_);
    if (!screen_) {
        error = "it has no screen " + std::to_string(screenNumber_);
        return false;
    }
    root_ = screen_->root;
    screenRect_ = RECT{0, 0, screen_->width_in_pixels, screen_->height_in_pixels};
    const std::optional<x11::PixelFormat> format = x11::DescribeRootFormat(xcb_get_setup(connection_), screen_);
    if (!format) {
        error = "its root visual is not TrueColor with 8, 16, 24 or 32 bits per pixel";
        return false;
    }
    format_ = *format;
    sharedMemoryAllowed_ = !EnvironmentFlag("KELVARO_NO_SHM");
    wakeTimer_ = x11::DeadlineTimer::Create();
    if (!wakeTimer_) {
        error = std::string("the system gives no timer to wait with: ") + std::strerror(errno);
        return false;
    }

    // Start-up waits for the server three times: the connection, then one
    // batch of everything that can be asked at once, then one of what those
    // answers let us ask (the manager's and the settings' owners). Only a
    // settings manager's settings, on a window only the third answers name,
    // cost a fourth. What the map does not need waits until after it.
    //
    // The first batch. Listen first, then read: a change in between
    // arrives as an event.
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &kRootEventMask);
    xcb_prefetch_extension_data(connection_, &xcb_sync_id);
    xcb_prefetch_extension_data(connection_, &xcb_randr_id);
    x11::AtomRequests::Send(connection_, x11::AtomBatch::BeforeMap, screenNumber_, startup_.pending())
        .receive(connection_, atoms_);
    if (atoms_.wmProtocols == XCB_ATOM_NONE) {
        error = "the server did not intern the window-manager atoms";
        return false;
    }
    x11::BindEwmh(ewmh_, connection_, screens_, atoms_);

    // The second batch, on the atoms. Anything else start-up needs of the
    // root (a property, by an atom of the first batch's table) is asked
    // here beside these and its answer read after hearOwners: it costs no
    // round trip of its own.
    managerProbe_.emplace(&ewmh_, screenNumber_, atoms_);
    desktopScale_.ask(connection_, root_, atoms_.xsettingsSelection, atoms_.xsettingsSettings);
    resources_.ask(connection_, root_);
    if (atoms_.atSpiBus != XCB_ATOM_NONE)
        accessibilityBusRequest_ = xcb_get_property(connection_, 0, root_, atoms_.atSpiBus, XCB_ATOM_STRING, 0, 1024);
    if (const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection_, &xcb_sync_id);
        sync && sync->present) {
        // The version is asked for once, as the extension wants, before
        // any other of its requests; the answer is not needed.
        xcb_discard_reply(connection_, xcb_sync_initialize(connection_, 3, 1).sequence);
        hasSync_ = true;
    }
    x11::MonitorQuery monitors = x11::MonitorQuery::Send(connection_, root_, true);
    randrFirstEvent_ = x11::RandrFirstEvent(connection_);
    managerProbe_->hearOwners();
    windowManager_ = managerProbe_->info();
    serverMonitors_ = monitors.receive(connection_);
    // The third, only where a settings manager runs.
    desktopScale_.hearOwner();
    resources_.hear();
    desktopScale_.finish(resources_.current());
    colorScheme_ = x11::ColorSchemeOfTheme(desktopScale_.themeName());

    if (xcb_connection_has_error(connection_)) {
        error = "the connection failed while setting up";
        return false;
    }
    return true;
}

void X11Backend::completeStartup() const
{
    if (!managerProbe_)
        return;
    x11::AtomRequests::Send(connection_, x11::AtomBatch::AfterMap, screenNumber_, startup_.pending())
        .receive(connection_, atoms_);
    x11::BindEwmh(ewmh_, connection_, screens_, atoms_);
    desktopScale_.setManagerAtom(atoms_.manager);
    managerProbe_->finish(atoms_);
    // What was learnt since start-up (a manager that came or went) stands.
    const x11::WindowManagerInfo probed = managerProbe_->info();
    if (windowManager_.present == probed.present && windowManager_.selectionOwner == probed.selectionOwner)
        windowManager_ = probed;
    managerProbe_.reset();
    // What the core has seen of the monitors so far: a change is news
    // from here on.
    toldMonitors_ = monitors();
}

X11Backend::~X11Backend()
{
    surfaces_.clear();
    cursors_.stop();
    presenter_.reset();
    pending_.clear();
    xcb_disconnect(connection_);
}

const x11::Atoms& X11Backend::atoms() const
{
    completeStartup();
    return atoms_;
}

xcb_ewmh_connection_t* X11Backend::ewmh() const { return &ewmh_; }

const x11::WindowManagerInfo& X11Backend::manager() const
{
    completeStartup();
    return windowManager_;
}

x11::Manager X11Backend::managerKind() const
{
    const x11::WindowManagerInfo& info = manager();
    if (!info.present)
        return x11::Manager::None;
    return info.ewmh ? x11::Manager::Ewmh : x11::Manager::Icccm;
}

void X11Backend::recheckManager()
{
    completeStartup();
    x11::ManagerProbe probe(&ewmh_, screenNumber_, atoms_);
    managerCheckedAt_ = probe.firstSequence();
    probe.hearOwners();
    probe.finish(atoms_);
    windowManager_ = probe.info();
}

Instant X11Backend::now() const
{
    return std::chrono::duration_cast<Instant>(std::chrono::steady_clock::now() - epoch_);
}

Instant X11Backend::inputTime(xcb_timestamp_t timestamp)
{
    if (timestamp != XCB_CURRENT_TIME)
        lastInputTime_ = timestamp;
    return serverClock_.toInstant(timestamp, now());
}

MonitorList X11Backend::monitors() const
{
    // A manager's work area spans the desktop: each monitor has its part
    // of it. Of one that claims more than a monitor only the part on it
    // counts, and one beside it counts for nothing.
    const x11::WindowManagerInfo& info = manager();
    return x11::ArrangeMonitors(serverMonitors_, screenRect_,
                                info.present ? info.workArea : std::optional<RECT>());
}

// Without the work area, which is read after the map: asked before it (the
// scaling layer asks where the primary is when it is made), this costs the
// start-up no wait.
RECT X11Backend::screenRect() const
{
    return PrimaryMonitor(x11::ArrangeMonitors(serverMonitors_, screenRect_, std::nullopt))->rect;
}

RECT X11Backend::workArea() const { return PrimaryMonitor(monitors())->workArea; }

void X11Backend::requeryMonitors()
{
    serverMonitors_ = x11::MonitorQuery::Send(connection_, root_, false).receive(connection_);
}

std::optional<BackendEvent> X11Backend::displayChange()
{
    MonitorList current = monitors();
    if (current == toldMonitors_)
        return std::nullopt;
    toldMonitors_ = std::move(current);
    return BackendEvent::displayChanged(POINT{}, now());
}

x11::ManagedSurface* X11Backend::find(SurfaceId id)
{
    const auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : it->second.get();
}

const x11::ManagedSurface* X11Backend::find(SurfaceId id) const
{
    const auto it = surfaces_.find(id);
    return it == surfaces_.end() ? nullptr : it->second.get();
}

xcb_window_t X11Backend::windowOf(SurfaceId id) const
{
    const x11::ManagedSurface* surface = find(id);
    return surface ? surface->window() : xcb_window_t{XCB_WINDOW_NONE};
}

bool X11Backend::usesSharedMemory() const
{
    if (presenter_)
        return presenter_->transport() == x11::Presenter::Transport::SharedMemory;
    return sharedMemoryAllowed_;
}

bool X11Backend::connectionLost() const { return socketFailed_ || xcb_connection_has_error(connection_) != 0; }

x11::Presenter& X11Backend::presenter(xcb_window_t window)
{
    // Made at the first frame, after the map: the graphics context waits
    // for a window to be made on, and nothing of it is needed before.
    // Requests stay within the length every server takes, so no extension
    // is asked to allow longer ones.
    if (!presenter_) {
        const std::size_t maxRequestBytes = std::size_t{xcb_get_setup(connection_)->maximum_request_length} * 4;
        presenter_ = std::make_unique<x11::Presenter>(
            connection_, window, format_, maxRequestBytes,
            sharedMemoryAllowed_ ? x11::Presenter::Transport::SharedMemory : x11::Presenter::Transport::PutImage);
    }
    return *presenter_;
}

void X11Backend::sendToRoot(const xcb_client_message_event_t& message)
{
    xcb_send_event(connection_, 0, root_, kToWindowManager, reinterpret_cast<const char*>(&message));
}

SurfaceId X11Backend::createSurface(const SurfaceInfo& info)
{
    if (connectionLost())
        return kNoSurface;
    const x11::ManagedSurface* owner = find(info.owner);
    if (nextId_ == kNoSurface)
        ++nextId_;
    const SurfaceId id = nextId_;
    auto surface = std::make_unique<x11::ManagedSurface>(*this, id, info, owner ? owner->window() : xcb_window_t{XCB_WINDOW_NONE});
    // XCB hands out -1 when the connection has run out of window ids.
    if (surface->window() == static_cast<xcb_window_t>(-1) || connectionLost())
        return kNoSurface;
    ++nextId_;
    windows_[surface->window()] = id;
    surfaces_[id] = std::move(surface);
    return id;
}

void X11Backend::destroySurface(SurfaceId id)
{
    x11::ManagedSurface* surface = find(id);
    if (!surface)
        return;
    if (!connectionLost())
        surface->destroy();
    forget(id);
}

void X11Backend::forget(SurfaceId id)
{
    const auto it = surfaces_.find(id);
    if (it == surfaces_.end())
        return;
    windows_.erase(it->second->window());
    cursorShapes_.erase(id);
    surfaces_.erase(it);
}

void X11Backend::setTitle(SurfaceId id, const std::string& title)
{
    if (x11::ManagedSurface* surface = find(id); surface && !connectionLost())
        surface->setTitle(title);
}

void X11Backend::setGeometry(SurfaceId id, const RECT& outer)
{
    if (x11::ManagedSurface* surface = find(id); surface && !connectionLost())
        surface->setGeometry(outer);
}

void X11Backend::setMinimumSize(SurfaceId id, SIZE minimum)
{
    if (x11::ManagedSurface* surface = find(id); surface && !connectionLost())
        surface->setMinimumSize(minimum);
}

void X11Backend::setIcon(SurfaceId id, std::span<const std::uint32_t> icon)
{
    if (x11::ManagedSurface* surface = find(id); surface && !connectionLost())
        surface->setIcon(icon);
}

void X11Backend::setState(SurfaceId id, SurfaceState state, bool activate)
{
    x11::ManagedSurface* surface = find(id);
    if (!surface || connectionLost())
        return;
    // A manager that took the selection before the redirect may hold the
    // redirect by now, which nothing announces. (What start-up found is
    // enough to tell: asking manager() would finish start-up's late
    // questions before the map.)
    if (windowManager_.selectionWithoutRedirect())
        recheckManager();
    surface->setState(state, activate);
    // A surface starts with the arrow, given once it is shown: loading the
    // theme costs round trips that the map need not wait for.
    if (state != SurfaceState::Hidden && !cursorShapes_[id])
        setCursor(id, CursorShape::Arrow);
}

void X11Backend::requestFocus(SurfaceId id)
{
    if (x11::ManagedSurface* surface = find(id); surface && !connectionLost())
        surface->requestFocus();
}

bool X11Backend::present(SurfaceId id, const Bitmap& pixels, const RECT& damage)
{
    if (x11::ManagedSurface* surface = find(id); surface && !pixels.empty() && !connectionLost())
        return surface->present(pixels, damage);
    return true;
}

bool X11Backend::startMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition, PointerButton button)
{
    x11::ManagedSurface* surface = find(id);
    return surface && !connectionLost() && surface->startMoveResize(edge, screenPosition, button);
}

bool X11Backend::startKeyboardMoveResize(SurfaceId id, MoveSizeEdge edge, POINT screenPosition)
{
    x11::ManagedSurface* surface = find(id);
    return surface && !connectionLost() && surface->startKeyboardMoveResize(edge, screenPosition);
}

void X11Backend::cancelMoveResize(SurfaceId id)
{
    if (x11::ManagedSurface* surface = find(id); surface && !connectionLost())
        surface->cancelMoveResize();
}

void X11Backend::capturePointer(SurfaceId id, bool captured)
{
    // A window that is gone took its grab with it.
    if (x11::ManagedSurface* surface = find(id); surface && !connectionLost())
        surface->capturePointer(captured);
}

void X11Backend::warpPointer(POINT screenPosition)
{
    if (connectionLost())
        return;
    xcb_warp_pointer(connection_, XCB_NONE, root_, 0, 0, 0, 0,
                     static_cast<std::int16_t>(std::clamp<LONG>(screenPosition.x, INT16_MIN, INT16_MAX)),
                     static_cast<std::int16_t>(std::clamp<LONG>(screenPosition.y, INT16_MIN, INT16_MAX)));
    xcb_flush(connection_);
}

void X11Backend::readQueuedEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_))
        pending_.emplace_back(event);
}

void X11Backend::readAllEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        pending_.emplace_back(event);
}

void X11Backend::setCursor(SurfaceId id, CursorShape shape)
{
    x11::ManagedSurface* surface = find(id);
    if (!surface || connectionLost())
        return;
    std::optional<CursorShape>& shown = cursorShapes_[id];
    if (shown == shape)
        return;
    shown = shape;
    // The theme is loaded at the first shape asked, not before the map:
    // loading it reads the resources and asks the server for its cursors.
    if (!cursorsStarted_) {
        cursors_.start(connection_, screen_, desktopScale_.scale(), resources_.current());
        cursorsStarted_ = true;
    }
    cursors_.apply(surface->window(), shape);
}

std::string X11Backend::accessibilityBusAddress()
{
    if (atoms_.atSpiBus == XCB_ATOM_NONE)
        return {};
    // The start-up request's answer the first time, a new request after.
    const xcb_get_property_cookie_t cookie =
        accessibilityBusRequest_ ? *accessibilityBusRequest_
                                 : xcb_get_property(connection_, 0, root_, atoms_.atSpiBus, XCB_ATOM_STRING, 0, 1024);
    accessibilityBusRequest_.reset();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection_, cookie, nullptr);
    std::string address;
    if (reply && reply->format == 8 && reply->type == XCB_ATOM_STRING)
        address.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return address;
}

bool X11Backend::pollEvent(BackendEvent& event)
{
    if (lossReported_)
        return false;
    // The socket is read only when the last wait found it readable: what
    // comes after that makes the next wait return at once.
    if (std::exchange(socketReadable_, false))
        readAllEvents();
    else
        readQueuedEvents();
    for (;;) {
        if (std::exchange(colorSchemeNoticeDue_, false)) {
            event = BackendEvent::colorSchemeChanged(now());
            return true;
        }
        if (std::optional<BackendEvent> taken = takeQueuedEvent()) {
            event = *taken;
            return true;
        }
        if (std::exchange(accessibilityBusNoticeDue_, false)) {
            event = BackendEvent::accessibilityBusChanged(now());
            return true;
        }
        // The queue is drained: what changed is read now, once, and its
        // answers may have brought more events.
        if (!refreshDesktopSettings())
            break;
        readQueuedEvents();
    }
    if (std::optional<BackendEvent> overdue = reportOverdueAnswers()) {
        event = *overdue;
        return true;
    }
    if (connectionLost()) {
        lossReported_ = true;
        event = BackendEvent::displayLost(now());
        return true;
    }
    return false;
}

std::optional<BackendEvent> X11Backend::takeQueuedEvent()
{
    while (!pending_.empty()) {
        EventPointer raw = std::move(pending_.front());
        pending_.pop_front();
        desktopScale_.notice(*raw);
        // Compression needs to see what follows, which may still be unread.
        if (pending_.empty() && MayBeSuperseded(*raw))
            readAllEvents();
        if (!pending_.empty() && x11::IsSupersededBy(*raw, *pending_.front()))
            continue;
        const x11::DisplaySnapshot snapshot{atoms_, root_, windows_, windowManager_.checkWindow,
                                            windowManager_.selectionOwner, randrFirstEvent_};
        const x11::Notice notice = x11::DecodeEvent(raw.get(), snapshot);
        if (notice.empty())
            continue;
        std::optional<BackendEvent> taken;
        if (notice.surface == kNoSurface) {
            taken = take(notice);
        } else if (x11::ManagedSurface* surface = find(notice.surface)) {
            taken = surface->take(notice);
        }
        if (!taken)
            continue;
        // Nothing more may be sent to a window that is gone.
        if (taken->type == BackendEvent::Type::SurfaceLost)
            forget(taken->surface);
        return taken;
    }
    return std::nullopt;
}

bool X11Backend::refreshDesktopSettings()
{
    if (!resources_.due() && !desktopScale_.due())
        return false;
    if (resources_.due()) {
        resources_.ask(connection_, root_);
        resources_.hear();
    }
    desktopScale_.refresh(resources_.current());
    if (const ColorScheme scheme = x11::ColorSchemeOfTheme(desktopScale_.themeName()); scheme != colorScheme_) {
        colorScheme_ = scheme;
        colorSchemeNoticeDue_ = true;
    }
    // Both are asked: each reloads the theme if what it follows changed.
    if (cursorsStarted_ &&
        (cursors_.setResources(resources_.current()) | cursors_.setScale(desktopScale_.scale())))
        for (const auto& [id, shape] : cursorShapes_)
            if (const x11::ManagedSurface* surface = find(id); surface && shape)
                cursors_.apply(surface->window(), *shape);
    return true;
}

void X11Backend::readWorkArea()
{
    std::uint32_t askedAt = 0;
    windowManager_.workArea = x11::ReadWorkArea(&ewmh_, screenNumber_, &askedAt);
    workAreaReadAt_ = askedAt;
}

std::optional<BackendEvent> X11Backend::take(const x11::Notice& notice)
{
    if (const auto* resized = std::get_if<x11::notice::ScreenResized>(&notice.what)) {
        // What the core was told of the monitors is noted at the end of
        // start-up, which must come before the change it is compared with.
        completeStartup();
        // The server tells of a monitor set or taken away (xrandr
        // --setmonitor) with a notice of the root at the size it had.
        const RECT screen{0, 0, resized->width, resized->height};
        const bool sized = screen != screenRect_;
        screenRect_ = screen;
        requeryMonitors();
        if (sized && manager().present)
            readWorkArea();
        return displayChange();
    } else if (std::holds_alternative<x11::notice::MonitorsMayHaveChanged>(notice.what)) {
        completeStartup();
        requeryMonitors();
        return displayChange();
    } else if (std::holds_alternative<x11::notice::ResourcesChanged>(notice.what)) {
        resources_.changed(notice.sequence);
    } else if (std::holds_alternative<x11::notice::ManagerMayHaveChanged>(notice.what)) {
        // At once, as what follows in the queue is read against it; but a
        // look taken after this notice was made already saw its news.
        if (!managerCheckedAt_ || !x11::GeneratedBefore(notice.sequence, *managerCheckedAt_))
            recheckManager();
        return displayChange();
    } else if (std::holds_alternative<x11::notice::WorkAreaMayHaveChanged>(notice.what)) {
        // The same for a read of the work area.
        if (manager().present && (!workAreaReadAt_ || !x11::GeneratedBefore(notice.sequence, *workAreaReadAt_)))
            readWorkArea();
        return displayChange();
    } else if (std::holds_alternative<x11::notice::AccessibilityBusChanged>(notice.what)) {
        // Told once the queue is drained: the core reads the bus's address
        // again at each telling.
        accessibilityBusNoticeDue_ = true;
    } else if (const auto* mapping = std::get_if<x11::notice::KeyboardMappingChanged>(&notice.what)) {
        keyboard_.changed(mapping->event);
    } else if (const auto* failed = std::get_if<x11::notice::RequestFailed>(&notice.what)) {
        // A window the server would not make is as good as gone; errors for
        // requests on windows that have just gone mean nothing.
        for (const auto& [id, surface] : surfaces_)
            if (surface->refused(notice.sequence, failed->majorCode))
                return BackendEvent::surfaceLost(id, now());
    }
    return std::nullopt;
}

std::optional<BackendEvent> X11Backend::reportOverdueAnswers()
{
    // The clock is read only when an answer is outstanding, which is
    // seldom: this runs at every look for events.
    std::optional<Instant> time;
    for (auto& [id, surface] : surfaces_) {
        if (!surface->awaitsAnswer())
            continue;
        if (!time)
            time = now();
        if (std::optional<BackendEvent> event = surface->overdue(*time))
            return event;
    }
    return std::nullopt;
}

std::optional<Instant> X11Backend::nextAnswerDeadline() const
{
    std::optional<Instant> earliest;
    for (const auto& [id, surface] : surfaces_) {
        if (!surface->awaitsAnswer())
            continue;
        if (const std::optional<Instant> due = surface->nextDeadline(); due && (!earliest || *due < *earliest))
            earliest = due;
    }
    return earliest;
}

void X11Backend::waitUntil(std::optional<Instant> deadline, std::span<pollfd> watched)
{
    // Start-up's look at the manager holds for a map made before the first
    // wait; a manager may start while we sleep, without a word (twm).
    managerFresh_ = false;
    if (lossReported_ || connectionLost())
        return;
    // The first time the program is idle its windows are shown: what
    // start-up left for after the map is asked for now, so that no event
    // is read without every atom it may name.
    completeStartup();
    // A change the manager has not finished or answered wakes us once, to
    // report where it stopped.
    if (const std::optional<Instant> pending = nextAnswerDeadline(); pending && (!deadline || *pending < *deadline))
        deadline = pending;
    // Idle means every resize that came has been painted and presented.
    for (auto& [id, surface] : surfaces_)
        surface->completeSyncRequest();
    // Replies read since the last poll may have brought events with them,
    // and so may the flush, which reads what waits while it writes: XCB
    // holds those while the socket is quiet, so they are looked for after it.
    if (xcb_flush(connection_) <= 0)
        return;
    readQueuedEvents();
    if (!pending_.empty())
        return;

    // The deadline is absolute, to the nanosecond: one that passed while
    // the process was stopped is due the moment it runs again.
    if (deadline) {
        if (*deadline <= now())
            return;
        wakeTimer_->arm(epoch_ + *deadline);
    } else {
        wakeTimer_->disarm();
    }
    pollSet_.resize(2 + watched.size());
    pollSet_[0] = {xcb_get_file_descriptor(connection_), POLLIN, 0};
    pollSet_[1] = {wakeTimer_->fd(), POLLIN, 0};
    std::copy(watched.begin(), watched.end(), pollSet_.begin() + 2);
    for (;;) {
        const int ready = poll(pollSet_.data(), pollSet_.size(), -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            socketFailed_ = true;
            return;
        }
        if (pollSet_[1].revents & POLLIN)
            wakeTimer_->fired();
        if (pollSet_[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            socketFailed_ = true;
        socketReadable_ = pollSet_[0].revents != 0;
        for (std::size_t i = 0; i < watched.size(); ++i)
            watched[i].revents = pollSet_[2 + i].revents;
        return;
    }
}

} // namespace platform
