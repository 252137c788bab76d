#include "private_x_server.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <pwd.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "x_observer.h"

namespace kelvaro::xtest {

namespace {

// How long a manager may take to come up on a loaded machine: kwin and
// mutter load a lot before they take the screen.
constexpr std::chrono::seconds kManagerStart{30};
// A manager announces itself a little before it handles map requests
// reliably (openbox drops one that comes too soon), so a window mapped at
// once may be lost; the probe below shows it manages, and this moment
// lets it finish what it does after the first window.
constexpr milliseconds kSettle{250};
// The account a compositor that refuses root runs as.
constexpr uid_t kNobody = 65534;

// Reads the first line `child` writes to `fd` (Xvfb's display number,
// dbus-daemon's address); empty when it ends or the deadline passes first.
std::string ReadFirstLine(int fd, ChildProcess& child, const Deadline& deadline)
{
    std::string written;
    while (!deadline.passed()) {
        pollfd ready{fd, POLLIN, 0};
        const int result = poll(&ready, 1, static_cast<int>(std::min<long long>(deadline.left().count(), 100)));
        if (result < 0 && errno != EINTR)
            return {};
        if (result > 0) {
            char buffer[256];
            const ssize_t got = read(fd, buffer, sizeof buffer);
            if (got <= 0)
                return {};
            written.append(buffer, static_cast<std::size_t>(got));
            const std::size_t end = written.find('\n');
            if (end != std::string::npos)
                return written.substr(0, end);
        }
        if (child.exitStatus())
            return {};
    }
    return {};
}

// Starts `options` with a pipe as its descriptor 3 and reads the first line
// it writes there.
std::optional<ChildProcess> SpawnReporting(ChildProcess::Options options, std::string& line, std::string& error)
{
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        error = "pipe failed";
        return std::nullopt;
    }
    options.passAsFd3 = ready[1];
    std::optional<ChildProcess> child = ChildProcess::Spawn(options, error);
    close(ready[1]);
    if (child)
        line = ReadFirstLine(ready[0], *child, Deadline(std::chrono::seconds(20)));
    close(ready[0]);
    return child;
}

} // namespace

std::unique_ptr<PrivateXServer> PrivateXServer::Start(WindowManager manager, std::string& error)
{
    Options options;
    options.manager = manager;
    return Start(options, error);
}

std::unique_ptr<PrivateXServer> PrivateXServer::Start(const Options& options, std::string& error)
{
    std::unique_ptr<PrivateXServer> server(new PrivateXServer);
    server->manager_ = options.manager;
    if (RunsOwnXServer(options.manager)) {
        if (!server->makeHome(error))
            return nullptr;
        if (LaunchOf(options.manager, server->home_).needsBus && !server->startBus(error))
            return nullptr;
        if (!server->startManager(error) || !server->awaitCompositorDisplay(error) || !server->awaitManager(error))
            return nullptr;
        return server;
    }
    if (!server->startServer(options, error))
        return nullptr;
    if (options.manager == WindowManager::None)
        return server;
    if (!server->makeHome(error))
        return nullptr;
    if (LaunchOf(options.manager, server->home_).needsBus && !server->startBus(error))
        return nullptr;
    if (!server->startManager(error) || !server->awaitManager(error))
        return nullptr;
    return server;
}

PrivateXServer::~PrivateXServer()
{
    // The manager first, while its display and bus still stand.
    for (std::optional<ChildProcess>* child : {&managerProcess_, &bus_, &server_}) {
        if (*child) {
            (*child)->sendSignal(SIGTERM);
            if (!(*child)->waitForExit(Deadline(kPatience)))
                (*child)->sendSignal(SIGKILL);
        }
        child->reset();
    }
    if (reporter_ > 0)
        ::kill(reporter_, SIGTERM);
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

std::string PrivateXServer::managerLog() const
{
    std::ifstream log(home_ + "/manager.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    constexpr std::size_t kTail = 2000;
    return text.size() > kTail ? text.substr(text.size() - kTail) : text;
}

bool PrivateXServer::makeHome(std::string& error)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-xsession-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = "cannot make a home directory for the window manager";
        return false;
    }
    home_ = pattern;
    std::filesystem::create_directories(home_ + "/run");
    chmod((home_ + "/run").c_str(), 0700);
    const ManagerLaunch launch = LaunchOf(manager_, home_);
    for (const auto& [path, content] : launch.files) {
        const std::filesystem::path file = std::filesystem::path(home_) / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << content;
        if (content.starts_with("#!"))
            chmod(file.c_str(), 0755);
    }
    if (launch.unprivileged && geteuid() == 0) {
        // The home is the compositor's, who runs as nobody.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_))
            if (lchown(entry.path().c_str(), kNobody, kNobody) != 0)
                return false;
        if (chown(home_.c_str(), kNobody, kNobody) != 0) {
            error = "cannot give the compositor's home to nobody";
            return false;
        }
    }
    return true;
}

