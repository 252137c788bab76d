#include "tools/snapshot/snapshot_options.h"

#include <charconv>

#include "platform/backends/backend.h"

#include "platform/text/quoted_value.h"

namespace snapshot {

namespace {

constexpr int kMaxScale = 64;
constexpr int kMaxIconSize = 1024;
constexpr long long kMaxMoment = 24LL * 60 * 60 * 1000;  // a day of virtual time is plenty

// A whole decimal number in [low, high], or a UsageError naming the option.
long long Number(const std::string& option, const std::string& text, long long low, long long high)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw UsageError(option + " wants a whole number, not " + platform::QuotedValue(text));
    if (value < low || value > high)
        throw UsageError(option + " must be from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

// A desktop scale from 1 to the largest, in quarter steps: "2", "1.5", "1.25".
platform::ScaleFactor DesktopScale(const std::string& option, const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    const double quarters = value * platform::ScaleFactor::kSteps;
    if (text.empty() || error != std::errc() || stop != end || quarters != static_cast<int>(quarters) ||
        value < 1 || value > platform::kMaxDesktopScale)
        throw UsageError(option + " wants a scale from 1 to " + std::to_string(platform::kMaxDesktopScale) +
                         " in quarter steps (1.25, 1.5, 2), not " + platform::QuotedValue(text));
    return platform::ScaleFactor::FromQuarters(static_cast<int>(quarters));
}

void SetMode(SnapshotOptions& options, SnapshotMode mode, bool& modeSeen)
{
    if (modeSeen)
        throw UsageError("give only one of --at, --cycle and --icon");
    options.mode = mode;
    modeSeen = true;
}

} // namespace

SnapshotOptions ParseSnapshotOptions(const std::vector<std::string>& args)
{
    SnapshotOptions options;
    bool modeSeen = false;
    bool scaleSeen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= args.size())
                throw UsageError(arg + " wants a value");
            return args[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.mode = SnapshotMode::Help;
            return options;
        } else if (arg == "--at") {
            SetMode(options, SnapshotMode::Still, modeSeen);
            options.atMilliseconds = Number(arg, value(), 0, kMaxMoment);
        } else if (arg == "--cycle") {
            SetMode(options, SnapshotMode::Cycle, modeSeen);
        } else if (arg == "--icon") {
            SetMode(options, SnapshotMode::Icon, modeSeen);
            const std::string& size = value();
            options.iconSize = size == "scalable" ? kScalableIcon : static_cast<int>(Number(arg, size, 1, kMaxIconSize));
        } else if (arg == "--out") {
            options.outputPath = value();
            if (options.outputPath.empty())
                throw UsageError("--out wants a file name");
        } else if (arg == "--scale") {
            options.scale = static_cast<int>(Number(arg, value(), 1, kMaxScale));
            scaleSeen = true;
        } else if (arg == "--dpi-scale") {
            options.desktopScale = DesktopScale(arg, value());
        } else if (arg == "--desktop") {
            options.onDesktop = true;
        } else if (arg == "--high-contrast") {
            const std::string& scheme = value();
            if (scheme == "black")
                options.colorScheme = platform::ColorScheme::HighContrastBlack;
            else if (scheme == "white")
                options.colorScheme = platform::ColorScheme::HighContrastWhite;
            else
                throw UsageError("--high-contrast is black or white, not " + platform::QuotedValue(scheme));
        } else if (arg == "--window-menu") {
            options.windowMenu = true;
        } else if (arg == "--language") {
            options.language = value();
            // A language tag, never a path into the catalogs.
            if (options.language.empty() ||
                options.language.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_@.-0123456789") !=
                    std::string::npos ||
                options.language.find("..") != std::string::npos)
                throw UsageError("--language wants a language such as de or pt_BR, not " +
                                 platform::QuotedValue(options.language));
        } else {
            throw UsageError("unknown argument " + platform::QuotedValue(arg));
        }
    }
    if (!modeSeen)
        throw UsageError("say what to make: --at MS, --cycle or --icon SIZE");
    if (options.outputPath.empty())
        throw UsageError("--out FILE is missing");
    if (options.mode == SnapshotMode::Icon && (scaleSeen || options.onDesktop))
        throw UsageError("--icon takes neither --scale nor --desktop");
    if (options.mode == SnapshotMode::Icon && options.colorScheme != platform::ColorScheme::Classic)
        throw UsageError("--icon takes no --high-contrast: the icon has colours of its own");
    if (options.mode == SnapshotMode::Icon && options.desktopScale != platform::ScaleFactor(1))
        throw UsageError("--icon takes no --dpi-scale: the icon comes in sizes of its own");
    if (options.mode != SnapshotMode::Still && options.windowMenu)
        throw UsageError("--window-menu goes with --at");
    if (options.mode == SnapshotMode::Icon && !options.language.empty())
        throw UsageError("--icon takes no --language: the icon has no words");
    return options;
}

std::string SnapshotUsage()
{
    return "usage: kelvaro-snapshot --at MS --out FILE.png [--scale N] [--dpi-scale S] [--desktop]\n"
           "                        [--high-contrast black|white]\n"
           "                        [--window-menu] [--language LANG]\n"
           "       kelvaro-snapshot --cycle --out FILE.gif [--scale N] [--dpi-scale S] [--desktop]\n"
           "                        [--high-contrast black|white]\n"
           "       kelvaro-snapshot --icon SIZE --out FILE.png\n"
           "       kelvaro-snapshot --icon scalable --out FILE.svg\n"
           "\n"
           "Runs Kelvaro on a display in memory with a virtual clock and writes what\n"
           "a user would see.\n"
           "  --at MS      the window MS milliseconds after start-up, as PNG\n"
           "  --cycle      one blink cycle as a looping GIF, each frame shown 500 ms\n"
           "  --icon SIZE  the application icon, SIZE pixels square (1 to 1024), as PNG\n"
           "               with alpha; \"scalable\" draws it as SVG\n"
           "  --scale N    enlarge N times, nearest neighbour (1 to 64)\n"
           "  --dpi-scale S  run on a desktop scaled S times (1 to 8 in quarter steps:\n"
           "               1.25, 1.5, 2), as Xft.dpi 96 x S\n"
           "               asks: the platform shows the window S times as large\n"
           "  --desktop    show the window at its screen position on the desktop\n"
           "  --high-contrast black|white\n"
           "               on a desktop whose theme asks for high contrast: the system\n"
           "               colours of High Contrast Black or White\n"
           "  --window-menu  with --at: the window menu open, as Alt+Space opens it\n"
           "               just before the moment\n"
           "  --language LANG  the platform's strings in LANG (de, fr, ru, ...), as\n"
           "               LANGUAGE names it; English without it\n";
}

} // namespace snapshot
