// The fixture every end-to-end test starts from: a private X server (with
// openbox when the test asks for a window manager), an observer connection
// to it, and helpers that start the program and record the figures a run
// measured.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "desktop_matrix.h"
#include "kelvaro_instance.h"
#include "private_x_server.h"
#include "x_observer.h"

// Rectangles print as (left, top)-(right, bottom) in failure messages.
inline void PrintTo(const RECT& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace kelvaro::e2e {

class E2eTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Starts the display; on failure the test fails and server() stays null.
    // When the table of known faults lists this case under `manager`, its
    // failures from here on are collected, and TearDown checks that it
    // still fails.
    void startDisplay(WindowManager manager);
    void startDisplay(const PrivateXServer::Options& options);
    PrivateXServer* server() { return server_.get(); }
    XObserver& observer() { return *observer_; }
    WindowManager manager() const { return manager_; }
    ManagerTraits traits() const { return TraitsOf(manager_); }
    bool withWindowManager() const { return server_ && server_->windowManager() != WindowManager::None; }
    // Whether the manager speaks EWMH (_NET_WM_STATE, _NET_CLOSE_WINDOW, ...).
    bool withEwmh() const { return withWindowManager() && kelvaro::xtest::FollowsEwmh(manager_); }
    // The case's name in the table of known faults: Suite.Test, with
    // "/variant" for the parameters besides the manager.
    std::string caseName() const;

    // Waits until the manager's _NET_WM_STATE says the window is maximised
    // both ways and not full screen (or, for `maximised` false, neither
    // way): a manager may set the two halves in separate changes.
    ::testing::AssertionResult reachesMaximisedState(xcb_window_t window, bool maximised);

    // The invariant after every interaction: once the window's geometry has
    // stopped changing, the program draws its frame for the size the server
    // reports, so the platform's idea of its window is the server's.
    void expectSettled(KelvaroInstance& app, const std::string& after);

    // Starts kelvaro on the display; null (the test failed) if it cannot run.
    KelvaroInstance* launch(const EnvironmentChanges& changes = {},
                            ChildProcess::Stderr stderrMode = ChildProcess::Stderr::Capture);
    // launch, then wait for the main window to be viewable.
    KelvaroInstance* launchShown(const EnvironmentChanges& changes = {});

    // The program must end with status 0 soon; the figure is how soon.
    void expectCleanExit(KelvaroInstance& app, Clock::time_point since, const std::string& figure);

    // Presses button 1 at `from`, moves the pointer to `to` in steps and lets
    // go once `arrived` holds, or after a while. A window manager takes over
    // a drag only after the program asks it to, so motion it missed is sent
    // again meanwhile. False if it has not arrived soon after the release.
    bool drag(POINT from, POINT to, const std::function<bool()>& arrived, int steps = 8,
              milliseconds hold = milliseconds(1500));

    // Saves `image` scaled up in the build tree, for a person to look at.
    std::string saveShot(const ScreenImage& image, const std::string& name);

    // A measurement worth reporting: printed and recorded in the test's XML.
    void figure(const std::string& name, long long milliseconds);

private:
    void judgeKnownFault();

    WindowManager manager_ = WindowManager::None;
    std::optional<KnownFault> knownFault_;
    ::testing::TestPartResultArray collected_;
    std::unique_ptr<::testing::ScopedFakeTestPartResultReporter> collector_;
    std::unique_ptr<PrivateXServer> server_;
    std::unique_ptr<XObserver> observer_;
    std::vector<std::unique_ptr<KelvaroInstance>> apps_;
};

// A parameterised test's name part for the window manager.
std::string ManagerName(const ::testing::TestParamInfo<WindowManager>& info);

} // namespace kelvaro::e2e
