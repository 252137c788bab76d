#include "xvfb_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

#include "monotonic_clock.h"

extern char** environ;

namespace bench {

namespace {

constexpr Nanoseconds kStartTimeout = 10 * kSecond;

// Reads what Xvfb writes to the -displayfd pipe once it accepts clients;
// empty if it ended or took too long.
std::string ReadReadyLine(int fd)
{
    std::string line;
    const Nanoseconds deadline = MonotonicNs() + kStartTimeout;
    while (line.find('\n') == std::string::npos) {
        const Nanoseconds left = deadline - MonotonicNs();
        if (left <= 0)
            return {};
        pollfd ready{fd, POLLIN, 0};
        const int n = poll(&ready, 1, static_cast<int>(left / kMillisecond) + 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        char buffer[32];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return {};
        line.append(buffer, static_cast<std::size_t>(got));
    }
    return line;
}

} // namespace

XvfbServer::XvfbServer(int first, int last)
{
    for (int number = first; number <= last; ++number) {
        if (tryStart(number))
            return;
    }
    throw std::runtime_error("Xvfb could not start on any display :" + std::to_string(first) + " to :" +
                             std::to_string(last));
}

bool XvfbServer::tryStart(int number)
{
    // GCC 12 warns falsely about ":" + std::to_string(); appending avoids it.
    std::string display = ":";
    display += std::to_string(number);
    // A lock file means the display belongs to a server already.
    std::string lockPath = "/tmp/.X";
    lockPath += std::to_string(number);
    lockPath += "-lock";
    struct stat lock;
    if (stat(lockPath.c_str(), &lock) == 0)
        return false;

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The write end goes to the server without close-on-exec, as fd 3.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<std::string> args{"Xvfb", display, "-displayfd", "3", "-screen", "0",
                                  "640x480x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (error != 0) {
        close(pipeFds[0]);
        throw std::runtime_error("cannot run Xvfb (is the xvfb package installed?)");
    }

    const std::string line = ReadReadyLine(pipeFds[0]);
    close(pipeFds[0]);
    if (line.empty()) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return false;
    }
    display_ = display;
    return true;
}

XvfbServer::~XvfbServer()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

} // namespace bench
