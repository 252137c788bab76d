// A surface's X window: where it is, what it tells the window manager, and
// what changes when the core retitles, moves or destroys it.
#include <cctype>
#include <unistd.h>

#include <algorithm>
#include <iterator>

#include "platform/backends/x11/x11_surface_properties.h"
#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

bool Contains(const std::vector<std::uint32_t>& values, std::uint32_t wanted)
{
    return std::find(values.begin(), values.end(), wanted) != values.end();
}

std::string HostName()
{
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

using X11SurfaceTest = X11BackendTest;

TEST_F(X11SurfaceTest, ShownWindowCarriesEveryPropertyTheManagerReads)
{
    SurfaceInfo info;
    info.outer = RECT{25, 25, 100, 100};
    info.title = "Kelvaro \xE9t\xE9";
    info.minimumSize = SIZE{70, 31};
    const std::uint32_t icon[] = {2, 1, 0xFF123456, 0x00ABCDEF};
    info.icon = icon;
    const SurfaceId id = backend_->createSurface(info);
    ASSERT_NE(id, kNoSurface);
    syncBackend();
    const xcb_window_t w = window(id);
    // What the manager reads when the window is mapped is there before the
    // map; the icon, which it may read later, follows the map.
    EXPECT_TRUE(observer_.property(w, "WM_PROTOCOLS").exists());
    EXPECT_FALSE(observer_.property(w, "_NET_WM_ICON").exists()) << "the icon waits for the map";
    EXPECT_EQ(observer_.rootGeometry(w), (RECT{25, 25, 100, 100}));
    EXPECT_FALSE(observer_.overrideRedirect(w));
    backend_->setState(id, SurfaceState::Normal, false);
    syncBackend();

    const Property name = observer_.property(w, "WM_NAME");
    EXPECT_EQ(name.type, XCB_ATOM_STRING);
    EXPECT_EQ(name.text(), "Kelvaro \xE9t\xE9");
    const Property netName = observer_.property(w, "_NET_WM_NAME");
    EXPECT_EQ(netName.type, observer_.atom("UTF8_STRING"));
    EXPECT_EQ(netName.text(), "Kelvaro \xC3\xA9t\xC3\xA9");
    EXPECT_EQ(observer_.property(w, "WM_ICON_NAME").text(), "Kelvaro \xE9t\xE9");
    EXPECT_EQ(observer_.property(w, "_NET_WM_ICON_NAME").text(), "Kelvaro \xC3\xA9t\xC3\xA9");

    const std::string expectedClass = InstanceName() + '\0' + ClassName() + '\0';
    EXPECT_EQ(observer_.property(w, "WM_CLASS").text(), expectedClass);
    EXPECT_EQ(observer_.property(w, "WM_CLIENT_MACHINE").text(), HostName());
    EXPECT_EQ(observer_.property(w, "_NET_WM_PID").cardinals(), std::vector<std::uint32_t>{std::uint32_t(getpid())});

    const std::vector<std::uint32_t> iconData = observer_.property(w, "_NET_WM_ICON").cardinals();
    EXPECT_EQ(iconData, std::vector<std::uint32_t>(std::begin(icon), std::end(icon)));

    const Property protocolsProperty = observer_.property(w, "WM_PROTOCOLS");
    EXPECT_EQ(protocolsProperty.type, XCB_ATOM_ATOM);
    const std::vector<std::uint32_t> protocols = protocolsProperty.cardinals();
    EXPECT_TRUE(Contains(protocols, observer_.atom("WM_DELETE_WINDOW")));
    EXPECT_TRUE(Contains(protocols, observer_.atom("_NET_WM_PING")));

    const std::vector<std::uint32_t> motif = observer_.property(w, "_MOTIF_WM_HINTS").cardinals();
    ASSERT_EQ(motif.size(), 5u);
    EXPECT_TRUE(motif[0] & 2) << "the decorations field must be in use";
    EXPECT_EQ(motif[2], 0u) << "no decorations";

    // Managers read both hints through Xlib, which wants their types and at
    // least the ICCCM lengths: 9 words of WM_HINTS, 18 of WM_SIZE_HINTS.
    const Property hintsProperty = observer_.property(w, "WM_HINTS");
    EXPECT_EQ(hintsProperty.type, XCB_ATOM_WM_HINTS);
    const std::vector<std::uint32_t> hints = hintsProperty.cardinals();
    ASSERT_EQ(hints.size(), 9u);
    EXPECT_TRUE(hints[0] & 1) << "InputHint";
    EXPECT_EQ(hints[1], 1u) << "input = True";
    EXPECT_TRUE(hints[0] & 2) << "StateHint";
    EXPECT_EQ(hints[2], 1u) << "NormalState";

    const Property normalProperty = observer_.property(w, "WM_NORMAL_HINTS");
    EXPECT_EQ(normalProperty.type, XCB_ATOM_WM_SIZE_HINTS);
    const std::vector<std::uint32_t> normal = normalProperty.cardinals();
    ASSERT_EQ(normal.size(), 18u);
    const std::uint32_t positionAndSize = 1 | 2 | 4 | 8; // USPosition, USSize, PPosition, PSize
    EXPECT_EQ(normal[0] & positionAndSize, positionAndSize);
    EXPECT_EQ(std::vector<std::uint32_t>(normal.begin() + 1, normal.begin() + 5),
              (std::vector<std::uint32_t>{25, 25, 75, 75}))
        << "x, y, width, height";
    EXPECT_TRUE(normal[0] & 512) << "PWinGravity";
    EXPECT_EQ(normal[17], std::uint32_t{XCB_GRAVITY_STATIC});
    // The minimum size the core asked for reaches the manager.
    EXPECT_TRUE(normal[0] & 16) << "PMinSize";
    EXPECT_EQ(normal[5], 70u);
    EXPECT_EQ(normal[6], 31u);

    EXPECT_EQ(observer_.property(w, "_NET_WM_WINDOW_TYPE").cardinals(),
              std::vector<std::uint32_t>{observer_.atom("_NET_WM_WINDOW_TYPE_NORMAL")});
    EXPECT_FALSE(observer_.property(w, "WM_TRANSIENT_FOR").exists());
}

// The instance follows the program's name (or RESOURCE_NAME); the class is
// the application's, so desktop entries match a renamed binary too.
TEST_F(X11SurfaceTest, ClassIsKelvaroWhateverTheInstance)
{
    for (const char* instance : {"kelvaro", "blinker", "kelvaro-1.0"}) {
        ScopedEnvironment name("RESOURCE_NAME", instance);
        const SurfaceId id = create(RECT{0, 0, 50, 50});
        syncBackend();
        EXPECT_EQ(observer_.property(window(id), "WM_CLASS").text(), std::string(instance) + '\0' + "Kelvaro" + '\0');
        backend_->destroySurface(id);
    }
}

TEST_F(X11SurfaceTest, ShownWindowKeepsItsOuterRect)
{
    // The manager honours the program's position, and frames the window
    // around it rather than moving it.
    const SurfaceId id = showNew(RECT{25, 25, 100, 100});
    drain();
    EXPECT_EQ(observer_.rootGeometry(window(id)), (RECT{25, 25, 100, 100}));
    for (const BackendEvent& configured : received(BackendEvent::Type::Configured))
        EXPECT_EQ(configured.rect, (RECT{25, 25, 100, 100})) << "the window was moved on showing";
}

TEST_F(X11SurfaceTest, DialogIsTransientForItsOwner)
{
    const SurfaceId owner = create(RECT{100, 100, 400, 300});
    SurfaceInfo info;
    info.outer = RECT{150, 150, 300, 250};
    info.title = "Kelvaro";
    info.owner = owner;
    info.dialog = true;
    const SurfaceId dialog = backend_->createSurface(info);
    ASSERT_NE(dialog, kNoSurface);
    syncBackend();

    const Property transientFor = observer_.property(window(dialog), "WM_TRANSIENT_FOR");
    EXPECT_EQ(transientFor.type, XCB_ATOM_WINDOW);
    EXPECT_EQ(transientFor.cardinals(), std::vector<std::uint32_t>{window(owner)});
    EXPECT_EQ(observer_.property(window(dialog), "_NET_WM_WINDOW_TYPE").cardinals(),
              std::vector<std::uint32_t>{observer_.atom("_NET_WM_WINDOW_TYPE_DIALOG")});
    EXPECT_TRUE(observer_.hasNetWmState(window(dialog), "_NET_WM_STATE_MODAL")) << "before it is shown";

    // Shown (and, under a manager, managed), it is still modal.
    backend_->setState(owner, SurfaceState::Normal, false);
    backend_->setState(dialog, SurfaceState::Normal, true);
    EXPECT_TRUE(pumpUntil([&] { return observer_.viewable(window(dialog)); }));
    EXPECT_TRUE(observer_.hasNetWmState(window(dialog), "_NET_WM_STATE_MODAL")) << "once shown";
    EXPECT_FALSE(observer_.hasNetWmState(window(owner), "_NET_WM_STATE_MODAL"));
}

TEST_F(X11SurfaceTest, RetitlingRewritesEveryName)
{
    const SurfaceId id = create(RECT{0, 0, 75, 75}, "Old");
    backend_->setTitle(id, "Neu \xFC");
    syncBackend();
    const xcb_window_t w = window(id);
    EXPECT_EQ(observer_.property(w, "WM_NAME").text(), "Neu \xFC");
    EXPECT_EQ(observer_.property(w, "WM_ICON_NAME").text(), "Neu \xFC");
    EXPECT_EQ(observer_.property(w, "_NET_WM_NAME").text(), "Neu \xC3\xBC");
    EXPECT_EQ(observer_.property(w, "_NET_WM_ICON_NAME").text(), "Neu \xC3\xBC");
}

TEST_F(X11SurfaceTest, SetGeometryMovesAndSizesWithoutEcho)
{
    const SurfaceId id = showNew(RECT{25, 25, 100, 100});
    drain();
    const std::size_t before = events_.size();

    const RECT target{200, 150, 360, 270};
    backend_->setGeometry(id, target);
    EXPECT_TRUE(pumpUntil([&] { return observer_.rootGeometry(window(id)) == target; }));
    drain();
    EXPECT_TRUE(received(BackendEvent::Type::Configured, before).empty())
        << "the core was told of the rectangle it set itself";
}

TEST_F(X11SurfaceTest, OutOfRangeRectanglesAreClampedNotRefused)
{
    // X windows are at least 1 x 1; an empty rectangle still gets a window.
    const SurfaceId id = create(RECT{10, 10, 10, 10});
    ASSERT_NE(id, kNoSurface);
    syncBackend();
    EXPECT_EQ(observer_.rootGeometry(window(id)), (RECT{10, 10, 11, 11}));
    // A manager redirects the request and configures the window itself, later.
    backend_->setGeometry(id, RECT{5, 6, 5, 2});
    EXPECT_TRUE(pumpUntil([&] { return observer_.rootGeometry(window(id)) == RECT{5, 6, 6, 7}; }))
        << "the window is not at (5, 6) and 1 x 1";
}

TEST_F(X11SurfaceTest, ScreenAndWorkArea)
{
    EXPECT_EQ(backend_->screenRect(), observer_.screenRect());
    const RECT area = backend_->workArea();
    if (!windowManagerRunning()) {
        EXPECT_EQ(area, observer_.screenRect());
        return;
    }
    const std::vector<std::uint32_t> desktop = observer_.property(observer_.root(), "_NET_CURRENT_DESKTOP").cardinals();
    const std::vector<std::uint32_t> areas = observer_.property(observer_.root(), "_NET_WORKAREA").cardinals();
    const std::size_t index = 4 * (desktop.empty() ? 0 : desktop[0]);
    ASSERT_GE(areas.size(), index + 4);
    const auto x = static_cast<LONG>(areas[index]);
    const auto y = static_cast<LONG>(areas[index + 1]);
    EXPECT_EQ(area, (RECT{x, y, x + static_cast<LONG>(areas[index + 2]), y + static_cast<LONG>(areas[index + 3])}));
}

TEST_F(X11SurfaceTest, DestroyedSurfaceLeavesNothingBehind)
{
    const SurfaceId id = showNew(RECT{25, 25, 100, 100});
    const xcb_window_t w = window(id);
    backend_->destroySurface(id);
    syncBackend();
    EXPECT_FALSE(observer_.exists(w));
    EXPECT_EQ(window(id), XCB_WINDOW_NONE);

    // A stale id is refused quietly by every call.
    const Bitmap pixels(75, 75, 0xFF0000);
    backend_->setTitle(id, "gone");
    backend_->setGeometry(id, RECT{0, 0, 10, 10});
    backend_->setState(id, SurfaceState::Normal, true);
    backend_->present(id, pixels, pixels.bounds());
    EXPECT_FALSE(backend_->startMoveResize(id, MoveSizeEdge::Move, POINT{}, PointerButton::Left));
    backend_->destroySurface(id);
    drain();
    for (const BackendEvent& event : events_)
        EXPECT_NE(event.type, BackendEvent::Type::DisplayLost);
}

} // namespace
} // namespace platform::x11::testing

