// Fuzzes the X11 backend's event translation with raw 32-byte events: any
// response type, synthetic or not, errors, extension (GenericEvent) events
// with any length field, for our windows, the root and strangers.
//
// The translation talks to the server only through its TranslationContext;
// here a fake one answers from the input: which windows are ours and what
// the core believes about them, whether a window manager runs, what the
// window manager's properties say, where a framed window is, which keysym a
// key has. Each event sits in a heap block of exactly the size XCB hands
// out (the 32 wire bytes, then the full sequence number XCB appends), so a
// read past it is a sanitizer report.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/api/rect.h"
#include "platform/backends/x11/x11_event_translation.h"

#ifndef KELVARO_FUZZ_ENTRY
#define KELVARO_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

using fuzzing::FuzzInput;
using platform::BackendEvent;
using platform::SurfaceState;
using platform::x11::Manager;
using platform::x11::SurfaceTracking;
using platform::x11::WindowFacts;

constexpr std::size_t kMaxEvents = 512;
constexpr xcb_window_t kRoot = 0x100;
constexpr xcb_window_t kCheck = 0x400;
// Our windows: small numbers, so random window fields hit them often.
constexpr std::array<xcb_window_t, 3> kOurs{0x200, 0x201, 0x202};

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_x11_events: %s\n", what);
    std::abort();
}

class FuzzContext : public platform::x11::TranslationContext {
public:
    explicit FuzzContext(FuzzInput& in)
    {
        // Atoms: distinct small numbers, or all left as None (a server
        // that could not intern them).
        if (in.below(8) != 0) {
            xcb_atom_t next = 10;
            for (xcb_atom_t* atom : {&atoms_.wmProtocols, &atoms_.wmDeleteWindow, &atoms_.wmState,
                                     &atoms_.wmChangeState, &atoms_.motifWmHints, &atoms_.utf8String,
                                     &atoms_.netWmPing, &atoms_.netWmState, &atoms_.netWmStateMaximizedVert,
                                     &atoms_.netWmStateMaximizedHorz, &atoms_.netWmStateHidden,
                                     &atoms_.netSupportingWmCheck, &atoms_.netSupported, &atoms_.netWorkarea,
                                     &atoms_.netCurrentDesktop, &atoms_.netWmMoveresize, &atoms_.netActiveWindow})
                *atom = next++;
        }
        manager_ = static_cast<Manager>(in.below(3));
        for (std::size_t i = 0; i < kOurs.size(); ++i) {
            SurfaceTracking& t = tracking_[i];
            t.id = static_cast<platform::SurfaceId>(i + 1);
            t.state = static_cast<SurfaceState>(in.below(4));
            // What an X window can be: 16-bit positions and sizes. (The core
            // passing anything larger is the core's fault, not the translation's.)
            const int x = static_cast<std::int16_t>(in.u16()), y = static_cast<std::int16_t>(in.u16());
            t.rect = RECT{x, y, x + in.u16(), y + in.u16()};
            const std::uint8_t bits = in.byte();
            t.focused = bits & 1;
            if (bits & 32)
                t.keyboard.onFocus(true, XCB_NOTIFY_DETAIL_NONLINEAR, XCB_NOTIFY_MODE_NORMAL);
            t.mapped = bits & 2;
            t.reparented = bits & 4;
            if (bits & 8)
                t.stateRequest = in.u32();
            if (bits & 16)
                t.geometryRequest = in.u32();
            // The server's size is the one believed, or, after a request the
            // manager has not granted (yet), another.
            t.serverSize = SIZE{platform::Width(t.rect), platform::Height(t.rect)};
            if (bits & 64)
                t.serverSize = SIZE{in.u16(), in.u16()};
        }
        // The server's answers, taken in turn.
        for (std::uint8_t& answer : answers_)
            answer = in.byte();
    }

    const platform::x11::Atoms& atoms() const override { return atoms_; }
    xcb_window_t rootWindow() const override { return kRoot; }
    SurfaceTracking* tracking(xcb_window_t window) override
    {
        for (std::size_t i = 0; i < kOurs.size(); ++i)
            if (kOurs[i] == window)
                return &tracking_[i];
        return nullptr;
    }
    Manager windowManager() const override { return manager_; }
    bool isWindowManagerWindow(xcb_window_t window) const override
    {
        return manager_ != Manager::None && window == kCheck;
    }
    platform::Instant now() const override { return std::chrono::milliseconds(1000); }
    platform::Instant inputTime(xcb_timestamp_t timestamp) override { return std::chrono::milliseconds(timestamp); }

