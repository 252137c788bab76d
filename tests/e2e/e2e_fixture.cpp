#include "e2e_fixture.h"

#include <algorithm>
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
    judgeKnownFault();
}

void E2eTest::startDisplay(WindowManager manager)
{
    PrivateXServer::Options options;
    options.manager = manager;
    startDisplay(options);
}

void E2eTest::startDisplay(const PrivateXServer::Options& options)
{
    manager_ = options.manager;
    std::string error;
    server_ = PrivateXServer::Start(options, error);
    ASSERT_TRUE(server_) << error;
    observer_ = XObserver::Connect(server_->display(), error);
    ASSERT_TRUE(observer_) << error;
    knownFault_ = KnownFaultFor(manager_, caseName());
    if (knownFault_)
        collector_ = std::make_unique<::testing::ScopedFakeTestPartResultReporter>(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &collected_);
}

std::string E2eTest::caseName() const
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string suite = test->test_suite_name();
    suite = suite.substr(suite.rfind('/') + 1);
    std::string name = test->name();
    const std::size_t slash = name.find('/');
    if (slash == std::string::npos)
        return suite + "." + name;
    std::string variant = name.substr(slash + 1);
    name.resize(slash);
    const std::string managerName = kelvaro::xtest::NameOf(manager_);
    if (variant.rfind(managerName, 0) == 0)
        variant.erase(0, std::min(variant.size(), managerName.size() + 1));
    return suite + "." + name + (variant.empty() ? "" : "/" + variant);
}

void E2eTest::judgeKnownFault()
{
    if (!collector_)
        return;
    collector_.reset();
    const std::string where = std::string(kelvaro::xtest::NameOf(manager_)) + " " + caseName();
    int failures = 0;
    std::string first;
    for (int i = 0; i < collected_.size(); ++i) {
        const ::testing::TestPartResult& result = collected_.GetTestPartResult(i);
        if (!result.failed())
            continue;
        if (failures++ == 0)
            first = result.summary();
    }
    if (failures == 0) {
        ADD_FAILURE() << where << " now passes: remove its entry (" << knownFault_->fault
                      << ") from desktop_matrix_known_faults.txt";
        return;
    }
    std::replace(first.begin(), first.end(), '\n', ' ');
    const std::size_t end = std::min<std::size_t>(first.size(), 300);
    std::printf("[  KNOWN   ] %s fails as listed (%s: %s); %d failures, the first: %s\n", where.c_str(),
                knownFault_->fault.c_str(), knownFault_->why.c_str(), failures, first.substr(0, end).c_str());
    std::fflush(stdout);
    RecordProperty("known_fault", knownFault_->fault);
}

::testing::AssertionResult E2eTest::reachesMaximisedState(xcb_window_t window, bool maximised)
{
    const auto states = [&] {
        return std::string(observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_VERT") ? " vertical" : "") +
               (observer().hasNetWmState(window, "_NET_WM_STATE_MAXIMIZED_HORZ") ? " horizontal" : "") +
               (observer().hasNetWmState(window, "_NET_WM_STATE_FULLSCREEN") ? " full-screen" : "");
    };
    const std::string wanted = maximised ? " vertical horizontal" : "";
    if (WaitUntil(Deadline(kPatience), [&] { return states() == wanted; }, milliseconds{10}))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "_NET_WM_STATE has" << (states().empty() ? " nothing of it" : states())
                                         << ", wanted" << (maximised ? wanted : " neither maximised state");
}

void E2eTest::expectSettled(KelvaroInstance& app, const std::string& after)
{
    if (!observer().viewable(app.window()))
        return;  // nothing on screen to compare
    std::optional<RECT> last;
    bool drawn = false;
    const bool settled = WaitUntil(Deadline(kPatience), [&] {
        const std::optional<RECT> now = app.rect();
        const bool stable = now && now == last;
        last = now;
        drawn = stable && app.drawnForItsSize();
        return drawn;
    }, milliseconds{50});
    if (settled)
        return;
    std::string picture = "(no picture)";
    if (const std::optional<ScreenImage> shot = app.shot()) {
        std::string name = std::string(kelvaro::xtest::NameOf(manager_)) + "_" + caseName() + "_unsettled";
        for (char& c : name)
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        picture = saveShot(*shot, name);
    }
    ADD_FAILURE() << "after " << after << ": the server has the window at "
                  << ::testing::PrintToString(last.value_or(RECT{}))
                  << ", but the program's frame is not drawn at that size; it shows as " << picture;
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
    // A manager may map a window first and place it a moment later (kwin
    // under load): the tests start from where it came to rest.
    std::optional<RECT> last;
    Clock::time_point since = Clock::now();
    WaitUntil(Deadline(kPatience), [&] {
        const std::optional<RECT> now = app->rect();
        if (now != last) {
            last = now;
            since = Clock::now();
        }
        return Clock::now() - since >= milliseconds(200);
    }, milliseconds{20});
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

bool E2eTest::drag(POINT from, POINT to, const std::function<bool()>& arrived, int steps, milliseconds hold)
{
    observer().movePointer(from);
    observer().button(1, true);
    for (int i = 1; i <= steps; ++i) {
        observer().movePointer(POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        std::this_thread::sleep_for(milliseconds(10));
    }
    bool nudge = false;
    // A manager that sizes by an outline (fluxbox) applies the size only at
    // the release, so the wait while held is shorter than the one after it.
    WaitUntil(Deadline(hold), [&] {
        if (arrived())
            return true;
        // One pixel off and back: fresh motion for whoever holds the pointer now.
        observer().movePointer(POINT{to.x - (nudge ? 1 : 0), to.y});
        nudge = !nudge;
        return false;
    }, milliseconds{20});
    observer().movePointer(to);
    observer().button(1, false);
    return WaitUntil(Deadline(kPatience), arrived, milliseconds{20});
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
