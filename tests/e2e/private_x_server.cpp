#include "private_x_server.h"

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "x_observer.h"

namespace kelvaro::e2e {

namespace {

// :69 is left free on purpose: the tests use it as a display nobody serves.
constexpr int kFirstDisplay = 61;
constexpr int kLastDisplay = 68;

// A display is taken while a live process holds its lock file. A server
// killed outright leaves its lock or socket behind, and the next server on
// that display clears them.
bool DisplayLooksTaken(int number)
{
    const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
    std::FILE* file = std::fopen(lock.c_str(), "r");
    if (!file)
        return false;
    long pid = 0;
    const bool read = std::fscanf(file, "%ld", &pid) == 1;
    std::fclose(file);
    return !read || pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Xvfb writes its display number to the -displayfd descriptor once it takes
// connections. EOF first means it gave up, usually because another server
// won the display.
bool WaitForReady(int fd, ChildProcess& server, const Deadline& deadline)
{
    std::string written;
    while (!deadline.passed()) {
        pollfd ready{fd, POLLIN, 0};
        const int result = poll(&ready, 1, static_cast<int>(std::min<long long>(deadline.left().count(), 100)));
        if (result < 0 && errno != EINTR)
            return false;
        if (result > 0) {
            char buffer[32];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return false;
            written.append(buffer, static_cast<std::size_t>(got));
            if (written.find('\n') != std::string::npos)
                return true;
        }
        if (server.exitStatus())
            return false;
    }
    return false;
}

} // namespace

const char* NameOf(WindowManager manager) { return manager == WindowManager::Openbox ? "openbox" : "bare"; }

std::unique_ptr<PrivateXServer> PrivateXServer::Start(WindowManager manager, std::string& error)
{
    std::unique_ptr<PrivateXServer> server(new PrivateXServer);
    server->manager_ = manager;
    if (!server->startServer(error))
        return nullptr;
    if (manager == WindowManager::Openbox && !server->startOpenbox(error))
        return nullptr;
    return server;
}

PrivateXServer::~PrivateXServer()
{
    if (openbox_) {
        openbox_->sendSignal(SIGTERM);
        openbox_->waitForExit(Deadline(kPatience));
    }
    openbox_.reset();
    if (server_) {
        server_->sendSignal(SIGTERM);
        server_->waitForExit(Deadline(kPatience));
    }
    server_.reset();
}

bool PrivateXServer::startServer(std::string& error)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        error = "Xvfb is not installed";
        return false;
    }
    // Parallel test runs race for displays: a lost race is another try.
    const Deadline deadline(std::chrono::seconds(30));
    while (!deadline.passed()) {
        for (int number = kFirstDisplay; number <= kLastDisplay; ++number) {
            if (DisplayLooksTaken(number))
                continue;
            int ready[2];
            if (pipe2(ready, O_CLOEXEC) != 0) {
                error = "pipe failed";
                return false;
            }
            const std::string display = ":" + std::to_string(number);
            ChildProcess::Options options;
            options.argv = {xvfb,     display,  "-screen", "0",
                            std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                            "-nolisten", "tcp", "-noreset", "-displayfd", "3"};
            options.stderrMode = ChildProcess::Stderr::Discard;
            options.discardStdout = true;
            options.passAsFd3 = ready[1];
            std::optional<ChildProcess> child = ChildProcess::Spawn(options, error);
            close(ready[1]);
            if (!child) {
                close(ready[0]);
                return false;
            }
            const bool up = WaitForReady(ready[0], *child, Deadline(std::chrono::seconds(10)));
            close(ready[0]);
            if (up) {
                display_ = display;
                server_ = std::move(child);
                return true;
            }
        }
        std::this_thread::sleep_for(milliseconds(200));
    }
    error = "no free display among :" + std::to_string(kFirstDisplay) + "-:" + std::to_string(kLastDisplay);
    return false;
}

bool PrivateXServer::startOpenbox(std::string& error)
{
    const std::string openbox = FindProgram("openbox");
    if (openbox.empty()) {
        error = "openbox is not installed";
        return false;
    }
    ChildProcess::Options options;
    options.argv = {openbox, "--sm-disable"};
    options.environment = {{"DISPLAY", display_}};
    options.stderrMode = ChildProcess::Stderr::Discard;
    options.discardStdout = true;
    openbox_ = ChildProcess::Spawn(options, error);
    if (!openbox_)
        return false;

    std::unique_ptr<XObserver> observer = XObserver::Connect(display_, error);
    if (!observer)
        return false;
    // The manager announces itself with its check window early in its start;
    // it is ready once it manages a new window (and gives it a WM_STATE).
    const Deadline deadline(std::chrono::seconds(10));
    const auto gone = [&] { return openbox_->exitStatus().has_value(); };
    if (!WaitUntil(deadline, [&] { return observer->windowManager().has_value() || gone(); }, milliseconds{20}) ||
        gone()) {
        error = "openbox did not start on " + display_;
        return false;
    }
    // Windows mapped while openbox is still starting are never managed: it
    // sets the check window before it takes map requests. So a probe window
    // is mapped, and mapped afresh, until one is managed.
    bool managing = false;
    while (!managing && !deadline.passed() && !gone()) {
        const xcb_window_t probe = observer->createProbeWindow();
        managing = WaitUntil(Deadline(milliseconds(300)), [&] { return observer->wmState(probe) == 1; },
                             milliseconds{10});
        observer->destroyWindow(probe);
    }
    if (!managing) {
        error = "openbox on " + display_ + " does not manage windows";
        return false;
    }
    return true;
}

void PrivateXServer::kill()
{
    if (!server_)
        return;
    server_->sendSignal(SIGKILL);
    server_->waitForExit(Deadline(kPatience));
    // What the server would have removed on a clean exit.
    const std::string number = display_.substr(1);
    unlink(("/tmp/.X" + number + "-lock").c_str());
    unlink(("/tmp/.X11-unix/X" + number).c_str());
}

} // namespace kelvaro::e2e