    WindowFacts readWindowFacts(xcb_window_t) override
    {
        const std::uint8_t bits = answer();
        return WindowFacts{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    }
    std::optional<POINT> rootPosition(xcb_window_t) override
    {
        if (answer() < 32)
            return std::nullopt;  // the window went before the reply came
        const std::uint16_t x = static_cast<std::uint16_t>(answer() << 8);
        const std::uint16_t y = static_cast<std::uint16_t>(answer() << 8);
        return POINT{static_cast<std::int16_t>(x | answer()), static_cast<std::int16_t>(y | answer())};
    }
    xcb_keysym_t keysym(xcb_keycode_t keycode) override
    {
        // A mix of the keys the platform knows (Latin-1 and the 0xFFxx
        // function keys) and anything else.
        const std::uint8_t a = answer();
        if (a < 64)
            return 0;
        if (a < 128)
            return 0xFF00u | answer();
        if (a < 192)
            return keycode;
        return static_cast<xcb_keysym_t>(answer()) << 24 | static_cast<xcb_keysym_t>(answer()) << 8 | keycode;
    }

    void keyboardMappingChanged(const xcb_mapping_notify_event_t&) override {}
    void answerPing(const xcb_client_message_event_t& event) override
    {
        if (tracking(event.window) == nullptr)
            Fail("a ping was answered for a window that is not ours");
    }
    void windowManagerMayHaveChanged() override {}
    void workAreaMayHaveChanged() override {}
    void screenResized(int width, int height) override
    {
        if (width < 0 || height < 0 || width > 0xFFFF || height > 0xFFFF)
            Fail("a screen size outside what the protocol can carry");
    }

    const SurfaceTracking* trackingOf(platform::SurfaceId id) const
    {
        return id >= 1 && id <= tracking_.size() ? &tracking_[id - 1] : nullptr;
    }
    // The size of each window as the server last reported it.
    std::array<SIZE, kOurs.size()> serverSizes() const
    {
        std::array<SIZE, kOurs.size()> result;
        for (std::size_t i = 0; i < kOurs.size(); ++i)
            result[i] = tracking_[i].serverSize;
        return result;
    }

private:
    std::uint8_t answer() { return answers_[next_++ % answers_.size()]; }

    platform::x11::Atoms atoms_;
    Manager manager_ = Manager::None;
    std::array<SurfaceTracking, kOurs.size()> tracking_;
    std::array<std::uint8_t, 61> answers_{};
    std::size_t next_ = 0;
};

// What every translated event must be: about one of our surfaces, of a kind
// the translation makes, and agreeing with what the tracking now believes.
void CheckEvent(const BackendEvent& event, const FuzzContext& context)
{
    const SurfaceTracking* tracking = context.trackingOf(event.surface);
    if (tracking == nullptr)
        Fail("an event for a surface that is not ours");
    switch (event.type) {
    case BackendEvent::Type::DisplayLost:
        Fail("the translation reported a lost display");
    case BackendEvent::Type::StateChanged:
        if (event.state != tracking->state)
            Fail("a state change the tracking does not record");
        break;
    case BackendEvent::Type::Configured:
        if (event.rect != tracking->rect)
            Fail("a new geometry the tracking does not record");
        break;
    case BackendEvent::Type::Exposed:
        if (platform::IsEmpty(event.rect))
            Fail("an empty exposure");
        break;
    case BackendEvent::Type::FocusChanged:
        if (event.focused != tracking->focused)
            Fail("a focus change the tracking does not record");
        break;
    case BackendEvent::Type::ButtonPressed:
    case BackendEvent::Type::ButtonReleased: {
        const int button = static_cast<int>(event.button);
        if (button < 1 || button > 3)
            Fail("a pointer button the platform does not take");
        break;
    }
    case BackendEvent::Type::KeyPressed:
    case BackendEvent::Type::KeyReleased:
        if (event.virtualKey == 0)
            Fail("a key event without a virtual key");
        break;
    default:
        break;
    }
}

// What another client sent (the send-event flag) must neither be taken as
// input or focus nor change a size: only the devices and the server say those.
void CheckForged(const BackendEvent& event, const SIZE& sizeBefore)
{
    switch (event.type) {
    case BackendEvent::Type::KeyPressed:
    case BackendEvent::Type::KeyReleased:
    case BackendEvent::Type::ButtonPressed:
    case BackendEvent::Type::ButtonReleased:
    case BackendEvent::Type::PointerMoved:
        Fail("input another client sent was taken");
    case BackendEvent::Type::FocusChanged:
        Fail("a focus another client claimed was taken");
    case BackendEvent::Type::Configured:
        if (SIZE{platform::Width(event.rect), platform::Height(event.rect)} != sizeBefore)
            Fail("a size another client sent was taken");
        break;
    default:
        break;
    }
}

// Turns the input's next 36 bytes into an event, aiming the window fields
// at our windows more often than chance would.
std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> NextEvent(FuzzInput& in)
{
    static_assert(sizeof(xcb_generic_event_t) == 36);
    auto* raw = static_cast<xcb_generic_event_t*>(std::malloc(sizeof(xcb_generic_event_t)));
    auto* bytes = reinterpret_cast<std::uint8_t*>(raw);
    for (std::size_t i = 0; i < sizeof(xcb_generic_event_t); ++i)
        bytes[i] = in.byte();
    // Event and window fields sit at offsets 4 and 8 in most core events
    // (and at 4 in expose and focus events).
    const std::uint8_t aim = bytes[31];
    if (aim & 0x80) {
        xcb_window_t ours = kOurs[aim % kOurs.size()];
        if (aim & 0x40)
            ours = kRoot;
        std::memcpy(bytes + 4, &ours, sizeof ours);
        if (aim & 0x20)
            std::memcpy(bytes + 8, &ours, sizeof ours);
        else if (aim & 0x10)
            std::memcpy(bytes + 12, &ours, sizeof ours);
    }
    return {raw, &std::free};
}

} // namespace

extern "C" int KELVARO_FUZZ_ENTRY(const std::uint8_t* data, std::size_t size)
{
    FuzzInput in(data, size);
    FuzzContext context(in);
    using EventPointer = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;
    std::vector<EventPointer> events;
    while (!in.empty() && events.size() < kMaxEvents)
        events.push_back(NextEvent(in));
    // As the backend's loop does: an event superseded by the next is
    // skipped, every other one is translated.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i + 1 < events.size() && platform::x11::IsSupersededBy(*events[i], *events[i + 1]))
            continue;
        const bool forged = (events[i]->response_type & 0x80) != 0;
        const auto sizes = context.serverSizes();
        if (std::optional<BackendEvent> event = platform::x11::TranslateEvent(events[i].get(), context)) {
            CheckEvent(*event, context);
            if (forged)
                CheckForged(*event, sizes[event->surface - 1]);
        }
    }
    platform::x11::TranslateEvent(nullptr, context);
    return 0;
}
