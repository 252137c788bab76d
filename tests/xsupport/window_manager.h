// The window managers the tests run the program under, and how each is
// started on a private display: its command line, whether it needs a
// session bus, and the few settings files that keep it from adding a panel
// of its own or asking the user where to put a window.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelvaro::xtest {

enum class WindowManager {
    None,
    Openbox,
    Fluxbox,
    Icewm,
    Twm,
    I3Tiled,
    I3Floating,
    Xfwm4,
    Metacity,
    Marco,
    Mutter,
    Kwin,
    // Wayland compositors, each with its own Xwayland as the X server.
    Weston,
    Sway,
    KwinWayland,
    MutterWayland,
};

// "bare" for None, else the manager's name ("i3_tiled", "kwin", ...): the
// names test cases and the known-faults table use.
const char* NameOf(WindowManager manager);
// The manager a name stands for ("none" and "bare" both mean None).
std::optional<WindowManager> WindowManagerNamed(const std::string& name);
// Every manager, None first.
const std::vector<WindowManager>& EveryWindowManager();
// Whether the manager follows EWMH (_NET_WM_STATE, _NET_ACTIVE_WINDOW, ...)
// or only ICCCM.
bool FollowsEwmh(WindowManager manager);
// Whether the manager's program is on $PATH.
bool IsInstalled(WindowManager manager);

struct ManagerLaunch {
    std::vector<std::string> argv;  // argv[0] is the program's name on $PATH
    bool needsBus = false;          // a private D-Bus session bus of its own
    // Whether it says it runs, by the WM_S<screen> selection or a check
    // window; one that does not is known to run once it manages a window.
    bool announces = true;
    // Files to write under the session's home first: relative path, content.
    std::vector<std::pair<std::string, std::string>> files;
    // Variables to set for it beside the session's own.
    std::vector<std::pair<std::string, std::string>> environment;
    // A Wayland compositor: it runs the X server itself (Xwayland) instead
    // of managing the session's Xvfb, and says where it is: in `displayFile`
    // (DISPLAY, XAUTHORITY and the reporter's process id, a line each,
    // written by the report script it starts), or, with no display file, in
    // its log as "listening on display :N".
    bool compositor = false;
    std::string displayFile;
    // Refuses to run as root (sway): the session runs it as nobody.
    bool unprivileged = false;
    // Run from a copy of the program (kwin_wayland: without the file
    // capability of the installed binary).
    bool copyProgram = false;
};

// The script a compositor starts as its first client, which writes
// DISPLAY, XAUTHORITY and its own process id to `path` and then waits to be
// ended; it lets the session's own user in when the compositor runs as
// another.
std::string DisplayReportScript(const std::string& path);

// Whether the manager runs its own X server (a Wayland compositor).
bool RunsOwnXServer(WindowManager manager);

// How to start `manager` (not None) with `home` as its home directory.
ManagerLaunch LaunchOf(WindowManager manager, const std::string& home);

} // namespace kelvaro::xtest
