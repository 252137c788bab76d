#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kelvaro::xtest {

namespace {

std::vector<std::string> BuildEnvironment(const EnvironmentChanges& changes)
{
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string text = *entry;
        const std::size_t equals = text.find('=');
        if (equals != std::string::npos)
            variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value)
            variables[name] = *value;
        else
            variables.erase(name);
    }
    std::vector<std::string> result;
    for (const auto& [name, value] : variables)
        result.push_back(name + "=" + value);
    return result;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Only async-signal-safe calls from here on: the test process may have threads.
[[noreturn]] void RunChild(const ChildProcess::Options& options, char* const* argv, char* const* envp,
                           int stderrWrite, int reportWrite, pid_t parent)
{
    // Die with the test process, even when it is killed outright.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent)
        _exit(127);
    signal(SIGPIPE, SIG_DFL);

    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (!options.inheritStdin)
        dup2(null, STDIN_FILENO);
    if (!options.logPath.empty()) {
        const int log = open(options.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (log < 0) {
            const int error = errno;
            [[maybe_unused]] ssize_t written = write(reportWrite, &error, sizeof error);
            _exit(127);
        }
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    } else {
        if (options.discardStdout)
            dup2(null, STDOUT_FILENO);
        if (options.stderrMode == ChildProcess::Stderr::Capture)
            dup2(stderrWrite, STDERR_FILENO);
        else if (options.stderrMode == ChildProcess::Stderr::Discard)
            dup2(null, STDERR_FILENO);
        else if (options.stderrMode == ChildProcess::Stderr::Closed)
            close(STDERR_FILENO);
    }
    if (options.passAsFd3 >= 0) {
        // Keep the exec report clear of descriptor 3 before it is replaced.
        if (reportWrite == 3)
            reportWrite = fcntl(reportWrite, F_DUPFD_CLOEXEC, 10);
        if (options.passAsFd3 == 3)
            fcntl(3, F_SETFD, 0);
        else
            dup2(options.passAsFd3, 3);
    }
    // Nothing of the test's (its X connections above all) leaks into the child.
    const int keepBelow = options.passAsFd3 >= 0 ? 4 : 3;
    for (int fd = keepBelow; fd < 1024; ++fd)
        if (fd != reportWrite)
            close(fd);

    execve(argv[0], argv, envp);
    const int error = errno;
    [[maybe_unused]] ssize_t written = write(reportWrite, &error, sizeof error);
    _exit(127);
}

} // namespace

std::string ExitStatus::describe() const
{
    if (exited)
        return "exited with status " + std::to_string(code);
    return "killed by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
}

std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    const char* path = std::getenv("PATH");
    std::string directories = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= directories.size()) {
        std::size_t end = directories.find(':', start);
        if (end == std::string::npos)
            end = directories.size();
        const std::string candidate = directories.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return {};
}

std::optional<ChildProcess> ChildProcess::Spawn(const Options& options, std::string& error)
{
    if (options.argv.empty()) {
        error = "no program to start";
        return std::nullopt;
    }
    std::vector<std::string> argvStrings = options.argv;
    std::vector<std::string> envStrings = BuildEnvironment(options.environment);
    std::vector<char*> argv = PointersTo(argvStrings);
    std::vector<char*> envp = PointersTo(envStrings);

    int stderrPipe[2] = {-1, -1};
    if (options.stderrMode == Stderr::Capture && options.logPath.empty() && pipe2(stderrPipe, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    // exec failures come back through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return std::nullopt;
    }

    const pid_t parent = getpid();
    const Clock::time_point started = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("fork: ") + std::strerror(errno);
        return std::nullopt;
    }
    if (pid == 0)
        RunChild(options, argv.data(), envp.data(), stderrPipe[1], report[1], parent);

    close(report[1]);
    if (stderrPipe[1] >= 0)
        close(stderrPipe[1]);
    int childError = 0;
    ssize_t got;
    do {
        got = read(report[0], &childError, sizeof childError);
    } while (got < 0 && errno == EINTR);
    close(report[0]);

    ChildProcess child;
    child.pid_ = pid;
    child.pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    child.started_ = started;
    child.stderrFd_ = stderrPipe[0];
    if (child.stderrFd_ >= 0)
        fcntl(child.stderrFd_, F_SETFL, O_NONBLOCK);
    if (got == static_cast<ssize_t>(sizeof childError)) {
        child.waitForExit(Deadline(kPatience));
        error = "cannot run " + options.argv[0] + ": " + std::strerror(childError);
        return std::nullopt;
    }
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        std::swap(pid_, other.pid_);
        std::swap(pidFd_, other.pidFd_);
        std::swap(stderrFd_, other.stderrFd_);
        std::swap(stderr_, other.stderr_);
        std::swap(started_, other.started_);
        std::swap(status_, other.status_);
        std::swap(ended_, other.ended_);
    }
    return *this;
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (stderrFd_ >= 0)
        close(stderrFd_);
    if (pidFd_ >= 0)
        close(pidFd_);
}

std::optional<ExitStatus> ChildProcess::exitStatus()
{
    if (status_ || pid_ <= 0)
        return status_;
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done != pid_)
        return std::nullopt;
    ended_ = Clock::now();
    ExitStatus result;
    if (WIFEXITED(status)) {
        result.exited = true;
        result.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    status_ = result;
    drainStderr();
    return status_;
}

std::optional<ExitStatus> ChildProcess::waitForExit(const Deadline& deadline)
{
    if (pidFd_ < 0) {
        WaitUntil(deadline, [&] { return exitStatus().has_value(); }, milliseconds{2});
        return status_;
    }
    // The pidfd wakes the wait the moment the child ends.
    while (!exitStatus()) {
        if (deadline.passed())
            return std::nullopt;
        pollfd end{pidFd_, POLLIN, 0};
        poll(&end, 1, static_cast<int>(deadline.left().count()) + 1);
    }
    return status_;
}

void ChildProcess::sendSignal(int signal)
{
    if (pid_ > 0 && !exitStatus())
        kill(pid_, signal);
}

void ChildProcess::drainStderr()
{
    if (stderrFd_ < 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(stderrFd_, buffer, sizeof buffer);
        if (got > 0) {
            stderr_.append(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        break;  // EOF, or nothing more for now
    }
}

const std::string& ChildProcess::stderrText()
{
    drainStderr();
    return stderr_;
}

std::vector<std::string> ChildProcess::stderrLines()
{
    std::vector<std::string> lines;
    const std::string& text = stderrText();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace kelvaro::xtest
