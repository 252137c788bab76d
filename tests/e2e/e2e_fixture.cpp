#include "e2e_fixture.h"

#include <cctype>
#include <cstdio>

#ifndef KELVARO_E2E_OUTPUT_DIR
#error "KELVARO_E2E_OUTPUT_DIR must name where screenshots go"
#endif

namespace kelvaro::e2e {

void E2eTest::TearDown()
{
    // Programs first, while their display still stands.
    apps_.clear();
    observer_.reset();
    server_.reset();
}

void E2eTest::startDisplay(WindowManager manager)
{
    PrivateXServer::Options options;
    options.manager = manager;
    startDisplay(options);
}

void E2eTest::startDisplay(const PrivateXServer::Options& options)
{
    std::string error;
    server_ = PrivateXServer::Start(options, error);
    ASSERT_TRUE(server_) << error;
    observer_ = XObserver::Connect(server_->display(), error);
    ASSERT_TRUE(observer_) << error;
}

KelvaroInstance* E2eTest::launch(const EnvironmentChanges& changes, ChildProcess::Stderr stderrMode)
{
    std::string error;
    std::unique_ptr<KelvaroInstance> app =
        server_ ? KelvaroInstance::Launch(observer_.get(), server_->display(), changes, error, stderrMode)
                : KelvaroInstance::LaunchWithoutDisplay(changes, error);
    if (!app) {
        ADD_FAILURE() << error;
        return nullptr;
    }
    apps_.push_back(std::move(app));
    return apps_.back().get();
}

KelvaroInstance* E2eTest::launchShown(const EnvironmentChanges& changes)
{
    KelvaroInstance* app = launch(changes);
    if (!app)
        return nullptr;
    if (!app->waitForMapped(Deadline(kPatience))) {
        ADD_FAILURE() << "the main window was not shown; stderr: " << app->process().stderrText();
        return nullptr;
    }
    figure("window shown after start", app->sinceStart(*app->mappedAt()));
    return app;
}

void E2eTest::expectCleanExit(KelvaroInstance& app, Clock::time_point since, const std::string& name)
{
    const std::optional<ExitStatus> status = app.process().waitForExit(Deadline(kPatience));
    ASSERT_TRUE(status) << "still running " << kPatience.count() << " ms later";
    EXPECT_TRUE(status->exited && status->code == 0)
        << status->describe() << "; stderr: " << app.process().stderrText();
    figure(name, MillisecondsBetween(since, *app.process().endedAt()));
}

bool E2eTest::drag(POINT from, POINT to, const std::function<bool()>& arrived, int steps)
{
    observer().movePointer(from);
    observer().button(1, true);
    for (int i = 1; i <= steps; ++i) {
        observer().movePointer(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        std::this_thread::sleep_for(milliseconds(10));
    }
    bool nudge = false;
    const bool done = WaitUntil(Deadline(kPatience), [&] {
        if (arrived())
            return true;
        // One pixel off and back: fresh motion for whoever holds the pointer now.
        observer().movePointer(POINT{to.x - (nudge ? 1 : 0), to.y});
        nudge = !nudge;
        return false;
    }, milliseconds{20});
    observer().movePointer(to);
    observer().button(1, false);
    return done;
}

std::string E2eTest::saveShot(const ScreenImage& image, const std::string& name)
{
    const std::string path = std::string(KELVARO_E2E_OUTPUT_DIR) + "/" + name + ".png";
    EXPECT_TRUE(image.savePng(path, 4)) << "cannot write " << path;
    return path;
}

void E2eTest::figure(const std::string& name, long long milliseconds)
{
    std::printf("[  figure  ] %s: %lld ms\n", name.c_str(), milliseconds);
    std::fflush(stdout);
    std::string key;
    for (const char c : name)
        key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    RecordProperty(key, static_cast<int>(milliseconds));
}

std::string ManagerName(const ::testing::TestParamInfo<WindowManager>& info) { return NameOf(info.param); }

} // namespace kelvaro::e2e
