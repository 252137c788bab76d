#include "x11_backend_fixture.h"

#include <cstdlib>

namespace platform::x11::testing {

Bitmap Pattern(int width, int height, unsigned seed)
{
    Bitmap bitmap(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned r = (static_cast<unsigned>(x) * 7 + seed) & 0xFF;
            const unsigned g = (static_cast<unsigned>(y) * 13 + seed * 3) & 0xFF;
            const unsigned b = (static_cast<unsigned>(x + y) * 5 + (x >> 8) * 31 + (y >> 8) * 17 + seed) & 0xFF;
            bitmap.at(x, y) = (r << 16) | (g << 8) | b;
        }
    return bitmap;
}

xcb_configure_notify_event_t ConfigureNotice(xcb_window_t window, int x, int y, int width, int height)
{
    xcb_configure_notify_event_t notice{};
    notice.response_type = XCB_CONFIGURE_NOTIFY;
    notice.event = window;
    notice.window = window;
    notice.x = static_cast<std::int16_t>(x);
    notice.y = static_cast<std::int16_t>(y);
    notice.width = static_cast<std::uint16_t>(width);
    notice.height = static_cast<std::uint16_t>(height);
    return notice;
}

std::string Describe(const std::vector<BackendEvent>& events)
{
    static const char* const kTypes[] = {"CloseRequested", "Configured",     "StateChanged",  "Exposed",
                                         "FocusChanged",   "PointerMoved",   "ButtonPressed", "ButtonReleased",
                                         "KeyPressed",     "KeyReleased",    "DisplayLost",
                                         "SurfaceLost",    "ColorSchemeChanged", "AccessibilityBusChanged",
                                         "KeyboardTaken",  "DisplayChanged", "StateUnanswered"};
    static const char* const kStates[] = {"Hidden", "Normal", "Minimized", "Maximized"};
    std::string text;
    for (const BackendEvent& event : events) {
        text += kTypes[static_cast<int>(event.type)];
        if (event.type == BackendEvent::Type::StateChanged || event.type == BackendEvent::Type::StateUnanswered)
            text += std::string("(") + kStates[static_cast<int>(event.state)] + ")";
        if (event.type == BackendEvent::Type::Configured || event.type == BackendEvent::Type::Exposed)
            text += "(" + std::to_string(event.rect.left) + "," + std::to_string(event.rect.top) + "-" +
                    std::to_string(event.rect.right) + "," + std::to_string(event.rect.bottom) + ")";
        text += ' ';
    }
    return text;
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value)
    : name_(name)
{
    if (const char* old = std::getenv(name))
        saved_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (saved_)
        setenv(name_.c_str(), saved_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

void X11BackendTest::SetUp()
{
    ASSERT_TRUE(observer_.connected()) << "these tests need an X server in $DISPLAY (run them under Xvfb)";
    std::string error;
    backend_ = X11Backend::Connect(nullptr, error);
    ASSERT_TRUE(backend_) << error;
}

void X11BackendTest::TearDown()
{
    backend_.reset();
    // The server hands the next test's connection the same window ids;
    // until the manager has let go of this test's windows it would treat
    // the next test's as those.
    if (observer_.connected() && windowManagerRunning()) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!observer_.property(observer_.root(), "_NET_CLIENT_LIST").cardinals().empty() &&
               std::chrono::steady_clock::now() < end)
            observer_.waitForEvent([](const xcb_generic_event_t&) { return false; }, 10ms);
    }
}

SurfaceId X11BackendTest::create(const RECT& outer, const std::string& title)
{
    SurfaceInfo info;
    info.outer = outer;
    info.title = title;
    const SurfaceId id = backend_->createSurface(info);
    EXPECT_NE(id, kNoSurface);
    return id;
}

SurfaceId X11BackendTest::showNew(const RECT& outer, SurfaceState state)
{
    const SurfaceId id = create(outer);
    backend_->setState(id, state, true);
    const xcb_window_t w = window(id);
    const bool managed = windowManagerRunning();
    bool done = false;
    if (state == SurfaceState::Minimized)
        done = managed ? pumpUntil([&] { return observer_.wmState(w) == 3; }) : (syncBackend(), true);
    else
        done = pumpUntil([&] { return observer_.viewable(w) && (!managed || observer_.wmState(w) == 1); });
    EXPECT_TRUE(done) << "the surface never reached its show state";
    return id;
}

void X11BackendTest::syncBackend()
{
    xcb_connection_t* connection = backend_->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

std::uint32_t X11BackendTest::requestMark() { return xcb_no_operation(backend_->connection()).sequence; }

void X11BackendTest::pumpOnce(std::chrono::milliseconds slice)
{
    backend_->waitUntil(backend_->now() + slice);
    BackendEvent event;
    while (backend_->pollEvent(event))
        events_.push_back(event);
}

std::optional<BackendEvent> X11BackendTest::waitFor(const std::function<bool(const BackendEvent&)>& match,
                                                    std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        for (; cursor_ < events_.size(); ++cursor_) {
            if (match(events_[cursor_]))
                return events_[cursor_++];
        }
        if (std::chrono::steady_clock::now() >= end ||
            (!events_.empty() && events_.back().type == BackendEvent::Type::DisplayLost))
            return std::nullopt;
        pumpOnce(50ms);
    }
}

std::optional<BackendEvent> X11BackendTest::waitFor(BackendEvent::Type type, std::chrono::milliseconds limit)
{
    return waitFor([type](const BackendEvent& event) { return event.type == type; }, limit);
}

bool X11BackendTest::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        pumpOnce(20ms);
    }
    return true;
}

void X11BackendTest::drain()
{
    syncBackend();
    BackendEvent event;
    while (backend_->pollEvent(event))
        events_.push_back(event);
}

std::size_t X11BackendTest::settle()
{
    drain();
    cursor_ = events_.size();
    return cursor_;
}

std::vector<BackendEvent> X11BackendTest::received(BackendEvent::Type type, std::size_t from) const
{
    std::vector<BackendEvent> matching;
    for (std::size_t i = from; i < events_.size(); ++i)
        if (events_[i].type == type)
            matching.push_back(events_[i]);
    return matching;
}

} // namespace platform::x11::testing
