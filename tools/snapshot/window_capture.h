// Runs the real program on the headless backend and records what the
// display shows of its main window at chosen moments of the virtual clock.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/backends/scale_factor.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/system_colors.h"
#include "platform/api/types.h"

namespace snapshot {

using Milliseconds = std::chrono::milliseconds;

// A window of the platform's own shown over the main one, such as its menu.
struct PopupShot {
    platform::Bitmap pixels;
    RECT outer{};  // screen coordinates
};

// One recorded moment: the window's pixels and where it stood on the screen.
struct WindowShot {
    Milliseconds at{};
    platform::Bitmap pixels;
    RECT outer{};  // screen coordinates
    std::vector<PopupShot> popups;  // in creation order, the top one last
};

// What else a capture asks of the run.
struct CaptureExtras {
    // Opens the window menu from the keyboard (Alt+Space) just before the
    // first moment.
    bool windowMenu = false;
    // The user's language, as LANGUAGE names it ("de", "ru"), with the
    // catalogs of the build that made the tool; empty for English.
    std::string language;
};

struct CaptureResult {
    std::vector<WindowShot> shots;  // in the order of `moments`
    RECT screen{};                  // the headless display's extent
};

// Starts the program with the normal show state, records the main window
// at each of `moments` (which must be increasing), then asks the window to
// close a moment after the last one, as a user clicking the close box
// would, and waits for the program to end. Throws std::runtime_error when
// the window is not on screen at a moment, when the run does not end by
// itself, or when the program's exit status is not 0.
//
// The program object is a process-wide global, so runs happen one after
// another, never at once.
//
// `desktopScale` is the scale the desktop reports; the shots are then what
// the display shows of the scaled window, in its own pixels. `scheme` is the
// system colour scheme the desktop's settings ask for.
CaptureResult CaptureMainWindow(const std::vector<Milliseconds>& moments, platform::ScaleFactor desktopScale = 1,
                                platform::ColorScheme scheme = platform::ColorScheme::Classic,
                                const CaptureExtras& extras = {});

} // namespace snapshot
