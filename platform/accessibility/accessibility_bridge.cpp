#include "platform/accessibility/accessibility_bridge.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <time.h>
#include <unistd.h>

#include "platform/accessibility/bus_address.h"
#include "platform/accessibility/sd_bus_codec.h"
#include "platform/core/desktop.h"

namespace platform::accessibility {

namespace {

constexpr const char* kRegistryName = "org.a11y.atspi.Registry";
constexpr const char* kRegistryPath = "/org/a11y/atspi/registry";
constexpr const char* kRegistryInterface = "org.a11y.atspi.Registry";
constexpr const char* kObjectPrefix = "/org/a11y/atspi";
// How long a call to the registry or the session bus may go unanswered
// before the library gives up on it; the loop never waits for it.
constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;
// The events kept while the registry has not yet said who listens.
constexpr std::size_t kHeldEvents = 64;

bool SessionBusExists()
{
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0')
        return false;
    const std::string socket = std::string(runtime) + "/bus";
    return access(socket.c_str(), F_OK) == 0;
}

} // namespace

AccessibilityBridge::AccessibilityBridge(Desktop& desktop)
    : desktop_(desktop)
    , tree_(desktop)
    , handler_(tree_, context_)
    , tracker_(tree_)
{
    desktop_.setObserver(this);
    lookForBus();
}

AccessibilityBridge::~AccessibilityBridge()
{
    disconnect();
    desktop_.setObserver(nullptr);
}

void AccessibilityBridge::lookForBus()
{
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address != nullptr && *address != '\0') {
        connect(address);
        return;
    }
    if (const std::string address = desktop_.backend().accessibilityBusAddress(); !address.empty()) {
        connect(address);
        return;
    }
    askSessionBus();
}

bool AccessibilityBridge::loadLibrary()
{
    if (library_)
        return true;
    std::string error;
    library_ = SdBus::Load(error);
    return library_ != nullptr;
}

void AccessibilityBridge::asyncCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
                                    const char* member, sd_bus_message_handler_t callback, const char* argument)
{
    sd_bus_message* call = nullptr;
    if (library_->sd_bus_message_new_method_call(bus, &call, destination, path, interface, member) < 0)
        return;
    // Asking where the accessibility bus is must not start one: it is
    // there when an assistive tool wants it, and otherwise costs nothing.
    if (bus == session_)
        library_->sd_bus_message_set_auto_start(call, 0);
    if (argument != nullptr)
        library_->sd_bus_message_append_basic(call, 's', argument);
    // Floating: the bus owns the pending call and drops it when it closes.
    library_->sd_bus_call_async(bus, nullptr, call, callback, this, kCallTimeoutMicroseconds);
    library_->sd_bus_message_unref(call);
}

