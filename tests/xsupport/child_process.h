// A program the tests, the benchmarks and the scripts start and watch: the
// program under test, the X server, the window manager and its bus.
// Children are started with fork and exec, die with the process that started
// them (so a crashed or aborted test leaves nothing behind), and can have
// their standard error captured or their output kept in a log file.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "deadline.h"

namespace kelvaro::xtest {

// Changes to the inherited environment: a value sets the variable, nullopt
// removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct ExitStatus {
    bool exited = false;  // ended by exit(), with `code`
    int code = 0;
    int signal = 0;       // or killed by this signal
    std::string describe() const;
    // As a shell reports it: the exit code, or 128 + the signal.
    int shellStatus() const { return exited ? code : 128 + signal; }
};

// The full path of program `name` found on $PATH; empty when there is none.
std::string FindProgram(const std::string& name);

class ChildProcess {
public:
    // Closed: the child starts with no descriptor 2 at all, as after `2>&-`.
    enum class Stderr { Capture, Discard, Inherit, Closed };

    struct Options {
        std::vector<std::string> argv;  // argv[0] is the program's full path
        EnvironmentChanges environment;
        Stderr stderrMode = Stderr::Capture;
        bool discardStdout = false;
        // Standard input stays the caller's; otherwise it is /dev/null.
        bool inheritStdin = false;
        // When set, standard output and error both go to this file.
        std::string logPath;
        // This descriptor becomes the child's descriptor 3 (for -displayfd).
        int passAsFd3 = -1;
    };

    // Null with `error` set when the program cannot be started.
    static std::optional<ChildProcess> Spawn(const Options& options, std::string& error);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills a child still running and reaps it.
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    Clock::time_point startedAt() const { return started_; }
    // A descriptor that becomes readable when the child ends (a pidfd), for
    // a poll() that watches other things too; -1 where the kernel has none.
    int exitFd() const { return pidFd_; }

    // The exit status once the child has ended, or nullopt at the deadline.
    std::optional<ExitStatus> waitForExit(const Deadline& deadline);
    // Non-blocking: the status if the child has ended already.
    std::optional<ExitStatus> exitStatus();
    // When waitForExit or exitStatus first saw the child gone.
    std::optional<Clock::time_point> endedAt() const { return ended_; }

    void sendSignal(int signal);
    // Everything the child wrote to standard error so far.
    const std::string& stderrText();
    std::vector<std::string> stderrLines();

private:
    ChildProcess() = default;
    void drainStderr();

    pid_t pid_ = -1;
    int pidFd_ = -1;
    int stderrFd_ = -1;
    std::string stderr_;
    Clock::time_point started_{};
    std::optional<ExitStatus> status_;
    std::optional<Clock::time_point> ended_;
};

} // namespace kelvaro::xtest
