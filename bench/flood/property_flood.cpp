// kelvaro-flood-bench: whether a program's blink keeps its rhythm while
// another client floods it with property notices. The program runs on a
// private Xvfb, watched from outside as the harness watches it; a second
// client then
//   1. writes a large RESOURCE_MANAGER and changes it again and again (each
//      change, even one that appends nothing, is a real PropertyNotify to
//      every client that listens on the root), and
//   2. sends forged PropertyNotify events of RESOURCE_MANAGER to the root.
// For a quiet spell first and for each flood it prints the longest time
// between two visible changes of the greeting (one is due every period),
// how many changes came of those due, and the program's CPU time.
//
//   kelvaro-flood-bench [options] PROGRAM
//     --notices N         changes of RESOURCE_MANAGER (default 20000)
//     --bytes B           its size (default 1048576)
//     --forged N          forged notices (default 2000)
//     --seconds S         how long each phase is followed (default 6)
//
// Exit status 0 when it measured, 2 when it could not.
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "change_tracker.h"
#include "display_observer.h"
#include "private_x_server.h"
#include "process_sample.h"

using namespace bench;
using kelvaro::xtest::ChildProcess;
using kelvaro::xtest::PrivateXServer;

namespace {

constexpr Nanoseconds kPeriod = 500 * kMillisecond;
// Requests sent between two looks at the window, so the watching goes on
// while the flood is sent.
constexpr int kBurst = 500;

struct Options {
    long notices = 20000;
    long bytes = 1 << 20;
    long forged = 2000;
    double seconds = 6;
    std::string program;
};

bool Parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto number = [&](long& into) {
            if (i + 1 >= argc)
                return false;
            char* end = nullptr;
            into = std::strtol(argv[++i], &end, 10);
            return *end == '\0' && into >= 0;
        };
        if (arg == "--notices" || arg == "--bytes" || arg == "--forged") {
            if (!number(arg == "--notices" ? options.notices : arg == "--bytes" ? options.bytes : options.forged))
                return false;
        } else if (arg == "--seconds" && i + 1 < argc) {
            options.seconds = std::atof(argv[++i]);
            if (!(options.seconds > 1))
                return false;
        } else if (options.program.empty() && !arg.empty() && arg[0] != '-') {
            options.program = arg;
        } else {
            return false;
        }
    }
    return !options.program.empty();
}

// The client that floods: its own connection, as any other program's.
class Flooder {
public:
    explicit Flooder(const std::string& display) : connection_(xcb_connect(display.c_str(), nullptr))
    {
        if (!xcb_connection_has_error(connection_))
            root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~Flooder() { xcb_disconnect(connection_); }
    bool ok() const { return root_ != XCB_WINDOW_NONE; }

    // Resources of `bytes`, in pieces within any server's request length.
    void writeResources(long bytes)
    {
        std::string text;
        for (int line = 0; static_cast<long>(text.size()) < bytes; ++line)
            text += "Flood.line" + std::to_string(line) + ":\tsomething a theme might set\n";
        constexpr std::size_t kPiece = 60000;
        for (std::size_t at = 0; at < text.size(); at += kPiece) {
            const std::size_t length = std::min(kPiece, text.size() - at);
            xcb_change_property(connection_, at == 0 ? XCB_PROP_MODE_REPLACE : XCB_PROP_MODE_APPEND, root_,
                                XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(length),
                                text.data() + at);
        }
        sync();
    }
    // A change that appends nothing and still makes the server notify.
    void touchResources()
    {
        xcb_change_property(connection_, XCB_PROP_MODE_APPEND, root_, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                            0, nullptr);
    }
    void forgeNotice()
    {
        xcb_property_notify_event_t notice{};
        notice.response_type = XCB_PROPERTY_NOTIFY;
        notice.window = root_;
        notice.atom = XCB_ATOM_RESOURCE_MANAGER;
        notice.state = XCB_PROPERTY_NEW_VALUE;
        char wire[32] = {};
        std::memcpy(wire, &notice, sizeof notice);
        xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_PROPERTY_CHANGE, wire);
    }
    void flush() { xcb_flush(connection_); }
    void sync() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
};

