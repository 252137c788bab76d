// An X server of the test's own: Xvfb on the first free display of
// :61-:68, with openbox on it when the test wants a window manager. Nothing
// assumes $DISPLAY; the server and the manager die with the test.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "child_process.h"

namespace kelvaro::e2e {

enum class WindowManager { None, Openbox };

const char* NameOf(WindowManager manager);

class PrivateXServer {
public:
    // Null with `error` set when no server could be started.
    static std::unique_ptr<PrivateXServer> Start(WindowManager manager, std::string& error);
    ~PrivateXServer();

    const std::string& display() const { return display_; }
    WindowManager windowManager() const { return manager_; }
    // Ends the server at once, as a crash would.
    void kill();

    static constexpr int kScreenWidth = 1280;
    static constexpr int kScreenHeight = 1024;

private:
    PrivateXServer() = default;
    bool startServer(std::string& error);
    bool startOpenbox(std::string& error);

    WindowManager manager_ = WindowManager::None;
    std::string display_;
    std::optional<ChildProcess> server_;
    std::optional<ChildProcess> openbox_;
};

} // namespace kelvaro::e2e