void AccessibilityBridge::askSessionBus()
{
    if (!SessionBusExists() || !loadLibrary())
        return;
    if (library_->sd_bus_open_user(&session_) < 0) {
        session_ = nullptr;
        return;
    }
    asyncCall(session_, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", &OnBusAddress);
    if (!registered_) {
        desktop_.addNotifier(*this);
        registered_ = true;
    }
}

int AccessibilityBridge::OnBusAddress(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& bridge = *static_cast<AccessibilityBridge*>(self);
    const char* address = nullptr;
    std::string found;
    if (!bridge.library_->sd_bus_message_is_method_error(message, nullptr) &&
        bridge.library_->sd_bus_message_read_basic(message, 's', &address) > 0 && address != nullptr)
        found = address;
    // The session bus has done its part; it is closed once the library
    // has returned from this call.
    bridge.sessionAnswered_ = true;
    if (!found.empty() && bridge.bus_ == nullptr)
        bridge.connect(found);
    return 0;
}

bool AccessibilityBridge::connect(const std::string& address)
{
    // Another X client may have written it: a transport that would run a
    // program or leave the machine is not followed.
    if (bus_ != nullptr || !IsLocalBusAddress(address) || !loadLibrary())
        return false;
    sd_bus* bus = nullptr;
    if (library_->sd_bus_new(&bus) < 0)
        return false;
    if (library_->sd_bus_set_address(bus, address.c_str()) < 0 || library_->sd_bus_set_bus_client(bus, 1) < 0 ||
        library_->sd_bus_start(bus) < 0) {
        library_->sd_bus_close_unref(bus);
        return false;
    }
    bus_ = bus;
    library_->sd_bus_add_fallback(bus_, nullptr, kObjectPrefix, &OnMethodCall, this);
    for (const char* member : {"EventListenerRegistered", "EventListenerDeregistered"})
        library_->sd_bus_match_signal_async(bus_, nullptr, kRegistryName, kRegistryPath, kRegistryInterface, member,
                                            &OnListenerChange, nullptr, this);
    // The reply to a first call comes after the bus's greeting, so by then
    // our unique name is known without waiting for it.
    asyncCall(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", &OnRunning);
    tracker_.takeSnapshot();
    if (!registered_) {
        desktop_.addNotifier(*this);
        registered_ = true;
    }
    return true;
}

int AccessibilityBridge::OnRunning(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& bridge = *static_cast<AccessibilityBridge*>(self);
    const SdBus& bus = *bridge.library_;
    // Unanswered (a bus that took the connection and went quiet): asking
    // for the name now would wait for the greeting.
    if (bus.sd_bus_message_is_method_error(message, nullptr))
        return 0;
    const char* unique = nullptr;
    if (bus.sd_bus_get_unique_name(bridge.bus_, &unique) < 0 || unique == nullptr)
        return 0;
    bridge.context_.busName = unique;
    sd_bus_message* call = nullptr;
    if (bus.sd_bus_message_new_method_call(bridge.bus_, &call, kRegistryName, kRootPath, "org.a11y.atspi.Socket",
                                           "Embed") < 0)
        return 0;
    // The registry is started for us if need be, as for every toolkit.
    bus.sd_bus_message_open_container(call, 'r', "so");
    bus.sd_bus_message_append_basic(call, 's', unique);
    bus.sd_bus_message_append_basic(call, 'o', kRootPath);
    bus.sd_bus_message_close_container(call);
    bus.sd_bus_call_async(bridge.bus_, nullptr, call, &OnEmbedded, self, kCallTimeoutMicroseconds);
    bus.sd_bus_message_unref(call);
    return 0;
}

int AccessibilityBridge::OnEmbedded(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& bridge = *static_cast<AccessibilityBridge*>(self);
    const SdBus& bus = *bridge.library_;
    if (bus.sd_bus_message_is_method_error(message, nullptr))
        return 0;
    const char* name = nullptr;
    const char* path = nullptr;
    if (bus.sd_bus_message_enter_container(message, 'r', "so") > 0 &&
        bus.sd_bus_message_read_basic(message, 's', &name) > 0 && bus.sd_bus_message_read_basic(message, 'o', &path) > 0) {
        bridge.context_.parentBus = name ? name : "";
        bridge.context_.parentPath = path ? path : kNullPath;
    }
    const char* sender = bus.sd_bus_message_get_sender(message);
    bridge.registry_ = sender ? sender : "";
    bridge.embedded_ = true;
    bridge.asyncCall(bridge.bus_, kRegistryName, kRegistryPath, kRegistryInterface, "GetRegisteredEvents",
                     &OnRegisteredEvents);
    return 0;
}

void AccessibilityBridge::readListeners(sd_bus_message* message)
{
    const SdBus& bus = *library_;
    if (bus.sd_bus_message_enter_container(message, 'a', "(ss)") <= 0)
        return;
    listeners_.clear();
    while (bus.sd_bus_message_enter_container(message, 'r', "ss") > 0) {
        const char* name = nullptr;
        const char* event = nullptr;
        if (bus.sd_bus_message_read_basic(message, 's', &name) > 0 &&
            bus.sd_bus_message_read_basic(message, 's', &event) > 0)
            listeners_.emplace_back(name ? name : "", event ? event : "");
        bus.sd_bus_message_exit_container(message);
    }
    bus.sd_bus_message_exit_container(message);
}

int AccessibilityBridge::OnRegisteredEvents(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& bridge = *static_cast<AccessibilityBridge*>(self);
    if (!bridge.library_->sd_bus_message_is_method_error(message, nullptr))
        bridge.readListeners(message);
    // What happened while the registry was being asked (the window's first
    // show and activation, at start-up) goes out now to those who listen.
    bridge.listenersKnown_ = true;
    bridge.emit(bridge.pending_);
    return 0;
}

int AccessibilityBridge::OnListenerChange(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& bridge = *static_cast<AccessibilityBridge*>(self);
    const SdBus& bus = *bridge.library_;
    // Only the registry's word counts: anyone may send a signal that looks like it.
    const char* sender = bus.sd_bus_message_get_sender(message);
    if (sender == nullptr || bridge.registry_.empty() || bridge.registry_ != sender)
        return 0;
    const char* name = nullptr;
    const char* event = nullptr;
    if (bus.sd_bus_message_read_basic(message, 's', &name) <= 0 || bus.sd_bus_message_read_basic(message, 's', &event) <= 0)
        return 0;
    const std::pair<std::string, std::string> listener(name ? name : "", event ? event : "");
    const std::string_view member = bus.sd_bus_message_get_member(message) ? bus.sd_bus_message_get_member(message) : "";
    auto& listeners = bridge.listeners_;
    if (member == "EventListenerRegistered") {
        if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back(listener);
    } else {
        std::erase(listeners, listener);
    }
    return 0;
}

int AccessibilityBridge::OnMethodCall(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& bridge = *static_cast<AccessibilityBridge*>(self);
    const SdBus& bus = *bridge.library_;
    std::uint8_t type = 0;
    if (bus.sd_bus_message_get_type(message, &type) < 0 || type != SD_BUS_MESSAGE_METHOD_CALL)
        return 0;
    const char* path = bus.sd_bus_message_get_path(message);
    const char* interface = bus.sd_bus_message_get_interface(message);
    const char* member = bus.sd_bus_message_get_member(message);
    const BusCall call{path ? path : "", interface ? interface : "", member ? member : ""};

    sd_bus_message* reply = nullptr;
    if (bus.sd_bus_message_new_method_return(message, &reply) < 0)
        return 0;
    SdBusReader reader(bus, message);
    SdBusWriter writer(bus, reply);
    BusOutcome outcome = bridge.handler_.handle(call, reader, writer);
    if (outcome.ok && writer.failed())
        outcome = BusOutcome::Error("org.freedesktop.DBus.Error.Failed", "the answer could not be written");
    if (!outcome.ok) {
        bus.sd_bus_message_unref(reply);
        reply = nullptr;
        const sd_bus_error error{outcome.errorName.c_str(), outcome.errorMessage.c_str(), 0};
        const sd_bus_error failed{"org.freedesktop.DBus.Error.Failed", "the call failed", 0};
        // The caller gets an answer whatever happens, so it never waits.
        if (bus.sd_bus_message_new_method_error(message, &reply, &error) < 0 &&
            bus.sd_bus_message_new_method_error(message, &reply, &failed) < 0)
            return 1;
    }
    bus.sd_bus_send(bridge.bus_, reply, nullptr);
    bus.sd_bus_message_unref(reply);
    return 1;  // answered: the library adds no reply of its own
}

void AccessibilityBridge::disconnect()
{
    if (library_) {
        // Not flushed: what is queued went out when it was sent unless the
        // peer stopped reading, and a peer that stopped must not hold up
        // the program's end.
        if (bus_ != nullptr)
            library_->sd_bus_close_unref(bus_);
        if (session_ != nullptr)
            library_->sd_bus_close_unref(session_);
    }
    bus_ = nullptr;
    session_ = nullptr;
    embedded_ = false;
    listenersKnown_ = false;
    pending_.clear();
    registry_.clear();
    listeners_.clear();
    if (registered_) {
        desktop_.removeNotifier(*this);
        registered_ = false;
    }
}

int AccessibilityBridge::descriptor() const
{
    sd_bus* bus = bus_ != nullptr ? bus_ : session_;
    return bus != nullptr ? library_->sd_bus_get_fd(bus) : -1;
}

short AccessibilityBridge::events() const
{
    sd_bus* bus = bus_ != nullptr ? bus_ : session_;
    const int wanted = bus != nullptr ? library_->sd_bus_get_events(bus) : 0;
    return wanted > 0 ? static_cast<short>(wanted) : POLLIN;
}

std::optional<Instant> AccessibilityBridge::deadline() const
{
    sd_bus* bus = bus_ != nullptr ? bus_ : session_;
    std::uint64_t timeout = 0;
    if (bus == nullptr || library_->sd_bus_get_timeout(bus, &timeout) < 0 || timeout == UINT64_MAX)
        return std::nullopt;
    // The library's time is CLOCK_MONOTONIC; the desktop's has its own epoch.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t nowMicroseconds =
        static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000;
    const std::uint64_t wait = timeout > nowMicroseconds ? timeout - nowMicroseconds : 0;
    return desktop_.now() + std::chrono::microseconds(wait);
}

bool AccessibilityBridge::process(sd_bus* bus)
{
    for (;;) {
        const int result = library_->sd_bus_process(bus, nullptr);
        if (result < 0)
            return false;
        if (result == 0)
            return library_->sd_bus_is_open(bus) > 0;
        // A callback may have turned the bridge off or replaced the bus.
        if (bus != bus_ && bus != session_)
            return true;
    }
}

void AccessibilityBridge::ready(short)
{
    if (session_ != nullptr) {
        sd_bus* session = session_;
        const bool alive = process(session);
        // Asked and answered (or gone): the session bus is not needed again.
        if (!alive || sessionAnswered_ || bus_ != nullptr) {
            if (session_ == session) {
                library_->sd_bus_close_unref(session_);
                session_ = nullptr;
            }
        }
        if (bus_ == nullptr && session_ == nullptr && registered_) {
            desktop_.removeNotifier(*this);
            registered_ = false;
        }
    }
    if (bus_ != nullptr && !process(bus_)) {
        // The bus went away: the program goes on without it.
        disconnect();
    }
}

bool AccessibilityBridge::listened(const AtspiEvent& event) const
{
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const auto& listener) { return ListenerWants(listener.second, event); });
}

