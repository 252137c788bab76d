// One run of the real kelvaro binary on a test display, and what can be seen
// of it from outside: its main window, the window's parts (laid out by the
// platform's own frame layout, so a click lands where the user would aim),
// whether the greeting is on screen, and its message boxes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"
#include "platform/core/frame_layout.h"
#include "screen_image.h"
#include "x_observer.h"

namespace kelvaro::e2e {

// The display, the observer and the processes come from the X test support.
using namespace kelvaro::xtest;

// What the client area shows.
enum class Greeting {
    Shown,     // black text in the top rows, white everywhere else
    Blank,     // white all over
    Other,     // anything else: covered, half drawn, garbage
    Unseen,    // no pixels: the window is not on screen
};
const char* NameOf(Greeting greeting);

class KelvaroInstance {
public:
    // Starts the binary with DISPLAY=`display` and the environment changes.
    static std::unique_ptr<KelvaroInstance> Launch(XObserver* observer, const std::string& display,
                                                   const EnvironmentChanges& changes, std::string& error,
                                                   ChildProcess::Stderr stderrMode = ChildProcess::Stderr::Capture);
    // The same for another copy of the program, at `binary`.
    static std::unique_ptr<KelvaroInstance> LaunchBinary(XObserver* observer, const std::string& display,
                                                         const std::string& binary, const EnvironmentChanges& changes,
                                                         std::string& error);
    // The same, run by `wrapper` (a program and its arguments, such as
    // prlimit with a limit), which must exec the binary in its own process.
    static std::unique_ptr<KelvaroInstance> LaunchUnder(XObserver* observer, const std::string& display,
                                                        const std::vector<std::string>& wrapper,
                                                        const EnvironmentChanges& changes, std::string& error);
    // Starts the binary with only the environment changes (for runs that
    // must fail before any window exists).
    static std::unique_ptr<KelvaroInstance> LaunchWithoutDisplay(const EnvironmentChanges& changes,
                                                                 std::string& error);

    ChildProcess& process() { return process_; }
    pid_t pid() const { return process_.pid(); }
    Clock::time_point startedAt() const { return process_.startedAt(); }

    // The main window: the program's window titled "Kelvaro" that is no
    // one's transient. False at the deadline.
    bool waitForWindow(const Deadline& deadline);
    xcb_window_t window() const { return window_; }
    // Waits for the main window to become viewable, and notes when it did.
    bool waitForMapped(const Deadline& deadline);
    std::optional<Clock::time_point> mappedAt() const { return mappedAt_; }

    std::optional<RECT> rect();
    // The frame layout for the window's current size. The parts lie in the
    // same places in every state; the state decides what clicks on them do.
    platform::FrameLayout layout(platform::FrameState state = platform::FrameState::Normal);
    // The root position of the middle of `part` (window coordinates).
    POINT rootPoint(const RECT& part);
    POINT rootPoint(POINT windowPoint);
    // A point on the caption clear of the buttons and the icon: where a user
    // grabs the window to move it.
    POINT captionGrabPoint();

    // The whole window as the screen shows it.
    std::optional<ScreenImage> shot();
    // The client area's top-left corner, where the greeting goes: all of a
    // 75 x 75 window's client area, a corner of a maximised one's.
    RECT greetingArea();
    Greeting greeting();
    // The caption band's colour (navy while active, grey while not); null
    // when the window is not on screen.
    std::optional<Rgb> captionColour();
    // Drawn whole for the size the window has on the server: the caption
    // buttons where the layout for that size puts them, the caption band in
    // one of its colours, and a client area of white and the greeting's dark
    // text only. A platform whose idea of the size differs shows garbage.
    bool drawnForItsSize();
    static Greeting Classify(const ScreenImage& area);
    // Polls the screen until the client area shows `wanted`; when it first did.
    std::optional<Clock::time_point> waitForGreeting(Greeting wanted, const Deadline& deadline);

    struct Change {
        Greeting greeting;
        Clock::time_point at;
    };
    // Watches the client area until the deadline or until it has changed
    // `changes` times. The first entry is what it showed at the start.
    std::vector<Change> watchGreeting(const Deadline& deadline, int changes = 1000);

    // Bytes of System V shared memory the program made and still has
    // attached (the images it shares with the server).
    std::size_t sharedMemoryBytes() const;

    // The program's viewable windows transient for the main window.
    std::vector<xcb_window_t> messageBoxes();

    // Milliseconds from the start of the process to `when`.
    long long sinceStart(Clock::time_point when) const { return MillisecondsBetween(startedAt(), when); }

private:
    KelvaroInstance(XObserver* observer, ChildProcess process);
    // Starts the program with a clean environment plus `changes`.
    static std::unique_ptr<KelvaroInstance> Spawn(XObserver* observer, const EnvironmentChanges& changes,
                                                  std::string& error, ChildProcess::Stderr stderrMode,
                                                  const std::string& binary = {},
                                                  const std::vector<std::string>& wrapper = {});

    XObserver* observer_;
    ChildProcess process_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::optional<Clock::time_point> mappedAt_;
};

} // namespace kelvaro::e2e