namespace platform::x11::testing {
namespace {

// A menu's surface: placed as asked with no manager in between, and holding
// the pointer and keyboard while it is shown, so a click elsewhere reaches it.
TEST_F(X11SurfaceTest, APopupIsOverrideRedirectAndGrabsInputWhileShown)
{
    SurfaceInfo info;
    info.outer = RECT{40, 50, 140, 150};
    info.popup = true;
    const SurfaceId id = backend_->createSurface(info);
    ASSERT_NE(id, kNoSurface);
    backend_->setState(id, SurfaceState::Normal, true);
    syncBackend();
    const xcb_window_t w = window(id);
    EXPECT_TRUE(observer_.overrideRedirect(w));
    EXPECT_TRUE(observer_.viewable(w));
    EXPECT_EQ(observer_.rootGeometry(w), info.outer);

    auto grabStatus = [&] {
        xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
            observer_.connection(),
            xcb_grab_pointer(observer_.connection(), 0, observer_.root(), 0, XCB_GRAB_MODE_ASYNC,
                             XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
            nullptr);
        const int status = reply ? reply->status : -1;
        std::free(reply);
        xcb_ungrab_pointer(observer_.connection(), XCB_CURRENT_TIME);
        observer_.sync();
        return status;
    };
    EXPECT_EQ(grabStatus(), XCB_GRAB_STATUS_ALREADY_GRABBED);

    backend_->setState(id, SurfaceState::Hidden, false);
    syncBackend();
    EXPECT_FALSE(observer_.viewable(w));
    EXPECT_EQ(grabStatus(), XCB_GRAB_STATUS_SUCCESS);
    backend_->destroySurface(id);
}

} // namespace
} // namespace platform::x11::testing
