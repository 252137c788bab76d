// The bridge between the desktop's windows and the accessibility bus: it
// finds the bus, registers the application with the registry, answers the
// protocol's calls from the tree and tells listeners what changes. Its
// connection is a notifier on the thread's one wait, so it needs no thread
// and wakes only when the bus has something for it. Without a bus it loads
// nothing and does nothing, and a bus that goes away turns it off.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/accessibility/accessibility_events.h"
#include "platform/accessibility/accessible_tree.h"
#include "platform/accessibility/atspi_handler.h"
#include "platform/accessibility/sd_bus_library.h"
#include "platform/core/desktop_observer.h"
#include "platform/core/notifier.h"

namespace platform::accessibility {

class AccessibilityBridge final : public Notifier, public DesktopObserver {
public:
    // Looks for a bus at once: AT_SPI_BUS_ADDRESS, else the display's note,
    // else (without waiting) the session bus's org.a11y.Bus.
    explicit AccessibilityBridge(Desktop& desktop);
    ~AccessibilityBridge() override;
    AccessibilityBridge(const AccessibilityBridge&) = delete;
    AccessibilityBridge& operator=(const AccessibilityBridge&) = delete;

    bool connected() const { return bus_ != nullptr; }
    bool libraryLoaded() const { return library_ != nullptr; }

    int descriptor() const override;
    short events() const override;
    std::optional<Instant> deadline() const override;
    void ready(short revents) override;

    void windowChanged(HWND window) override;
    void windowRemoved(HWND window) override;
    void activationChanged(HWND previous, HWND active) override;
    void accessibilityBusChanged() override;

private:
    static int OnMethodCall(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnRunning(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnEmbedded(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnRegisteredEvents(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnListenerChange(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnBusAddress(sd_bus_message* message, void* self, sd_bus_error* error);

    void lookForBus();
    bool loadLibrary();
    bool connect(const std::string& address);
    void askSessionBus();
    void disconnect();
    // Runs the library until it has nothing left to do; false if the bus is gone.
    bool process(sd_bus* bus);
    void asyncCall(sd_bus* bus, const char* destination, const char* path, const char* interface,
                   const char* member, sd_bus_message_handler_t callback, const char* argument = nullptr);
    void emit(std::vector<AtspiEvent>& events);
    bool listened(const AtspiEvent& event) const;
    void readListeners(sd_bus_message* message);

    Desktop& desktop_;
    AccessibleTree tree_;
    ApplicationContext context_;
    AtspiHandler handler_;
    EventTracker tracker_;
    std::unique_ptr<SdBus> library_;
    sd_bus* bus_ = nullptr;
    // The session bus, only while it is asked where the accessibility bus is.
    sd_bus* session_ = nullptr;
    bool sessionAnswered_ = false;
    bool registered_ = false;   // on the desktop as notifier and observer
    bool embedded_ = false;     // the registry took us in
    bool listenersKnown_ = false;  // the registry said who listens; until then events wait in pending_
    std::string registry_;      // the registry's unique name, the only sender of listener news
    // The listeners the registry knows of, as (bus, event) pairs.
    std::vector<std::pair<std::string, std::string>> listeners_;
    std::vector<AtspiEvent> pending_;
};

} // namespace platform::accessibility
