// kelvaro-xsession: runs a command on a private X server, with a window
// manager when asked, and DISPLAY set for it; the server and the manager
// end with the command.
//
//   kelvaro-xsession [--wm NAME] [--size WxH] [--list] -- COMMAND [ARG...]
//
// NAME is one of the names --list prints (default "none"). The command gets
// DISPLAY, and KELVARO_XSERVER_PID and KELVARO_WM_PID (empty without a
// manager) for scripts that end the server or replace the manager as a
// test. The exit status
// is the command's (128 + the signal when a signal ended it), or 125 when
// the session could not be set up.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "private_x_server.h"

namespace {

using namespace kelvaro::xtest;

constexpr int kSetupFailed = 125;

volatile std::sig_atomic_t g_stop = 0;

void OnStop(int) { g_stop = 1; }

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "kelvaro-xsession: %s\n"
                 "usage: kelvaro-xsession [--wm NAME] [--size WxH] [--list] -- COMMAND [ARG...]\n",
                 why);
    return kSetupFailed;
}

} // namespace

int main(int argc, char** argv)
{
    PrivateXServer::Options options;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--list") {
            for (const WindowManager manager : EveryWindowManager())
                std::printf("%s%s\n", NameOf(manager), IsInstalled(manager) ? "" : " (not installed)");
            return 0;
        }
        if (i + 1 >= argc)
            return Usage(("missing value after " + arg).c_str());
        const std::string value = argv[++i];
        if (arg == "--wm") {
            const std::optional<WindowManager> manager = WindowManagerNamed(value);
            if (!manager)
                return Usage(("no window manager named " + value).c_str());
            options.manager = *manager;
        } else if (arg == "--size") {
            if (std::sscanf(value.c_str(), "%dx%d", &options.width, &options.height) != 2 || options.width <= 0 ||
                options.height <= 0 || options.width > 16384 || options.height > 16384)
                return Usage(("not a size: " + value).c_str());
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (command.empty())
        return Usage("no command given");

    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    std::signal(SIGHUP, OnStop);

    std::string error;
    std::unique_ptr<PrivateXServer> server = PrivateXServer::Start(options, error);
    if (!server) {
        std::fprintf(stderr, "kelvaro-xsession: %s\n", error.c_str());
        return kSetupFailed;
    }
    ChildProcess::Options spawn;
    spawn.argv = command;
    spawn.argv[0] = FindProgram(command[0]);
    if (spawn.argv[0].empty()) {
        std::fprintf(stderr, "kelvaro-xsession: %s: command not found\n", command[0].c_str());
        return kSetupFailed;
    }
    const pid_t manager = server->managerPid();
    spawn.environment = {{"DISPLAY", server->display()},
                         {"KELVARO_XSERVER_PID", std::to_string(server->serverPid())},
                         {"KELVARO_WM_PID", manager > 0 ? std::to_string(manager) : std::string()}};
    spawn.stderrMode = ChildProcess::Stderr::Inherit;
    spawn.inheritStdin = true;
    std::optional<ChildProcess> child = ChildProcess::Spawn(spawn, error);
    if (!child) {
        std::fprintf(stderr, "kelvaro-xsession: %s\n", error.c_str());
        return kSetupFailed;
    }
    bool asked = false;
    for (;;) {
        if (const std::optional<ExitStatus> status = child->waitForExit(Deadline(milliseconds(50))))
            return status->shellStatus();
        if (g_stop && !asked) {
            child->sendSignal(SIGTERM);
            asked = true;
        }
    }
}
