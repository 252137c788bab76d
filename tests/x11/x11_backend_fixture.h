// A backend connected to $DISPLAY, an observer on a second connection, and
// helpers that pump the backend's events while waiting for something.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backends/x11/x11_backend.h"
#include "x_observer.h"

namespace platform::x11::testing {

using namespace std::chrono_literals;
using kelvaro::xtest::Property;
using kelvaro::xtest::XObserver;

// A bitmap whose every pixel differs from its neighbours in each channel, so
// a shifted row or column shows.
Bitmap Pattern(int width, int height, unsigned seed);

// A ConfigureNotify for `window` at (x, y), width × height, as a manager or
// any other client sends one with SendEvent.
xcb_configure_notify_event_t ConfigureNotice(xcb_window_t window, int x, int y, int width, int height);

// "StateChanged(Normal) Configured(25,25-100,100) ..." for failure messages.
std::string Describe(const std::vector<BackendEvent>& events);

// Sets an environment variable for one scope.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();

private:
    std::string name_;
    std::optional<std::string> saved_;
};

class X11BackendTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    bool windowManagerRunning() { return observer_.windowManager().has_value(); }
    xcb_window_t window(SurfaceId id) const { return backend_->windowOf(id); }

    SurfaceId create(const RECT& outer, const std::string& title = "Kelvaro");
    // Creates a surface, shows it in `state` with activation and waits until
    // the server (and the window manager, if any) has done so.
    SurfaceId showNew(const RECT& outer, SurfaceState state = SurfaceState::Normal);

    // Everything the backend sent before has been done by the server.
    void syncBackend();
    // A mark in the backend's stream of requests (it sends one, a no-op):
    // requestsBetween(a, b) is how many the backend sent after mark a and
    // before mark b.
    std::uint32_t requestMark();
    static std::uint32_t requestsBetween(std::uint32_t from, std::uint32_t to) { return to - from - 1; }
    // Pumps events until one after the last match satisfies `match`.
    std::optional<BackendEvent> waitFor(const std::function<bool(const BackendEvent&)>& match,
                                        std::chrono::milliseconds limit = 5s);
    std::optional<BackendEvent> waitFor(BackendEvent::Type type, std::chrono::milliseconds limit = 5s);
    // Pumps events until `condition` holds.
    bool pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s);
    // Takes in every event the backend has now, after a round trip.
    void drain();
    // Drains, and makes the next wait look only at later events; returns
    // the index of the first of those in events_.
    std::size_t settle();
    // Events received since `from` (an index into events_) of `type`.
    std::vector<BackendEvent> received(BackendEvent::Type type, std::size_t from = 0) const;

    XObserver observer_;
    std::unique_ptr<X11Backend> backend_;
    std::vector<BackendEvent> events_;
    std::size_t cursor_ = 0;

private:
    void pumpOnce(std::chrono::milliseconds slice);
};

} // namespace platform::x11::testing
