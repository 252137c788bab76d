// The real program on a real X server at logout: with the tests' own
// manager, whether losing the display after the session ended is an
// ordinary end; and with a desktop's own session manager, logging out
// through its own command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "child_process.h"
#include "private_x_server.h"
#include "test_session_manager.h"
#include "x_observer.h"

using namespace std::chrono_literals;
using kelvaro::sessiontest::TestSessionManager;
using kelvaro::xtest::ChildProcess;
using kelvaro::xtest::Deadline;
using kelvaro::xtest::ExitStatus;
using kelvaro::xtest::PrivateXServer;
using kelvaro::xtest::WindowManager;
using kelvaro::xtest::XObserver;
using Kind = TestSessionManager::Event::Kind;

namespace {

constexpr std::chrono::milliseconds kPatience = 5000ms;

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// How far the logout got before the display went.
enum class Before { Nothing, Agreed, AgreedThenCancelled };

struct DisplayLossCase {
    const char* name;
    Before before;
    bool quietEnd;
};

class DisplayLossAtLogoutTest : public ::testing::TestWithParam<DisplayLossCase> {};

TEST_P(DisplayLossAtLogoutTest, TheDisplayGoingWithTheSessionIsAnOrdinaryEnd)
{
    TestSessionManager manager;
    ASSERT_FALSE(manager.address().empty()) << manager.error();
    std::string error;
    std::unique_ptr<PrivateXServer> server = PrivateXServer::Start(WindowManager::None, error);
    ASSERT_TRUE(server) << error;
    std::unique_ptr<XObserver> observer = XObserver::Connect(server->display(), error);
    ASSERT_TRUE(observer) << error;

    ChildProcess::Options options;
    options.argv = {KELVARO_BINARY};
    options.environment = {{"DISPLAY", server->display()}, {"SESSION_MANAGER", manager.address()}};
    std::optional<ChildProcess> program = ChildProcess::Spawn(options, error);
    ASSERT_TRUE(program) << error;
    ASSERT_TRUE(manager.waitForEvent(Kind::Registered, kPatience)) << program->stderrText();
    ASSERT_TRUE(manager.waitFor(
        [&] {
            for (xcb_window_t window : observer->windowsOf(program->pid()))
                if (observer->viewable(window))
                    return true;
            return false;
        },
        kPatience));

    if (GetParam().before != Before::Nothing) {
        manager.saveYourself(true);
        ASSERT_TRUE(manager.waitForEvent(Kind::SaveDone, kPatience));
        ASSERT_FALSE(manager.last(Kind::InteractDone)->flag);
    }
    if (GetParam().before == Before::AgreedThenCancelled) {
        manager.cancelShutdown();
        // A plain save answered after the cancel: the cancel has been read.
        const std::size_t from = manager.events().size();
        manager.saveYourself(false);
        ASSERT_TRUE(manager.waitForEvent(Kind::SaveDone, kPatience, from));
    }
    observer.reset();
    server->kill();

    const std::optional<ExitStatus> status = program->waitForExit(Deadline(kPatience));
    ASSERT_TRUE(status) << "still running without its display";
    if (GetParam().quietEnd) {
        EXPECT_TRUE(status->exited && status->code == 0) << status->describe();
        EXPECT_EQ(program->stderrText(), "");
    } else {
        EXPECT_TRUE(status->exited && status->code == 1) << status->describe();
        EXPECT_NE(program->stderrText().find("lost the connection to the display"), std::string::npos)
            << program->stderrText();
    }
}

INSTANTIATE_TEST_SUITE_P(Logout, DisplayLossAtLogoutTest,
                         ::testing::Values(DisplayLossCase{"NoLogout", Before::Nothing, false},
                                           DisplayLossCase{"Agreed", Before::Agreed, true},
                                           DisplayLossCase{"Cancelled", Before::AgreedThenCancelled, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop's own session manager as a user's session runs it: on its own
// session bus, with a window manager, starting Kelvaro from the user's
// autostart folder. Logging out with the desktop's own command, without its
// dialog, ends Kelvaro with status 0 and nothing in the log.
struct Desktop {
    const char* name;
    const char* sessionManager;
    std::vector<std::string> arguments;
    std::vector<std::string> logout;
    // GNOME's wants a system bus; a private one stands in for it.
    bool systemBus;
    // The desktop's configuration for a session of one client, the window
    // manager, that saves nothing and asks nothing at logout.
    void (*configure)(const std::filesystem::path& home);
};

void ConfigureXfce(const std::filesystem::path& home)
{
    const std::filesystem::path channels = home / ".config/xfce4/xfconf/xfce-perchannel-xml";
    std::filesystem::create_directories(channels);
    std::ofstream(channels / "xfce4-session.xml") << R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-session" version="1.0">
  <property name="general" type="empty">
    <property name="FailsafeSessionName" type="string" value="Failsafe"/>
    <property name="SaveOnExit" type="bool" value="false"/>
  </property>
  <property name="sessions" type="empty">
    <property name="Failsafe" type="empty">
      <property name="IsFailsafe" type="bool" value="true"/>
      <property name="Count" type="int" value="1"/>
      <property name="Client0_Command" type="array"><value type="string" value="xfwm4"/></property>
      <property name="Client0_Priority" type="int" value="15"/>
      <property name="Client0_PerScreen" type="bool" value="false"/>
    </property>
  </property>
</channel>
)";
}

void ConfigureGnome(const std::filesystem::path& home)
{
    const std::filesystem::path data = home / ".local/share";
    std::filesystem::create_directories(data / "gnome-session/sessions");
    std::filesystem::create_directories(data / "applications");
    std::ofstream(data / "gnome-session/sessions/kelvaro-test.session")
        << "[GNOME Session]\nName=Kelvaro test\nRequiredComponents=kelvaro-test-wm;\n";
    std::ofstream(data / "applications/kelvaro-test-wm.desktop")
        << "[Desktop Entry]\nType=Application\nName=Window manager\nExec=metacity\nX-GNOME-AutoRestart=false\n";
}

class DesktopLogoutTest : public ::testing::TestWithParam<Desktop> {};

TEST_P(DesktopLogoutTest, LoggingOutEndsKelvaroQuietly)
{
    const Desktop& desktop = GetParam();
    const std::string session = kelvaro::xtest::FindProgram(desktop.sessionManager);
    const std::string logout = kelvaro::xtest::FindProgram(desktop.logout.front());
    const std::string busRunner = kelvaro::xtest::FindProgram("dbus-run-session");
    const std::string busDaemon = kelvaro::xtest::FindProgram("dbus-daemon");
    ASSERT_FALSE(session.empty() || logout.empty() || busRunner.empty() || busDaemon.empty())
        << desktop.sessionManager << ", its logout command and dbus-daemon are installed by scripts/deps.sh test";

    char pattern[] = "/tmp/kelvaro-desktop-session-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path home = pattern;
    struct Cleanup {
        std::filesystem::path path;
        ~Cleanup() { std::filesystem::remove_all(path); }
    } cleanup{home};
    const std::filesystem::path config = home / ".config";
    std::filesystem::create_directories(config / "autostart");
    std::filesystem::create_directories(home / "xdg");
    desktop.configure(home);
    // Kelvaro as the session starts it, through a script that keeps what a
    // session log would get and the exit status.
    const std::filesystem::path script = home / "kelvaro-in-session.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "cd '" << home.string() << "'\n"
                          << "echo \"$DBUS_SESSION_BUS_ADDRESS\" > bus.tmp && mv bus.tmp bus\n"
                          << "'" << KELVARO_BINARY << "' 2> stderr &\n"
                          << "echo $! > pid.tmp && mv pid.tmp pid\n"
                          << "wait $!\n"
                          << "echo $? > status.tmp && mv status.tmp status\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    std::ofstream(config / "autostart/kelvaro.desktop") << "[Desktop Entry]\nType=Application\nName=Kelvaro\nExec="
                                                        << script.string() << "\n";

    std::string error;
    std::unique_ptr<PrivateXServer> server = PrivateXServer::Start(WindowManager::None, error);
    ASSERT_TRUE(server) << error;
    std::unique_ptr<XObserver> observer = XObserver::Connect(server->display(), error);
    ASSERT_TRUE(observer) << error;

    kelvaro::xtest::EnvironmentChanges environment{
        {"DISPLAY", server->display()},
        {"HOME", home.string()},
        {"XDG_CONFIG_HOME", config.string()},
        // No system-wide autostart entries: only the window manager and Kelvaro.
        {"XDG_CONFIG_DIRS", (home / "xdg").string()},
        {"XDG_CACHE_HOME", (home / ".cache").string()},
        {"XDG_DATA_HOME", (home / ".local/share").string()},
        // GNOME looks for sessions in the data folders only.
        {"XDG_DATA_DIRS", (home / ".local/share").string() + ":/usr/local/share:/usr/share"},
        {"XDG_SESSION_TYPE", "x11"},
        {"SESSION_MANAGER", std::nullopt},
        {"DESKTOP_AUTOSTART_ID", std::nullopt},
        {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
    };
    std::optional<ChildProcess> systemBus;
    if (desktop.systemBus) {
        int address[2];
        ASSERT_EQ(pipe(address), 0);
        ChildProcess::Options options;
        options.argv = {busDaemon, "--session", "--nofork", "--print-address=3"};
        options.passAsFd3 = address[1];
        systemBus = ChildProcess::Spawn(options, error);
        close(address[1]);
        ASSERT_TRUE(systemBus) << error;
        std::string line;
        char c;
        while (read(address[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(address[0]);
        ASSERT_FALSE(line.empty()) << systemBus->stderrText();
        environment.push_back({"DBUS_SYSTEM_BUS_ADDRESS", line});
    }
    ChildProcess::Options options;
    options.argv = {busRunner, "--", session};
    options.argv.insert(options.argv.end(), desktop.arguments.begin(), desktop.arguments.end());
    options.environment = environment;
    options.logPath = (home / "session.log").string();
    std::optional<ChildProcess> running = ChildProcess::Spawn(options, error);
    ASSERT_TRUE(running) << error;

    const Deadline started(4 * kPatience);
    ASSERT_TRUE(kelvaro::xtest::WaitUntil(started, [&] { return std::filesystem::exists(home / "pid"); }))
        << ReadFile(home / "session.log");
    const pid_t pid = std::atoi(ReadFile(home / "pid").c_str());
    ASSERT_TRUE(kelvaro::xtest::WaitUntil(started, [&] {
        for (xcb_window_t window : observer->windowsOf(pid))
            if (observer->viewable(window))
                return true;
        return false;
    })) << "Kelvaro's window never appeared";

    // The user logs out, without the dialog.
    ChildProcess::Options logoutOptions;
    logoutOptions.argv = desktop.logout;
    logoutOptions.argv.front() = logout;
    logoutOptions.environment = environment;
    const std::string bus = ReadFile(home / "bus");
    logoutOptions.environment.push_back({"DBUS_SESSION_BUS_ADDRESS", bus.substr(0, bus.find('\n'))});
    std::optional<ChildProcess> command = ChildProcess::Spawn(logoutOptions, error);
    ASSERT_TRUE(command) << error;
    const std::optional<ExitStatus> logoutStatus = command->waitForExit(Deadline(kPatience));
    ASSERT_TRUE(logoutStatus && logoutStatus->exited && logoutStatus->code == 0) << command->stderrText();

    const bool ended =
        kelvaro::xtest::WaitUntil(Deadline(kPatience), [&] { return std::filesystem::exists(home / "status"); });
    ASSERT_TRUE(ended) << "Kelvaro is still running after the logout\n" << ReadFile(home / "session.log");
    EXPECT_EQ(ReadFile(home / "status"), "0\n");
    EXPECT_EQ(ReadFile(home / "stderr"), "");
    // The display is still there: Kelvaro ended because the session did.
    EXPECT_FALSE(observer->broken());
    EXPECT_TRUE(running->waitForExit(Deadline(kPatience)).has_value()) << desktop.sessionManager << " did not end";
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopLogoutTest,
    ::testing::Values(Desktop{"xfce", "xfce4-session", {}, {"xfce4-session-logout", "--logout"}, false, ConfigureXfce},
                      Desktop{"gnome",
                              "gnome-session",
                              {"--builtin", "--disable-acceleration-check", "--session=kelvaro-test"},
                              {"gnome-session-quit", "--logout", "--no-prompt"},
                              true,
                              ConfigureGnome}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
