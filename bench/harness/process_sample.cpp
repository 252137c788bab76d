#include "process_sample.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace bench {

namespace {

// The value of a "Name:   value" line of a /proc status file, or -1.
long long StatusField(const std::string& path, const char* name)
{
    std::ifstream in(path);
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(in, line)) {
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::stoll(line.substr(length + 1));
    }
    return -1;
}

} // namespace

ProcessSample SampleProcess(pid_t pid)
{
    ProcessSample sample;
    sample.takenAt = MonotonicNs();
    const std::string base = "/proc/" + std::to_string(pid);
    sample.peakRssKiB = StatusField(base + "/status", "VmHWM");
    sample.rssKiB = StatusField(base + "/status", "VmRSS");
    if (sample.peakRssKiB < 0)
        return sample;

    DIR* tasks = opendir((base + "/task").c_str());
    if (tasks == nullptr)
        return sample;
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string task = base + "/task/" + entry->d_name;
        std::ifstream schedstat(task + "/schedstat");
        long long onCpu = 0;
        if (schedstat >> onCpu)
            sample.cpu += onCpu;
        sample.voluntarySwitches += StatusField(task + "/status", "voluntary_ctxt_switches");
        sample.involuntarySwitches += StatusField(task + "/status", "nonvoluntary_ctxt_switches");
    }
    closedir(tasks);
    sample.valid = true;
    return sample;
}

MemorySample SampleMemory(pid_t pid)
{
    ::sync();
    MemorySample sample;
    const std::string rollup = "/proc/" + std::to_string(pid) + "/smaps_rollup";
    sample.pssKiB = StatusField(rollup, "Pss");
    sample.privateDirtyKiB = StatusField(rollup, "Private_Dirty");
    sample.valid = sample.pssKiB >= 0 && sample.privateDirtyKiB >= 0;
    return sample;
}

void SaveMappings(pid_t pid, const std::string& path)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps");
    std::ofstream out(path);
    out << in.rdbuf();
}

} // namespace bench
