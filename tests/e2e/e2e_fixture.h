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

#include <gtest/gtest.h>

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
    void startDisplay(WindowManager manager);
    void startDisplay(const PrivateXServer::Options& options);
    PrivateXServer* server() { return server_.get(); }
    XObserver& observer() { return *observer_; }
    bool withWindowManager() const { return server_ && server_->windowManager() != WindowManager::None; }

    // Starts kelvaro on the display; null (the test failed) if it cannot run.
    KelvaroInstance* launch(const EnvironmentChanges& changes = {},
                            ChildProcess::Stderr stderrMode = ChildProcess::Stderr::Capture);
    // launch, then wait for the main window to be viewable.
    KelvaroInstance* launchShown(const EnvironmentChanges& changes = {});

    // The program must end with status 0 soon; the figure is how soon.
    void expectCleanExit(KelvaroInstance& app, Clock::time_point since, const std::string& figure);

    // Presses button 1 at `from`, moves the pointer to `to` in steps and lets
    // go once `arrived` holds. A window manager takes over a drag only after
    // the program asks it to, so motion it missed is sent again until the
    // drag has arrived or the patience runs out. False if it never arrived.
    bool drag(POINT from, POINT to, const std::function<bool()>& arrived, int steps = 8);

    // Saves `image` scaled up in the build tree, for a person to look at.
    std::string saveShot(const ScreenImage& image, const std::string& name);

    // A measurement worth reporting: printed and recorded in the test's XML.
    void figure(const std::string& name, long long milliseconds);

private:
    std::unique_ptr<PrivateXServer> server_;
    std::unique_ptr<XObserver> observer_;
    std::vector<std::unique_ptr<KelvaroInstance>> apps_;
};

// A parameterised test's name part for the window manager.
std::string ManagerName(const ::testing::TestParamInfo<WindowManager>& info);

} // namespace kelvaro::e2e