bool PrivateXServer::startServer(const Options& options, std::string& error)
{
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        error = "Xvfb is not installed";
        return false;
    }
    ChildProcess::Options spawn;
    spawn.argv = {xvfb, "-displayfd", "3", "-screen", "0",
                  std::to_string(options.width) + "x" + std::to_string(options.height) + "x" +
                      std::to_string(options.depth),
                  "-nolisten", "tcp", "-noreset"};
    spawn.argv.insert(spawn.argv.end(), options.serverArguments.begin(), options.serverArguments.end());
    spawn.stderrMode = ChildProcess::Stderr::Discard;
    spawn.discardStdout = true;
    std::string number;
    server_ = SpawnReporting(spawn, number, error);
    if (!server_)
        return false;
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        error = "Xvfb did not report a display";
        return false;
    }
    display_ = ":" + number;
    return true;
}

EnvironmentChanges PrivateXServer::managerEnvironment() const
{
    EnvironmentChanges environment = {
        {"DISPLAY", display_.empty() ? std::nullopt : std::optional<std::string>(display_)},
        {"HOME", home_},
        {"XDG_CONFIG_HOME", home_ + "/.config"},
        {"XDG_CACHE_HOME", home_ + "/.cache"},
        {"XDG_DATA_HOME", home_ + "/.local/share"},
        {"XDG_RUNTIME_DIR", home_ + "/run"},
        {"ICEWM_PRIVCFG", home_ + "/.icewm"},
        {"WAYLAND_DISPLAY", std::nullopt},
        {"DESKTOP_STARTUP_ID", std::nullopt},
        {"SESSION_MANAGER", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
        {"QT_QPA_PLATFORM", std::string("xcb")},
    };
    if (!busAddress_.empty())
        environment.emplace_back("DBUS_SESSION_BUS_ADDRESS", busAddress_);
    return environment;
}

bool PrivateXServer::startBus(std::string& error)
{
    // dbus-daemon itself rather than dbus-run-session: a direct child dies
    // with its starter and is ended by its own process id.
    const std::string daemon = FindProgram("dbus-daemon");
    if (daemon.empty()) {
        error = "dbus-daemon is not installed";
        return false;
    }
    ChildProcess::Options spawn;
    spawn.argv = {daemon, "--session", "--nofork", "--nopidfile", "--print-address=3"};
    spawn.environment = managerEnvironment();
    spawn.stderrMode = ChildProcess::Stderr::Discard;
    spawn.discardStdout = true;
    bus_ = SpawnReporting(spawn, busAddress_, error);
    if (!bus_)
        return false;
    if (busAddress_.empty()) {
        error = "dbus-daemon did not report its address";
        return false;
    }
    return true;
}

bool PrivateXServer::startManager(std::string& error)
{
    ManagerLaunch launch = LaunchOf(manager_, home_);
    std::string program = FindProgram(launch.argv[0]);
    if (program.empty()) {
        error = launch.argv[0] + " is not installed";
        return false;
    }
    if (launch.copyProgram) {
        // A plain copy carries no file capabilities.
        const std::string copy = home_ + "/" + std::filesystem::path(program).filename().string();
        std::error_code failed;
        std::filesystem::copy_file(program, copy, failed);
        if (failed) {
            error = "cannot copy " + program + ": " + failed.message();
            return false;
        }
        program = copy;
    }
    launch.argv[0] = program;
    ChildProcess::Options spawn;
    spawn.argv = launch.argv;
    spawn.environment = managerEnvironment();
    for (const auto& [name, value] : launch.environment)
        spawn.environment.emplace_back(name, value);
    if (launch.unprivileged && geteuid() == 0) {
        const std::string setpriv = FindProgram("setpriv");
        if (setpriv.empty()) {
            error = "setpriv is not installed";
            return false;
        }
        spawn.argv.insert(spawn.argv.begin(), {setpriv, "--reuid=" + std::to_string(kNobody),
                                               "--regid=" + std::to_string(kNobody), "--clear-groups", "--"});
        const passwd* user = getpwuid(geteuid());
        spawn.environment.emplace_back("KELVARO_SESSION_USER", std::string(user != nullptr ? user->pw_name : "root"));
    }
    spawn.logPath = home_ + "/manager.log";
    managerProcess_ = ChildProcess::Spawn(spawn, error);
    return managerProcess_.has_value();
}

bool PrivateXServer::awaitManager(std::string& error)
{
    std::unique_ptr<XObserver> observer = XObserver::Connect(display_, error);
    if (!observer)
        return false;
    const std::string name = NameOf(manager_);
    const Deadline deadline(kManagerStart);
    const auto gone = [&] { return managerProcess_->exitStatus().has_value(); };
    // Announced: it holds the ICCCM selection, or its EWMH check window
    // names itself.
    const bool announces = LaunchOf(manager_, home_).announces;
    const bool announced = !announces || WaitUntil(deadline, [&] {
        return gone() || observer->managerSelectionOwner().has_value() || observer->windowManager().has_value();
    }, milliseconds{20});
    if (gone() || !announced) {
        error = name + " did not start on " + display_ + ": " + managerLog();
        return false;
    }
    // Managing: a probe window gets a WM_STATE. One mapped while the
    // manager still starts may never be, so each try maps a fresh one.
    bool managing = false;
    while (!managing && !deadline.passed() && !gone()) {
        const xcb_window_t probe = observer->createProbeWindow();
        managing = WaitUntil(Deadline(milliseconds(500)), [&] { return observer->wmState(probe) >= 0; },
                             milliseconds{10});
        observer->destroyWindow(probe);
    }
    if (!managing) {
        error = name + " on " + display_ + " does not manage windows: " + managerLog();
        return false;
    }
    std::this_thread::sleep_for(kSettle);
    if (gone()) {
        error = name + " ended on " + display_ + ": " + managerLog();
        return false;
    }
    return true;
}

bool PrivateXServer::awaitCompositorDisplay(std::string& error)
{
    const ManagerLaunch launch = LaunchOf(manager_, home_);
    const std::string name = NameOf(manager_);
    std::string xauthority;
    const auto reported = [&] {
        if (launch.displayFile.empty()) {
            // "xserver listening on display :N" in the compositor's log.
            const std::string log = managerLog();
            const std::size_t at = log.find("listening on display :");
            if (at == std::string::npos)
                return false;
            const std::size_t number = at + std::string("listening on display ").size();
            const std::size_t end = log.find_first_not_of("0123456789", number + 1);
            if (end == std::string::npos)
                return false;
            display_ = log.substr(number, end - number);
            return display_.size() > 1;
        }
        std::ifstream file(launch.displayFile);
        std::string display, pid;
        if (!std::getline(file, display) || !std::getline(file, xauthority) || !std::getline(file, pid))
            return false;
        display_ = display;
        reporter_ = static_cast<pid_t>(std::atol(pid.c_str()));
        return !display_.empty();
    };
    const Deadline deadline(kManagerStart);
    if (!WaitUntil(deadline, [&] { return reported() || managerProcess_->exitStatus().has_value(); },
                   milliseconds{20}) ||
        display_.empty()) {
        error = name + " did not say where its X server is: " + managerLog();
        return false;
    }
    // Every X client of the test (observers, the program) must get in.
    if (!xauthority.empty())
        setenv("XAUTHORITY", xauthority.c_str(), 1);
    return true;
}

void PrivateXServer::kill()
{
    if (!server_ && managerProcess_) {
        // The compositor holds the X server: ending it ends Xwayland.
        managerProcess_->sendSignal(SIGKILL);
        managerProcess_->waitForExit(Deadline(kPatience));
        return;
    }
    if (!server_)
        return;
    server_->sendSignal(SIGKILL);
    server_->waitForExit(Deadline(kPatience));
    // What the server would have removed on a clean exit.
    const std::string number = display_.substr(1);
    unlink(("/tmp/.X" + number + "-lock").c_str());
    unlink(("/tmp/.X11-unix/X" + number).c_str());
}

} // namespace kelvaro::xtest
