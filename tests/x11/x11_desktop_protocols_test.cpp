// The desktop protocols a window takes part in beyond ICCCM's basics:
// startup notification, which ends a launcher's busy wait, and
// _NET_WM_SYNC_REQUEST, with which a manager resizes in step with our
// painting.
#include <cstdlib>
#include <cstring>

#include "platform/api/rect.h"
#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

constexpr RECT kRect{120, 90, 320, 240};

using X11DesktopProtocolsTest = X11BackendTest;

// The _NET_STARTUP_INFO pieces of one message to the root, joined, up to
// the NUL that ends it; empty if none came.
std::string ReadStartupMessage(XObserver& observer, std::chrono::milliseconds limit)
{
    const xcb_atom_t begin = observer.atom("_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = observer.atom("_NET_STARTUP_INFO");
    std::string text;
    bool ended = false;
    observer.waitForEvent(
        [&](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7F) != XCB_CLIENT_MESSAGE)
                return false;
            xcb_client_message_event_t message;
            std::memcpy(&message, &event, sizeof message);
            if (message.format != 8 || (message.type != begin && message.type != more) ||
                (message.type == begin) != text.empty())
                return false;
            for (const std::uint8_t byte : message.data.data8) {
                if (byte == 0) {
                    ended = true;
                    break;
                }
                text += static_cast<char>(byte);
            }
            return ended;
        },
        limit);
    return ended ? text : std::string();
}

TEST_F(X11DesktopProtocolsTest, StartupNotificationEndsWhenTheFirstWindowIsShown)
{
    // Quotes and backslashes are escaped in the message; the ID is long
    // enough to take several pieces.
    const std::string id = "launcher/kelvaro-4242-host \"quoted\" back\\slash_TIME123456";
    ScopedEnvironment launch("DESKTOP_STARTUP_ID", id.c_str());
    std::string error;
    std::unique_ptr<X11Backend> launched = X11Backend::Connect(nullptr, error);
    ASSERT_TRUE(launched) << error;
    EXPECT_EQ(std::getenv("DESKTOP_STARTUP_ID"), nullptr) << "programs started from this one would claim the launch";

    observer_.listen(observer_.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    SurfaceInfo info;
    info.outer = kRect;
    info.title = "Kelvaro";
    const SurfaceId first = launched->createSurface(info);
    ASSERT_NE(first, kNoSurface);
    xcb_flush(launched->connection());
    EXPECT_EQ(ReadStartupMessage(observer_, 200ms), "") << "the launch ended before any window was shown";

    launched->setState(first, SurfaceState::Normal, true);
    xcb_flush(launched->connection());
    EXPECT_EQ(ReadStartupMessage(observer_, 5s),
              "remove: ID=\"launcher/kelvaro-4242-host \\\"quoted\\\" back\\\\slash_TIME123456\"");
    EXPECT_EQ(observer_.property(launched->windowOf(first), "_NET_STARTUP_ID").text(), id);

    // Later windows belong to no launch.
    const SurfaceId second = launched->createSurface(info);
    launched->setState(second, SurfaceState::Normal, true);
    xcb_flush(launched->connection());
    EXPECT_EQ(ReadStartupMessage(observer_, 300ms), "");
    EXPECT_FALSE(observer_.property(launched->windowOf(second), "_NET_STARTUP_ID").exists());
}

TEST_F(X11DesktopProtocolsTest, WithoutALaunchNothingIsSent)
{
    observer_.listen(observer_.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    const SurfaceId id = showNew(kRect);
    EXPECT_EQ(ReadStartupMessage(observer_, 300ms), "");
    EXPECT_FALSE(observer_.property(window(id), "_NET_STARTUP_ID").exists());
}

using X11SyncRequestTest = X11BackendTest;

// The manager asks for a value, resizes the window, and waits for the
// counter to reach the value: that must happen only once the resize came
// and the loop has painted it and gone idle.
TEST_F(X11SyncRequestTest, TheCounterTakesTheValueOnceTheResizeIsPainted)
{
    if (windowManagerRunning())
        GTEST_SKIP() << "the test plays the manager itself";
    const SurfaceId id = showNew(kRect);
    const xcb_window_t w = window(id);
    const std::vector<std::uint32_t> protocols = observer_.property(w, "WM_PROTOCOLS").cardinals();
    ASSERT_NE(std::find(protocols.begin(), protocols.end(), observer_.atom("_NET_WM_SYNC_REQUEST")), protocols.end())
        << "the window does not take part";
    ASSERT_EQ(observer_.syncCounterValue(w), 0);

    // A value above 32 bits, as a long session reaches.
    const std::uint64_t wanted = (std::uint64_t{3} << 32) | 7;
    observer_.sendProtocol(w, "_NET_WM_SYNC_REQUEST",
                           {XCB_CURRENT_TIME, static_cast<std::uint32_t>(wanted), static_cast<std::uint32_t>(wanted >> 32)});
    drain();
    backend_->waitUntil(backend_->now());
    EXPECT_EQ(observer_.syncCounterValue(w), 0) << "set before the resize came";

    const std::uint32_t size[] = {260, 180};
    xcb_configure_window(observer_.connection(), w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    observer_.sync();
    ASSERT_TRUE(waitFor(BackendEvent::Type::Configured));
    backend_->present(id, Pattern(260, 180, 1), RECT{0, 0, 260, 180});
    backend_->waitUntil(backend_->now());
    EXPECT_EQ(observer_.syncCounterValue(w), static_cast<std::int64_t>(wanted));
}

} // namespace
} // namespace platform::x11::testing
