// kelvaro-bench-harness: runs a program and, beside it, a baseline, each on
// its own private Xvfb, watches both from outside as an X client, and
// prints one table comparing them.
//
//   kelvaro-bench-harness [options] PROGRAM [BASELINE]
//     --seconds S       follow the ticks for S seconds per run (default 60)
//     --long            1000 ticks per run (500 s), one run unless --runs says otherwise
//     --runs N          full runs per program (default 3)
//     --start-runs N    extra start-only runs per program (default 10)
//     --parallel        run the full runs of both programs at the same time
//     --log-dir DIR     keep each run's output, and the times of its visible changes,
//                       there (default a fresh directory in /tmp)
//     --scales S[,S]    the desktop scale of each program's server, from 1 to 8 in
//                       quarter steps (1.5, 2), set as Xft.dpi 96 x S in its X
//                       resources (default 1); the greeting is watched where the
//                       scaled window shows it
//   PROGRAM and BASELINE are paths, optionally written NAME=PATH.
//
// Runs alternate between the programs (warm-up, then start runs, then full
// runs), so a slow spell of the machine falls on both alike. The exit
// status is 0 when every target was met, 1 when one was missed, 2 when the
// harness could not do its work.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "comparison_report.h"
#include "session.h"
#include "private_x_server.h"

using namespace bench;
using kelvaro::xtest::PrivateXServer;

namespace {

struct Program {
    std::string name;
    std::string path;
    int quarters = 4;  // the desktop's scale, in quarters
};

struct Options {
    double seconds = 60;
    int runs = 3;
    bool runsGiven = false;
    int startRuns = 10;
    bool parallel = false;
    std::string logDir;
    std::vector<int> scales;  // in quarters
    std::vector<Program> programs;
};

[[noreturn]] void Usage(const std::string& why)
{
    std::cerr << "kelvaro-bench-harness: " << why << "\n"
              << "usage: kelvaro-bench-harness [--seconds S | --long] [--runs N] [--start-runs N]\n"
              << "                             [--parallel] [--log-dir DIR] PROGRAM [BASELINE]\n";
    std::exit(2);
}

Program ParseProgram(const std::string& text)
{
    Program program;
    const std::size_t equals = text.find('=');
    program.path = equals == std::string::npos ? text : text.substr(equals + 1);
    program.name = equals == std::string::npos ? program.path.substr(program.path.rfind('/') + 1)
                                               : text.substr(0, equals);
    if (access(program.path.c_str(), X_OK) != 0)
        Usage("cannot run " + program.path);
    return program;
}

Options ParseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--seconds") {
            options.seconds = std::stod(value());
        } else if (arg == "--long") {
            options.seconds = 500;
        } else if (arg == "--runs") {
            options.runs = std::stoi(value());
            options.runsGiven = true;
        } else if (arg == "--start-runs") {
            options.startRuns = std::stoi(value());
        } else if (arg == "--parallel") {
            options.parallel = true;
        } else if (arg == "--log-dir") {
            options.logDir = value();
        } else if (arg == "--scales") {
            const std::string list = value();
            for (std::size_t at = 0; at <= list.size();) {
                const std::size_t comma = std::min(list.find(',', at), list.size());
                const double scale = std::atof(list.substr(at, comma - at).c_str());
                const double quarters = scale * 4;
                if (scale < 1 || scale > 8 || quarters != static_cast<int>(quarters))
                    Usage("--scales takes scales from 1 to 8 in quarter steps");
                options.scales.push_back(static_cast<int>(quarters));
                at = comma + 1;
            }
        } else if (arg.rfind("--", 0) == 0) {
            Usage("unknown option " + arg);
        } else {
            options.programs.push_back(ParseProgram(arg));
        }
    }
    if (options.programs.empty() || options.programs.size() > 2)
        Usage("give one program, or a program and a baseline");
    if (options.scales.size() > options.programs.size())
        Usage("--scales gives more scales than there are programs");
    for (std::size_t i = 0; i < options.scales.size(); ++i)
        options.programs[i].quarters = options.scales[i];
    if (options.seconds < 1 || options.runs < 1 || options.startRuns < 0)
        Usage("--seconds must be at least 1, --runs at least 1");
    if (options.seconds >= 500 && !options.runsGiven)
        options.runs = 1;
    if (!options.logDir.empty()) {
        if (mkdir(options.logDir.c_str(), 0755) != 0 && errno != EEXIST)
            Usage("cannot make the log directory " + options.logDir);
    } else {
        char pattern[] = "/tmp/kelvaro-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            Usage("cannot make a log directory in /tmp");
        options.logDir = pattern;
    }
    return options;
}

void Describe(const std::string& label, const SessionResult& r)
{
    std::cerr << "  " << label << ": ";
    if (!r.ok()) {
        std::cerr << "FAILED: " << r.failure << '\n';
        return;
    }
    std::cerr << "mapped " << r.execToMappedMs << " ms, greeting " << r.execToFirstGreetingMs << " ms";
    if (r.measured) {
        std::cerr << ", " << r.schedule.changes << " changes, cpu/tick " << r.cpuPerTickUs << " us, wake-ups "
                  << r.wakeupsPerSecond << "/s, rss " << r.peakRssKiB << " KiB, |err| median "
                  << r.schedule.medianAbsErrorMs << " p99 " << r.schedule.p99AbsErrorMs << " ms, drift "
                  << r.schedule.driftMsPer1000Ticks << " ms/1000";
    }
    std::cerr << ", exit " << r.exitStatus.value_or(-1) << '\n';
}