struct Phase {
    std::string name;
    Nanoseconds longestGap = 0;
    std::size_t changes = 0;
    std::size_t due = 0;
    double cpuMs = 0;
    double sendMs = 0;  // how long the flood took to hand to the server
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!Parse(argc, argv, options)) {
        std::cerr << "usage: kelvaro-flood-bench [--notices N] [--bytes B] [--forged N] [--seconds S] PROGRAM\n";
        return 2;
    }
    std::string error;
    PrivateXServer::Options serverOptions;
    serverOptions.width = 640;
    serverOptions.height = 480;
    std::unique_ptr<PrivateXServer> server = PrivateXServer::Start(serverOptions, error);
    if (!server) {
        std::cerr << "kelvaro-flood-bench: " << error << '\n';
        return 2;
    }
    DisplayObserver observer(server->display());
    ChildProcess::Options spawn;
    spawn.argv = {options.program};
    spawn.environment = {{"DISPLAY", server->display()}};
    spawn.logPath = "/dev/null";
    std::optional<ChildProcess> child = ChildProcess::Spawn(spawn, error);
    if (!child) {
        std::cerr << "kelvaro-flood-bench: " << error << '\n';
        return 2;
    }
    const auto mapped = WaitForWindow(observer, *child, "Kelvaro", MonotonicNs() + 10 * kSecond, error);
    if (!mapped) {
        std::cerr << "kelvaro-flood-bench: " << error << '\n';
        return 2;
    }
    ChangeTracker tracker(observer, *child, mapped->first, Region{6, 25, 63, 44});
    if (const std::string failure = tracker.follow(MonotonicNs() + 10 * kSecond, true); !failure.empty()) {
        std::cerr << "kelvaro-flood-bench: " << failure << '\n';
        return 2;
    }
    Flooder flooder(server->display());
    if (!flooder.ok()) {
        std::cerr << "kelvaro-flood-bench: the flooding client cannot connect\n";
        return 2;
    }
    const Nanoseconds length = static_cast<Nanoseconds>(options.seconds * 1e9);

    // Follows the blink for one phase while `send(i)` is called `count`
    // times, in bursts between looks at the window.
    std::vector<Phase> phases;
    bool failed = false;
    const auto run = [&](const std::string& name, long count, auto send) {
        Phase phase{name};
        const std::size_t first = tracker.changes().size();
        const ProcessSample before = SampleProcess(child->pid());
        const Nanoseconds start = MonotonicNs();
        for (long i = 0; i < count; ++i) {
            send();
            if ((i + 1) % kBurst == 0 || i + 1 == count) {
                flooder.flush();
                if (!tracker.follow(MonotonicNs(), false).empty())
                    failed = true;
            }
        }
        flooder.sync();
        phase.sendMs = ToMs(MonotonicNs() - start);
        if (!tracker.follow(start + length, false).empty())
            failed = true;
        const ProcessSample after = SampleProcess(child->pid());
        const std::vector<Nanoseconds>& changes = tracker.changes();
        Nanoseconds previous = start;
        for (std::size_t i = first; i < changes.size(); ++i) {
            phase.longestGap = std::max(phase.longestGap, changes[i] - previous);
            previous = changes[i];
        }
        phase.longestGap = std::max(phase.longestGap, start + length - previous);
        phase.changes = changes.size() - first;
        phase.due = static_cast<std::size_t>(length / kPeriod);
        phase.cpuMs = ToMs(after.cpu - before.cpu);
        phases.push_back(phase);
    };

    run("quiet", 0, [] {});
    flooder.writeResources(options.bytes);
    run(std::to_string(options.notices) + " changes of a " + std::to_string(options.bytes / 1024) +
            " KiB RESOURCE_MANAGER",
        options.notices, [&] { flooder.touchResources(); });
    run(std::to_string(options.forged) + " forged PropertyNotify", options.forged, [&] { flooder.forgeNotice(); });

    std::cout << std::fixed << std::setprecision(0);
    std::cout << "phase | longest gap between changes (ms; one due every " << ToMs(kPeriod)
              << ") | changes seen / due | program CPU (ms) | flood sent in (ms)\n";
    for (const Phase& phase : phases)
        std::cout << phase.name << " | " << ToMs(phase.longestGap) << " | " << phase.changes << " / " << phase.due
                  << " | " << phase.cpuMs << " | " << phase.sendMs << '\n';
    if (failed || child->exitStatus()) {
        std::cerr << "kelvaro-flood-bench: the program ended or its window could not be read\n";
        return 2;
    }
    return 0;
}
