#include "headless_session.h"

#include <cstdio>
#include <cstdlib>

#include "platform/api/message_api.h"
#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/process/process_entry.h"

namespace testing_support {

Watchdog::Watchdog(std::chrono::seconds limit)
    : thread_([this, limit] {
        std::unique_lock lock(mutex_);
        if (!done_.wait_for(lock, limit, [this] { return finished_; })) {
            std::fprintf(stderr, "watchdog: the test ran longer than %lld s; a loop did not end\n",
                         static_cast<long long>(limit.count()));
            std::_Exit(3);
        }
    })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    done_.notify_all();
    thread_.join();
}

namespace {

// One monitor of 1024 x 768 logical pixels at `scale`.
platform::MonitorList OneScreen(platform::ScaleFactor scale)
{
    const RECT screen = platform::scaling::ToPhysical(RECT{0, 0, 1024, 768}, scale);
    return platform::MonitorList{platform::Monitor{screen, screen, true}};
}

} // namespace

HeadlessSession::HeadlessSession(Instant timeLimit, platform::ScaleFactor scale)
    : HeadlessSession(OneScreen(scale), scale, timeLimit)
{
}

HeadlessSession::HeadlessSession(platform::MonitorList monitors, platform::ScaleFactor scale, Instant timeLimit)
{
    auto backend = std::make_unique<platform::HeadlessBackend>(std::move(monitors));
    backend_ = backend.get();
    backend_->setTimeLimit(timeLimit);
    backend_->setDesktopScale(scale);
    auto scaling = std::make_unique<platform::ScalingBackend>(std::move(backend));
    scaling_ = scaling.get();
    desktop_ = std::make_unique<platform::Desktop>(std::move(scaling));
}

HeadlessSession::~HeadlessSession() = default;

void HeadlessSession::runUntil(Instant end)
{
    backend_->at(end, [] { PostQuitMessage(0); });
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0)
        DispatchMessageA(&msg);
}

int HeadlessSession::runProgram(const std::vector<std::string>& args)
{
    std::vector<std::string> storage{"kelvaro"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    // The process entry takes the user's locale: English, whatever the
    // language of whoever runs the tests.
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv locale("LC_ALL", "C");
    return platform::ProcessMain(static_cast<int>(storage.size()), argv.data());
}

ScopedEnv::ScopedEnv(const char* name, const char* value)
    : name_(name)
{
    const char* old = std::getenv(name);
    hadOld_ = old != nullptr;
    if (old)
        old_ = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (hadOld_)
        setenv(name_.c_str(), old_.c_str(), 1);
    else
        unsetenv(name_.c_str());
}

} // namespace testing_support
