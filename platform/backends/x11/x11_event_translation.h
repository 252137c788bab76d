// Turns X events into BackendEvents. Everything the translation needs from
// the connection goes through a TranslationContext, so the function itself
// can be fed arbitrary bytes (as a fuzzer does) with a fake context.
#pragma once

#include <optional>

#include <xcb/xcb.h>

#include "platform/backends/backend.h"
#include "platform/backends/x11/x11_atoms.h"
#include "platform/backends/x11/x11_surface_state.h"

namespace platform::x11 {

class TranslationContext {
public:
    virtual ~TranslationContext() = default;

    virtual const Atoms& atoms() const = 0;
    virtual xcb_window_t rootWindow() const = 0;
    // Null for windows that are not one of our surfaces.
    virtual SurfaceTracking* tracking(xcb_window_t window) = 0;
    virtual Manager windowManager() const = 0;
    // A window of the manager's whose destruction may mean it has gone.
    virtual bool isWindowManagerWindow(xcb_window_t window) const = 0;

    virtual Instant now() const = 0;
    // The Instant of a user input event's server timestamp; the context also
    // keeps the timestamp for requests that need the latest user time.
    virtual Instant inputTime(xcb_timestamp_t timestamp) = 0;

    // Questions for the server.
    virtual WindowFacts readWindowFacts(xcb_window_t window) = 0;
    virtual std::optional<POINT> rootPosition(xcb_window_t window) = 0;
    virtual xcb_keysym_t keysym(xcb_keycode_t keycode) = 0;

    // Things the translation hands on instead of turning into events.
    virtual void keyboardMappingChanged(const xcb_mapping_notify_event_t& event) = 0;
    virtual void answerPing(const xcb_client_message_event_t& event) = 0;
    virtual void windowManagerMayHaveChanged() = 0;
    virtual void workAreaMayHaveChanged() = 0;
    virtual void screenResized(int width, int height) = 0;
};

// The BackendEvent `event` means, if any. `event` must point to a whole
// xcb_generic_event_t as XCB hands them out: the 32 bytes every core event
// has on the wire, then XCB's full sequence number. Any bytes are accepted.
// Input another client sent (keys, buttons, motion with the send-event
// flag) means nothing, as xterm treats it by default; client messages,
// which only clients send, are taken.
std::optional<BackendEvent> TranslateEvent(const xcb_generic_event_t* event, TranslationContext& context);

// True when `event` says nothing once `next` is seen: a motion followed by
// another of the same window, or the release half of an auto-repeat (a
// release and a press of the same key with the same timestamp).
bool IsSupersededBy(const xcb_generic_event_t& event, const xcb_generic_event_t& next);

} // namespace platform::x11
