// The command line of kelvaro-snapshot.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backends/scale_factor.h"
#include "platform/gfx/system_colors.h"

namespace snapshot {

enum class SnapshotMode {
    Still,  // --at MS: a PNG of the window at one moment
    Cycle,  // --cycle: an animated GIF of one blink cycle
    Icon,   // --icon SIZE: the application icon as a PNG with transparency, or SVG
    Help,   // --help
};

// --icon scalable: the icon as SVG rather than pixels.
constexpr int kScalableIcon = 0;

struct SnapshotOptions {
    SnapshotMode mode = SnapshotMode::Help;
    long long atMilliseconds = 0;
    int iconSize = 0;  // pixels, or kScalableIcon
    int scale = 1;
    platform::ScaleFactor desktopScale;  // --dpi-scale: the desktop's own scale, which the platform applies
    bool onDesktop = false;
    platform::ColorScheme colorScheme = platform::ColorScheme::Classic;  // --high-contrast black|white
    bool windowMenu = false;  // --window-menu: with the window menu open
    std::string language;     // --language LANG: the platform's strings in LANG
    std::string outputPath;
};

// A command line that does not make sense; the message says why.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses the arguments after the program name. Throws UsageError.
SnapshotOptions ParseSnapshotOptions(const std::vector<std::string>& args);

// The usage text, for --help and after a usage error.
std::string SnapshotUsage();

} // namespace snapshot