void AccessibilityBridge::emit(std::vector<AtspiEvent>& events)
{
    if (!listenersKnown_) {
        // Kept until the registry says who listens; a start-up makes a
        // handful, and a registry that never answers cannot make it grow.
        if (events.size() > kHeldEvents)
            events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(kHeldEvents));
        return;
    }
    const SdBus& bus = *library_;
    for (const AtspiEvent& event : events) {
        if (!listened(event))
            continue;
        const std::string path = PathOf(event.source);
        const std::string interface = std::string("org.a11y.atspi.Event.") + event.interface;
        sd_bus_message* signal = nullptr;
        if (bus.sd_bus_message_new_signal(bus_, &signal, path.c_str(), interface.c_str(), event.member) < 0)
            continue;
        SdBusWriter out(bus, signal);
        out.appendString(event.detail);
        out.appendInt32(event.detail1);
        out.appendInt32(event.detail2);
        switch (event.data) {
        case AtspiEvent::Data::None:
            out.open('v', "i");
            out.appendInt32(0);
            out.close();
            break;
        case AtspiEvent::Data::String:
            out.open('v', "s");
            out.appendString(event.text);
            out.close();
            break;
        case AtspiEvent::Data::Reference:
            out.open('v', "(so)");
            out.open('r', "so");
            out.appendString(context_.busName);
            out.appendObjectPath(PathOf(event.reference));
            out.close();
            out.close();
            break;
        }
        out.open('a', "{sv}");
        out.close();
        if (!out.failed())
            bus.sd_bus_send(bus_, signal, nullptr);
        bus.sd_bus_message_unref(signal);
    }
    events.clear();
}

void AccessibilityBridge::windowChanged(HWND window)
{
    if (bus_ == nullptr)
        return;
    tracker_.windowChanged(window, pending_);
    emit(pending_);
}

void AccessibilityBridge::windowRemoved(HWND window)
{
    if (bus_ == nullptr)
        return;
    tracker_.windowRemoved(window, pending_);
    emit(pending_);
}

void AccessibilityBridge::activationChanged(HWND previous, HWND active)
{
    if (bus_ == nullptr)
        return;
    tracker_.activationChanged(previous, active, pending_);
    emit(pending_);
}

void AccessibilityBridge::accessibilityBusChanged()
{
    // An assistive tool started after the program: connect now. A bus we
    // are on stays, whatever the note says later.
    if (bus_ != nullptr)
        return;
    if (const std::string address = desktop_.backend().accessibilityBusAddress(); !address.empty())
        connect(address);
}

} // namespace platform::accessibility
