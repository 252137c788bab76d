// An X server of the caller's own: Xvfb on a display it picks itself and
// reports through -displayfd (so parallel runs never race for a number),
// with a window manager on it when asked, started with its own home
// directory and, where it needs one, its own session bus, and awaited until
// it manages windows. Nothing assumes $DISPLAY; everything started here
// ends with this object, or with the process that made it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "window_manager.h"

namespace kelvaro::xtest {

class PrivateXServer {
public:
    struct Options {
        WindowManager manager = WindowManager::None;
        int width = kScreenWidth;
        int height = kScreenHeight;
        int depth = 24;  // bits a pixel of the screen's visual, for Xvfb
        // Further Xvfb arguments, such as "-cc" "5" for another visual.
        std::vector<std::string> serverArguments;
    };

    // Null with `error` set when the server or the manager could not be
    // started, or the manager never took a window. A Wayland compositor
    // brings its own X server (Xwayland) instead of Xvfb, with the screen's
    // default size; its X authority file, if it has one, becomes the
    // process's XAUTHORITY, so every client the test starts can connect.
    static std::unique_ptr<PrivateXServer> Start(const Options& options, std::string& error);
    static std::unique_ptr<PrivateXServer> Start(WindowManager manager, std::string& error);
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    const std::string& display() const { return display_; }
    WindowManager windowManager() const { return manager_; }
    pid_t serverPid() const { return server_ ? server_->pid() : -1; }
    pid_t managerPid() const { return managerProcess_ ? managerProcess_->pid() : -1; }
    // What the manager wrote to standard error so far, for failure messages.
    std::string managerLog() const;
    // Ends the server at once, as a crash would.
    void kill();

    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

private:
    PrivateXServer() = default;
    bool makeHome(std::string& error);
    bool startServer(const Options& options, std::string& error);
    bool startBus(std::string& error);
    bool startManager(std::string& error);
    bool awaitManager(std::string& error);
    // The display a compositor's Xwayland listens on, once it says.
    bool awaitCompositorDisplay(std::string& error);
    EnvironmentChanges managerEnvironment() const;

    WindowManager manager_ = WindowManager::None;
    std::string home_;
    std::string display_;
    std::string busAddress_;
    std::optional<ChildProcess> server_;
    std::optional<ChildProcess> bus_;
    std::optional<ChildProcess> managerProcess_;
    // The compositor's report script, which waits until it is ended.
    pid_t reporter_ = -1;
};

} // namespace kelvaro::xtest
