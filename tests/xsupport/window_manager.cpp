#include "window_manager.h"

#include <fstream>
#include <iterator>

#include "child_process.h"

namespace kelvaro::xtest {

namespace {

struct Entry {
    WindowManager manager;
    const char* name;
    const char* program;
    bool ewmh;
};

const Entry kManagers[] = {
    {WindowManager::None, "bare", "", false},
    {WindowManager::Openbox, "openbox", "openbox", true},
    {WindowManager::Fluxbox, "fluxbox", "fluxbox", true},
    {WindowManager::Icewm, "icewm", "icewm", true},
    {WindowManager::Twm, "twm", "twm", false},
    {WindowManager::I3Tiled, "i3_tiled", "i3", true},
    {WindowManager::I3Floating, "i3_floating", "i3", true},
    {WindowManager::Xfwm4, "xfwm4", "xfwm4", true},
    {WindowManager::Metacity, "metacity", "metacity", true},
    {WindowManager::Marco, "marco", "marco", true},
    {WindowManager::Mutter, "mutter", "mutter", true},
    {WindowManager::Kwin, "kwin", "kwin_x11", true},
    {WindowManager::Weston, "weston", "weston", true},
    {WindowManager::Sway, "sway", "sway", true},
    {WindowManager::KwinWayland, "kwin_wayland", "kwin_wayland", true},
    {WindowManager::MutterWayland, "mutter_wayland", "mutter", true},
};

constexpr const char* kWaylandSocket = "kelvaro-wayland";
constexpr const char* kDisplayFile = "display-report";
constexpr const char* kReportScript = "report-display";

const Entry& EntryOf(WindowManager manager)
{
    for (const Entry& entry : kManagers)
        if (entry.manager == manager)
            return entry;
    return kManagers[0];
}

// i3 without a bar, so the whole screen is the work area as on the other
// managers; floating puts every window in the floating layer.
std::string I3Config(bool floating)
{
    std::string config = "# i3 config file (v4)\n"
                         "font pango:monospace 8\n"
                         "focus_follows_mouse no\n";
    if (floating)
        config += "for_window [class=\".*\"] floating enable\n";
    return config;
}

// The system's twmrc, with windows that name no position of their own
// placed at random instead of by the user with the pointer.
std::string TwmConfig()
{
    std::ifstream system("/etc/X11/twm/system.twmrc");
    std::string rest((std::istreambuf_iterator<char>(system)), std::istreambuf_iterator<char>());
    return "RandomPlacement\n" + rest;
}

// sway with its Xwayland, on one headless output as large as the other
// sessions' screens, and nothing else started.
std::string SwayConfig(const std::string& home)
{
    return "xwayland enable\n"
           "output HEADLESS-1 resolution 1280x1024\n"
           "focus_follows_mouse no\n"
           "exec " + home + "/" + kReportScript + "\n";
}

// The compositors' animations would keep the screen from showing the window
// as it is; the accessibility settings turn them off, for mutter as for kwin.
void TurnOffAnimations(ManagerLaunch& launch)
{
    launch.environment.emplace_back("GSETTINGS_BACKEND", "keyfile");
    launch.files.emplace_back(".config/glib-2.0/settings/keyfile",
                              "[org/gnome/desktop/interface]\nenable-animations=false\n");
}

void LaunchCompositor(ManagerLaunch& launch, const std::string& home)
{
    launch.compositor = true;
    launch.displayFile = home + "/" + kDisplayFile;
    launch.files.emplace_back(kReportScript, DisplayReportScript(launch.displayFile));
}

} // namespace

std::string DisplayReportScript(const std::string& path)
{
    return "#!/bin/sh\n"
           "# Another user's compositor lets the session's own user in.\n"
           "[ -n \"$KELVARO_SESSION_USER\" ] && xhost \"+SI:localuser:$KELVARO_SESSION_USER\" >/dev/null 2>&1\n"
           "printf '%s\\n%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" \"$$\" > '" + path + ".new'\n"
           "mv '" + path + ".new' '" + path + "'\n"
           "exec sleep 100000\n";
}

bool RunsOwnXServer(WindowManager manager)
{
    return manager != WindowManager::None && LaunchOf(manager, "/").compositor;
}

const char* NameOf(WindowManager manager) { return EntryOf(manager).name; }

std::optional<WindowManager> WindowManagerNamed(const std::string& name)
{
    if (name == "none")
        return WindowManager::None;
    for (const Entry& entry : kManagers)
        if (name == entry.name)
            return entry.manager;
    return std::nullopt;
}

const std::vector<WindowManager>& EveryWindowManager()
{
    static const std::vector<WindowManager> all = [] {
        std::vector<WindowManager> managers;
        for (const Entry& entry : kManagers)
            managers.push_back(entry.manager);
        return managers;
    }();
    return all;
}

bool FollowsEwmh(WindowManager manager) { return EntryOf(manager).ewmh; }

bool IsInstalled(WindowManager manager)
{
    return manager == WindowManager::None || !FindProgram(EntryOf(manager).program).empty();
}

ManagerLaunch LaunchOf(WindowManager manager, const std::string& home)
{
    ManagerLaunch launch;
    switch (manager) {
    case WindowManager::None:
        break;
    case WindowManager::Openbox:
        launch.argv = {"openbox", "--sm-disable"};
        break;
    case WindowManager::Fluxbox:
        launch.argv = {"fluxbox", "-no-toolbar", "-no-slit"};
        break;
    case WindowManager::Icewm:
        // Its own taskbar would be a panel; the tests add one where they want it.
        launch.argv = {"icewm"};
        launch.files = {{".icewm/preferences", "ShowTaskBar=0\n"}};
        break;
    case WindowManager::Twm:
        // twm holds neither the ICCCM selection nor an EWMH check window.
        launch.argv = {"twm", "-f", home + "/twmrc"};
        launch.announces = false;
        launch.files = {{"twmrc", TwmConfig()}};
        break;
    case WindowManager::I3Tiled:
    case WindowManager::I3Floating:
        launch.argv = {"i3", "-c", home + "/i3.config"};
        launch.files = {{"i3.config", I3Config(manager == WindowManager::I3Floating)}};
        break;
    case WindowManager::Xfwm4:
        launch.argv = {"xfwm4", "--compositor=off", "--sm-client-disable"};
        launch.needsBus = true;
        break;
    case WindowManager::Metacity:
        launch.argv = {"metacity", "--replace"};
        launch.needsBus = true;
        break;
    case WindowManager::Marco:
        launch.argv = {"marco", "--replace", "--no-composite"};
        launch.needsBus = true;
        break;
    case WindowManager::Mutter:
        launch.argv = {"mutter", "--x11", "--replace", "--sm-disable"};
        launch.needsBus = true;
        // Its compositor fades and zooms windows in and out; the screen
        // shows the window as it is only once that is over, so the session
        // turns the animations off, as the accessibility settings do.
        TurnOffAnimations(launch);
        break;
    case WindowManager::Kwin:
        launch.argv = {"kwin_x11", "--replace"};
        launch.needsBus = true;
        break;
    case WindowManager::Weston:
        // Weston starts no client of its own; it names its display in its log.
        launch.argv = {"weston", "--backend=headless-backend.so", "--xwayland", "--width=1280", "--height=1024",
                       std::string("--socket=") + kWaylandSocket};
        launch.compositor = true;
        break;
    case WindowManager::Sway:
        launch.argv = {"sway", "-c", home + "/sway.config"};
        launch.unprivileged = true;
        launch.environment = {{"WLR_BACKENDS", "headless"}, {"WLR_LIBINPUT_NO_DEVICES", "1"},
                              {"WLR_RENDERER", "pixman"}};
        launch.files = {{"sway.config", SwayConfig(home)}};
        LaunchCompositor(launch, home);
        break;
    case WindowManager::KwinWayland:
        // The installed binary carries a file capability that a container
        // may refuse to execute; the session runs a copy without it.
        launch.argv = {"kwin_wayland", "--virtual", "--xwayland", "--width", "1280", "--height", "1024",
                       "--socket", kWaylandSocket, home + "/" + kReportScript};
        launch.needsBus = true;
        launch.copyProgram = true;
        LaunchCompositor(launch, home);
        break;
    case WindowManager::MutterWayland:
        // mutter ends when the command it starts ends: the report script
        // waits until it is ended.
        launch.argv = {"mutter", "--wayland", "--headless", "--virtual-monitor", "1280x1024", "--wayland-display",
                       kWaylandSocket, "--", home + "/" + kReportScript};
        launch.needsBus = true;
        TurnOffAnimations(launch);
        LaunchCompositor(launch, home);
        break;
    }
    return launch;
}

} // namespace kelvaro::xtest
