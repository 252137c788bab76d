// The backend's wait ends at its deadline, never before, and a deadline that
// passed while the process was stopped is due as soon as it runs again.
#include <csignal>
#include <thread>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "x11_backend_fixture.h"

namespace platform::x11::testing {
namespace {

using Clock = std::chrono::steady_clock;

TEST_F(X11BackendTest, AWaitNeverEndsBeforeItsDeadline)
{
    for (const auto wait : {1ms, 10ms, 60ms}) {
        const Instant deadline = backend_->now() + wait;
        // Nothing else may wake it: no surfaces, nothing queued.
        while (backend_->now() < deadline)
            backend_->waitUntil(deadline);
        EXPECT_GE(backend_->now(), deadline);
    }
}

// The wait's flush reads what the server has sent while it writes, into
// XCB's queue, where the socket no longer shows it: the wait must find it
// there rather than sleep on a quiet socket.
TEST_F(X11BackendTest, AnEventReadByTheWaitsFlushEndsTheWait)
{
    const SurfaceId id = showNew(RECT{25, 25, 100, 100});
    settle();
    observer_.sendProtocol(window(id), "WM_DELETE_WINDOW", {XCB_CURRENT_TIME});
    observer_.sync();
    pollfd socket{xcb_get_file_descriptor(backend_->connection()), POLLIN, 0};
    ASSERT_EQ(poll(&socket, 1, 5000), 1) << "the message never reached the backend";
    // A request left for the wait's flush to write, which brings no event.
    xcb_no_operation(backend_->connection());
    // With no deadline, an event missed here would hold the wait for ever,
    // and the watchdog would fail the test.
    backend_->waitUntil(std::nullopt);
    EXPECT_TRUE(waitFor(BackendEvent::Type::CloseRequested));
}

// What a child process measured of its own wait, in the parent's clock
// (the monotonic clock is the same in both).
struct ChildWait {
    Clock::time_point deadline;
    Clock::time_point ended;
};

TEST(X11Deadline, ADeadlinePassedWhileStoppedIsDueWhenTheProcessContinues)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    constexpr auto kWait = 1500ms;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        std::string error;
        std::unique_ptr<X11Backend> backend = X11Backend::Connect(nullptr, error);
        if (!backend)
            _exit(2);
        ChildWait wait{};
        const Instant deadline = backend->now() + kWait;
        wait.deadline = Clock::now() + kWait;
        [[maybe_unused]] ssize_t written = write(report[1], &wait.deadline, sizeof wait.deadline);
        while (backend->now() < deadline)
            backend->waitUntil(deadline);
        wait.ended = Clock::now();
        written = write(report[1], &wait.ended, sizeof wait.ended);
        _exit(0);
    }
    close(report[1]);
    ChildWait wait{};
    ASSERT_EQ(read(report[0], &wait.deadline, sizeof wait.deadline), static_cast<ssize_t>(sizeof wait.deadline));
    // Stopped early in its wait, continued well after its deadline.
    std::this_thread::sleep_for(100ms);
    kill(child, SIGSTOP);
    std::this_thread::sleep_until(wait.deadline + 300ms);
    const Clock::time_point continued = Clock::now();
    kill(child, SIGCONT);
    const ssize_t got = read(report[0], &wait.ended, sizeof wait.ended);
    int status = 0;
    waitpid(child, &status, 0);
    close(report[0]);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof wait.ended)) << "the child could not connect or wait";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A relative wait restarted on SIGCONT would run the ~1.4 s left when it
    // stopped again; an absolute one is over at once.
    const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(wait.ended - continued);
    EXPECT_LT(late, kWait - 400ms) << "the wait ended " << late.count() << " ms after SIGCONT";
    EXPECT_GE(wait.ended, wait.deadline);
}

// Without a timer the backend could only poll: it refuses, saying why.
TEST(X11Deadline, NoTimerIsAClearFailureToConnect)
{
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Room for the display's socket and nothing after it.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != report[1])
                close(fd);
        if (dup2(report[1], 3) != 3)
            _exit(2);
        close(report[1]);
        const rlimit limit{5, 5};
        setrlimit(RLIMIT_NOFILE, &limit);
        std::string error;
        std::unique_ptr<X11Backend> backend = X11Backend::Connect(nullptr, error);
        [[maybe_unused]] ssize_t written = write(3, error.data(), error.size());
        _exit(backend ? 1 : 0);
    }
    close(report[1]);
    std::string error;
    char buffer[512];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        error.append(buffer, static_cast<std::size_t>(got));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "it connected without a timer, or the test could not set up";
    EXPECT_NE(error.find("cannot use display"), std::string::npos) << error;
    EXPECT_NE(error.find("no timer to wait with: Too many open files"), std::string::npos) << error;
}

} // namespace
} // namespace platform::x11::testing
