#include "session.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "change_tracker.h"
#include "child_process.h"
#include "deadline.h"
#include "process_sample.h"

namespace bench {

namespace {

using kelvaro::xtest::ChildProcess;

// Starts `argv` on `display` with its standard output and error in `logPath`.
ChildProcess SpawnLogged(const std::vector<std::string>& argv, const std::string& display, const std::string& logPath)
{
    ChildProcess::Options options;
    options.argv = argv;
    options.environment = {{"DISPLAY", display}};
    options.logPath = logPath;
    std::string error;
    std::optional<ChildProcess> child = ChildProcess::Spawn(options, error);
    if (!child)
        throw std::runtime_error(error);
    return std::move(*child);
}

// The last lines a program wrote, to say why it failed.
std::string LogTail(const std::string& path)
{
    std::ifstream in(path);
    std::string line, tail;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i)
        tail += (tail.empty() ? "" : " / ") + lines[i];
    return tail.empty() ? "" : " (it said: " + tail + ")";
}

} // namespace

SessionResult RunSession(const std::vector<std::string>& argv, const kelvaro::xtest::PrivateXServer& server,
                         const SessionOptions& options)
{
    SessionResult result;
    DisplayObserver observer(server.display());
    ChildProcess child = SpawnLogged(argv, server.display(), options.logPath);
    // The steady clock is the kernel's monotonic clock, the harness's own.
    const Nanoseconds started =
        std::chrono::duration_cast<std::chrono::nanoseconds>(child.startedAt().time_since_epoch()).count();

    auto mapped = WaitForWindow(observer, child, options.title, started + options.startTimeout, result.failure);
    if (!mapped) {
        result.failure += LogTail(options.logPath);
        return result;
    }
    const auto [window, mappedAt] = *mapped;
    result.execToMappedMs = ToMs(mappedAt - started);

    ChangeTracker tracker(observer, child, window, options.region);
    result.failure = tracker.follow(started + options.startTimeout, /*stopAtFirstGreeting=*/true);
    if (!result.ok()) {
        result.failure += LogTail(options.logPath);
        return result;
    }
    const Nanoseconds firstGreeting = tracker.changes().front();
    result.execToFirstGreetingMs = ToMs(firstGreeting - started);

    if (options.measure > 0) {
        const Nanoseconds windowStart = firstGreeting + options.period / 2;
        result.failure = tracker.follow(windowStart, false);
        const ProcessSample before = SampleProcess(child.pid());
        const ProcessSample serverBefore = SampleProcess(server.serverPid());
        if (result.ok())
            result.failure = tracker.follow(windowStart + options.measure, false);
        const ProcessSample after = SampleProcess(child.pid());
        const ProcessSample serverAfter = SampleProcess(server.serverPid());
        // After the CPU figures, since sync() may take a while.
        const MemorySample memory = SampleMemory(child.pid());
        if (!options.mappingsPath.empty())
            SaveMappings(child.pid(), options.mappingsPath);
        if (!result.ok() || !before.valid || !after.valid || !memory.valid) {
            if (result.ok())
                result.failure = "the program's /proc entries could not be read";
            result.failure += LogTail(options.logPath);
            return result;
        }
        result.measured = true;
        result.seconds = static_cast<double>(after.takenAt - before.takenAt) / 1e9;
        result.ticks = static_cast<int>(options.measure / options.period);
        result.cpuPerTickUs = static_cast<double>(after.cpu - before.cpu) / 1e3 / result.ticks;
        result.startupCpuMs = ToMs(before.cpu);
        result.wakeupsPerSecond =
            static_cast<double>(after.voluntarySwitches - before.voluntarySwitches) / result.seconds;
        result.preemptionsPerSecond =
            static_cast<double>(after.involuntarySwitches - before.involuntarySwitches) / result.seconds;
        result.peakRssKiB = after.peakRssKiB;
        result.pssKiB = memory.pssKiB;
        result.privateDirtyKiB = memory.privateDirtyKiB;
        result.serverCpuPerTickUs = static_cast<double>(serverAfter.cpu - serverBefore.cpu) / 1e3 / result.ticks;
        result.schedule = AnalyseSchedule(tracker.changes(), options.period);
        if (!options.changesPath.empty()) {
            std::ofstream out(options.changesPath);
            out.precision(9);
            for (Nanoseconds t : tracker.changes())
                out << ToMs(t - firstGreeting) << '\n';
        }
    }

    const Nanoseconds closing = MonotonicNs();
    observer.requestClose(window);
    result.exitStatus = WaitForExit(child, options.closeTimeout);
    if (!result.exitStatus) {
        result.failure = "the program did not end within " + std::to_string(options.closeTimeout / kSecond) +
                         " s of WM_DELETE_WINDOW";
        return result;
    }
    result.closeToExitMs = ToMs(MonotonicNs() - closing);
    if (*result.exitStatus != 0)
        result.failure = "the program ended with status " + std::to_string(*result.exitStatus) +
                         " after WM_DELETE_WINDOW" + LogTail(options.logPath);
    return result;
}

} // namespace bench