// Puts "Xft.dpi: <dpi>" in the server's RESOURCE_MANAGER, as xrdb -merge
// does on a fresh server, for a program that scales by it.
bool SetXftDpi(const std::string& display, int dpi)
{
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_void_cookie_t done = xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, root,
                                                               XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 8,
                                                               static_cast<std::uint32_t>(resources.size()),
                                                               resources.data());
    xcb_generic_error_t* error = xcb_request_check(connection, done);
    std::free(error);
    xcb_disconnect(connection);
    return error == nullptr;
}

SessionResult RunGuarded(const Program& program, const PrivateXServer& server, SessionOptions options)
{
    try {
        return RunSession({program.path}, server, options);
    } catch (const std::exception& e) {
        SessionResult failed;
        failed.failure = e.what();
        return failed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    std::cerr << "logs in " << options.logDir << '\n';

    // Each program on a server of its own, at the size of a small screen.
    std::vector<std::unique_ptr<PrivateXServer>> servers;
    PrivateXServer::Options serverOptions;
    serverOptions.width = 640;
    serverOptions.height = 480;
    for (std::size_t i = 0; i < options.programs.size(); ++i) {
        std::string error;
        servers.push_back(PrivateXServer::Start(serverOptions, error));
        if (!servers.back()) {
            std::cerr << "kelvaro-bench-harness: " << error << '\n';
            return 2;
        }
        if (options.programs[i].quarters != 4 && !SetXftDpi(servers.back()->display(), 24 * options.programs[i].quarters)) {
            std::cerr << "kelvaro-bench-harness: cannot set Xft.dpi on " << servers.back()->display() << '\n';
            return 2;
        }
        std::cerr << options.programs[i].name << " runs on Xvfb " << servers.back()->display() << " at scale "
                  << options.programs[i].quarters / 4.0 << '\n';
    }

    std::vector<ProgramRuns> results(options.programs.size());
    int logNumber = 0;
    auto sessionOptions = [&](const Program& program, double seconds) {
        SessionOptions s;
        s.measure = static_cast<Nanoseconds>(seconds * 1e9);
        // The client area's edges scaled as the platform scales them, the
        // region's inner pixels only where a fractional scale mixes the edge.
        const int q = program.quarters;
        const auto edge = [q](int v) { return (2 * v * q + 4) / 8; };
        const int inset = q % 4 == 0 ? 0 : 1;
        const int left = edge(s.region.x) + inset;
        const int top = edge(s.region.y) + inset;
        s.region = Region{left, top, edge(s.region.x + s.region.width) - inset - left,
                          edge(s.region.y + s.region.height) - inset - top};
        const std::string stem = options.logDir + "/" + std::to_string(++logNumber) + "-" + program.name;
        s.logPath = stem + ".log";
        s.changesPath = stem + ".changes";
        s.mappingsPath = stem + ".smaps";
        return s;
    };
    auto record = [&](std::size_t i, const std::string& label, SessionResult r, bool measured) {
        Describe(options.programs[i].name + " " + label, r);
        if (!r.ok())
            results[i].failures.push_back(label + ": " + r.failure);
        (measured ? results[i].measured : results[i].starts).push_back(std::move(r));
    };

    // The first start of each program pays for loading it into the page
    // cache and the server's first font; it is not counted.
    std::cerr << "warm-up\n";
    for (std::size_t i = 0; i < options.programs.size(); ++i)
        Describe(options.programs[i].name + " warm-up",
                 RunGuarded(options.programs[i], *servers[i], sessionOptions(options.programs[i], 0)));

    std::cerr << "start runs\n";
    for (int run = 1; run <= options.startRuns; ++run)
        for (std::size_t i = 0; i < options.programs.size(); ++i)
            record(i, "start " + std::to_string(run),
                   RunGuarded(options.programs[i], *servers[i], sessionOptions(options.programs[i], 0)), false);

    std::cerr << "full runs of " << options.seconds << " s\n";
    for (int run = 1; run <= options.runs; ++run) {
        const std::string label = "run " + std::to_string(run);
        if (options.parallel) {
            std::vector<std::future<SessionResult>> running;
            for (std::size_t i = 0; i < options.programs.size(); ++i)
                running.push_back(std::async(std::launch::async, RunGuarded, options.programs[i], std::cref(*servers[i]),
                                             sessionOptions(options.programs[i], options.seconds)));
            for (std::size_t i = 0; i < running.size(); ++i)
                record(i, label, running[i].get(), true);
        } else {
            for (std::size_t i = 0; i < options.programs.size(); ++i)
                record(i, label,
                       RunGuarded(options.programs[i], *servers[i], sessionOptions(options.programs[i], options.seconds)),
                       true);
        }
    }

    for (std::size_t i = 0; i < options.programs.size(); ++i)
        results[i].name = options.programs[i].name;
    std::cout << '\n';
    return PrintComparison(std::cout, results, options.seconds) ? 0 : 1;
}
