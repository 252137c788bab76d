// Fuzzes the X11 backend's event decoding with raw 32-byte events: any
// response type, synthetic or not, errors, extension (GenericEvent) events
// with any length field, for our windows, the root and strangers.
//
// Decoding is a pure function of the event and a view of the display, so
// nothing is faked: the input chooses the atoms, which windows are ours and
// what each surface's record holds, and the notices are then taken by the
// same pure rules a managed surface applies, with the manager's word (its
// properties, where a framed window is) read from the input. Each event
// sits in a heap block of exactly the size XCB hands out (the 32 wire
// bytes, then the full sequence number XCB appends), so a read past it is a
// sanitizer report.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/api/rect.h"
#include "platform/backends/x11/x11_event_decoding.h"
#include "platform/backends/x11/x11_surface_state.h"

#ifndef KELVARO_FUZZ_ENTRY
#define KELVARO_FUZZ_ENTRY LLVMFuzzerTestOneInput
#endif

namespace {

using fuzzing::FuzzInput;
using platform::SurfaceState;
using platform::x11::Manager;
using platform::x11::Notice;
using platform::x11::SurfaceTracking;
using platform::x11::WindowFacts;
namespace notice = platform::x11::notice;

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

// The display and its surfaces' records, as the input has them.
class Display {
public:
    explicit Display(FuzzInput& in)
    {
        // Atoms: distinct small numbers, or all left as None (a server
        // that could not intern them, or those of after the map not yet).
        if (in.below(8) != 0) {
            xcb_atom_t next = 10;
            for (xcb_atom_t* atom : {&atoms_.wmProtocols, &atoms_.wmDeleteWindow, &atoms_.wmState,
                                     &atoms_.wmChangeState, &atoms_.motifWmHints, &atoms_.utf8String,
                                     &atoms_.netWmPing, &atoms_.netWmState, &atoms_.netWmStateMaximizedVert,
                                     &atoms_.netWmStateMaximizedHorz, &atoms_.netWmStateHidden,
                                     &atoms_.netSupportingWmCheck, &atoms_.netSupported, &atoms_.netWorkarea,
                                     &atoms_.netCurrentDesktop, &atoms_.netWmMoveresize, &atoms_.netActiveWindow,
                                     &atoms_.netWmSyncRequest, &atoms_.manager, &atoms_.wmScreenSelection})
                *atom = next++;
        }
        manager_ = static_cast<Manager>(in.below(3));
        for (std::size_t i = 0; i < kOurs.size(); ++i) {
            SurfaceTracking& t = tracking_[i];
            t.id = static_cast<platform::SurfaceId>(i + 1);
            surfaces_[kOurs[i]] = t.id;
            t.state = static_cast<SurfaceState>(in.below(4));
            // What an X window can be: 16-bit positions and sizes. (The core
            // passing anything larger is the core's fault, not the backend's.)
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

    platform::x11::DisplaySnapshot snapshot() const
    {
        // RandR's notices at the codes Xvfb gives them.
        return platform::x11::DisplaySnapshot{atoms_, kRoot, surfaces_,
                                              manager_ == Manager::Ewmh ? kCheck : xcb_window_t{XCB_WINDOW_NONE},
                                              XCB_WINDOW_NONE, 89};
    }

    // Takes a notice as the surface it names would, by the same rules.
    void take(const Notice& notice, bool forged)
    {
        if (notice.surface == platform::kNoSurface) {
            if (const auto* resized = std::get_if<notice::ScreenResized>(&notice.what);
                resized && (resized->width < 0 || resized->height < 0 || resized->width > 0xFFFF ||
                            resized->height > 0xFFFF))
                Fail("a screen size outside what the protocol can carry");
            return;
        }
        if (notice.surface < 1 || notice.surface > tracking_.size())
            Fail("a notice for a surface that is not ours");
        SurfaceTracking& t = tracking_[notice.surface - 1];
        const SIZE sizeBefore = t.serverSize;
        std::visit(
            [&](const auto& what) {
                using Kind = std::decay_t<decltype(what)>;
                if constexpr (std::is_same_v<Kind, notice::Exposed>) {
                    if (const std::optional<RECT> area = platform::x11::GatherExposed(t, what); area && platform::IsEmpty(*area))
                        Fail("an empty exposure");
                } else if constexpr (std::is_same_v<Kind, notice::Configured>) {
                    if (forged && !what.synthetic)
                        Fail("another client's notice taken for the server's");
                    const RECT rect = platform::x11::ConfiguredRect(t, what, framePosition());
                    if (!platform::x11::PredatesRequest(t.geometryRequest, notice.sequence))
                        if (const std::optional<RECT> taken = platform::x11::TakeGeometryAnswer(t, rect); taken && *taken != t.rect)
                            Fail("a new geometry the record does not hold");
                    if (forged && SIZE{platform::Width(rect), platform::Height(rect)} != sizeBefore)
                        Fail("a size another client sent was taken");
                } else if constexpr (std::is_same_v<Kind, notice::Mapped> ||
                                     std::is_same_v<Kind, notice::StateProperty>) {
                    if constexpr (std::is_same_v<Kind, notice::Mapped>)
                        t.mapped = what.mapped;
                    if (platform::x11::PredatesRequest(t.stateRequest, notice.sequence))
                        return;
                    const std::optional<SurfaceState> state =
                        platform::x11::TakeStateAnswer(t, facts(), manager_, std::chrono::milliseconds(1000));
                    if (state && *state != t.state)
                        Fail("a state change the record does not hold");
                } else if constexpr (std::is_same_v<Kind, notice::Focus> || std::is_same_v<Kind, notice::Button> ||
                                     std::is_same_v<Kind, notice::Motion> || std::is_same_v<Kind, notice::Key> ||
                                     std::is_same_v<Kind, notice::Crossing> ||
                                     std::is_same_v<Kind, notice::Reparented> ||
                                     std::is_same_v<Kind, notice::Destroyed>) {
                    if (forged)
                        Fail("input or a server's notice another client sent was taken");
                    if constexpr (std::is_same_v<Kind, notice::Button>) {
                        const int button = static_cast<int>(what.button);
                        if (button < 1 || button > 3)
                            Fail("a pointer button the platform does not take");
                    }
                    if constexpr (std::is_same_v<Kind, notice::Focus>)
                        t.keyboard.onFocus(what.in, what.detail, what.mode);
                    if constexpr (std::is_same_v<Kind, notice::Crossing>)
                        t.keyboard.onCrossing(what.enter, what.detail, what.mode, what.focusFlag);
                    if constexpr (std::is_same_v<Kind, notice::Reparented>)
                        t.reparented = !what.toRoot;
                }
            },
            notice.what);
    }

private:
    std::uint8_t answer() { return answers_[next_++ % answers_.size()]; }
    WindowFacts facts()
    {
        const std::uint8_t bits = answer();
        return WindowFacts{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
    }
    POINT framePosition()
    {
        const std::uint16_t x = static_cast<std::uint16_t>(answer() << 8);
        const std::uint16_t y = static_cast<std::uint16_t>(answer() << 8);
        return POINT{static_cast<std::int16_t>(x | answer()), static_cast<std::int16_t>(y | answer())};
    }

    platform::x11::Atoms atoms_;
    Manager manager_ = Manager::None;
    std::array<SurfaceTracking, kOurs.size()> tracking_;
    std::unordered_map<xcb_window_t, platform::SurfaceId> surfaces_;
    std::array<std::uint8_t, 61> answers_{};
    std::size_t next_ = 0;
};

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
    Display display(in);
    using EventPointer = std::unique_ptr<xcb_generic_event_t, decltype(&std::free)>;
    std::vector<EventPointer> events;
    while (!in.empty() && events.size() < kMaxEvents)
        events.push_back(NextEvent(in));
    // As the backend's loop does: an event superseded by the next is
    // skipped, every other one is decoded and taken.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i + 1 < events.size() && platform::x11::IsSupersededBy(*events[i], *events[i + 1]))
            continue;
        const bool forged = (events[i]->response_type & 0x80) != 0;
        const Notice notice = platform::x11::DecodeEvent(events[i].get(), display.snapshot());
        if (notice.sequence != events[i]->full_sequence)
            Fail("a notice without its event's sequence number");
        display.take(notice, forged);
    }
    if (!platform::x11::DecodeEvent(nullptr, display.snapshot()).empty())
        Fail("nothing decoded to something");
    return 0;
}
