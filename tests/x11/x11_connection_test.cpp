// Failing to connect says why, and losing the display while running is one
// DisplayLost event: never a hang, never a crash.
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

// A display number no server answers on, from :99 up.
std::string UnusedDisplay()
{
    for (int n = 99;; ++n) {
        const std::string number = std::to_string(n);
        if (!std::filesystem::exists("/tmp/.X11-unix/X" + number) && !std::filesystem::exists("/tmp/.X" + number + "-lock"))
            return ":" + number;
    }
}

TEST(X11Connect, WithoutADisplayTheFactorySaysWhy)
{
    const std::string unused = UnusedDisplay();
    struct Case {
        const char* name;
        std::optional<std::string> display;
        std::string error;
    };
    const Case cases[] = {
        {"DISPLAY unset", std::nullopt, "no display: DISPLAY is not set"},
        {"DISPLAY empty", std::string(), "no display: DISPLAY is not set"},
        {"nobody on the display", unused, "cannot open display \"" + unused + "\""},
        {"a malformed name", std::string("not a display"), "cannot open display \"not a display\""},
    };
    for (const Case& c : cases) {
        ScopedEnvironment display("DISPLAY", c.display ? c.display->c_str() : nullptr);
        std::string error;
        const std::unique_ptr<Backend> backend = CreateDefaultBackend(error);
        EXPECT_FALSE(backend) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

class X11ConnectionLossTest : public X11BackendTest {
protected:
    // After the loss: one DisplayLost, then silence, and every call returns.
    void expectLostForGood()
    {
        const std::optional<BackendEvent> lost = waitFor(BackendEvent::Type::DisplayLost);
        ASSERT_TRUE(lost) << "the loss was never reported";
        BackendEvent event;
        EXPECT_FALSE(backend_->pollEvent(event)) << "nothing comes after DisplayLost";
        backend_->waitUntil(std::nullopt); // must not block
        backend_->waitUntil(std::nullopt);
        EXPECT_FALSE(backend_->pollEvent(event));
        EXPECT_EQ(received(BackendEvent::Type::DisplayLost).size(), 1u);

        SurfaceInfo info;
        info.outer = RECT{0, 0, 50, 50};
        EXPECT_EQ(backend_->createSurface(info), kNoSurface);
        const Bitmap pixels(200, 200, 0x808080);
        for (const SurfaceId id : surfaces_) {
            backend_->present(id, pixels, pixels.bounds());
            backend_->setState(id, SurfaceState::Maximized, true);
            backend_->setGeometry(id, RECT{1, 2, 3, 4});
            backend_->setTitle(id, "after");
            EXPECT_FALSE(backend_->startMoveResize(id, MoveSizeEdge::Move, POINT{}, PointerButton::Left));
            backend_->destroySurface(id);
        }
        backend_->waitUntil(backend_->now() + std::chrono::hours(1));
    }

    std::vector<SurfaceId> surfaces_;
};

TEST_F(X11ConnectionLossTest, KilledClientGetsOneDisplayLost)
{
    surfaces_.push_back(showNew(RECT{25, 25, 100, 100}));
    observer_.killClientOf(window(surfaces_[0]));
    backend_->waitUntil(std::nullopt); // the closed socket wakes it
    expectLostForGood();
}

TEST_F(X11ConnectionLossTest, LossWhileAsleepWakesTheWait)
{
    surfaces_.push_back(showNew(RECT{25, 25, 100, 100}));
    const xcb_window_t w = window(surfaces_[0]);
    std::thread killer([w] {
        std::this_thread::sleep_for(100ms);
        XObserver other;
        other.killClientOf(w);
    });
    backend_->waitUntil(std::nullopt);
    killer.join();
    expectLostForGood();
}

TEST_F(X11ConnectionLossTest, EventsSentBeforeTheLossStillArrive)
{
    surfaces_.push_back(showNew(RECT{25, 25, 100, 100}));
    settle();
    observer_.sendProtocol(window(surfaces_[0]), "WM_DELETE_WINDOW", {XCB_CURRENT_TIME});
    observer_.killClientOf(window(surfaces_[0]));
    const std::optional<BackendEvent> first =
        waitFor([](const BackendEvent& e) { return e.type != BackendEvent::Type::FocusChanged; });
    ASSERT_TRUE(first);
    EXPECT_EQ(first->type, BackendEvent::Type::CloseRequested);
    expectLostForGood();
}

TEST_F(X11ConnectionLossTest, BrokenSocketUnderABigPresentIsReportedNotFatal)
{
    // The socket dies under a present too big to go out in one write: the
    // backend must neither block on it nor end the process (SIGPIPE).
    surfaces_.push_back(showNew(RECT{0, 0, 800, 600}));
    shutdown(xcb_get_file_descriptor(backend_->connection()), SHUT_RDWR);
    const Bitmap pixels = Pattern(800, 600, 4);
    backend_->present(surfaces_[0], pixels, pixels.bounds());
    backend_->waitUntil(std::nullopt);
    expectLostForGood();
}

} // namespace
} // namespace platform::x11::testing
