// kelvaro-snapshot: pictures of Kelvaro made by Kelvaro's own renderer.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/gfx/icons.h"
#include "tools/snapshot/desktop_scene.h"
#include "tools/snapshot/gif_writer.h"
#include "tools/snapshot/png_writer.h"
#include "tools/snapshot/scaling.h"
#include "tools/snapshot/snapshot_options.h"
#include "tools/snapshot/svg_writer.h"
#include "tools/snapshot/window_capture.h"

namespace {

using snapshot::Milliseconds;

// One blink cycle as the user sees it from start-up: the window stays blank
// until the first tick at 500 ms, shows the greeting until the tick at
// 1000 ms, and so on. Each frame is taken in the middle of its half period,
// away from the ticks, and shown for the half period; looping the two gives
// the program's own rhythm.
constexpr Milliseconds kBlinkHalfPeriod{500};
const std::vector<Milliseconds> kCycleMoments{Milliseconds{250}, Milliseconds{750}};

platform::Bitmap Present(const snapshot::WindowShot& shot, const snapshot::SnapshotOptions& options)
{
    std::vector<snapshot::PlacedWindow> over;
    for (const snapshot::PopupShot& popup : shot.popups)
        over.push_back(snapshot::PlacedWindow{&popup.pixels, popup.outer});
    // A window with another over it is shown on its patch of desktop, so
    // that both are seen.
    platform::Bitmap picture = options.onDesktop || !over.empty()
                                   ? snapshot::WindowsOnDesktop(shot.pixels, shot.outer, over)
                                   : shot.pixels;
    return snapshot::ScaleNearest(picture, options.scale);
}

void MakeStill(const snapshot::SnapshotOptions& options)
{
    const snapshot::CaptureResult run = snapshot::CaptureMainWindow(
        {Milliseconds{options.atMilliseconds}}, options.desktopScale, options.colorScheme,
        snapshot::CaptureExtras{options.windowMenu, options.language});
    snapshot::WritePng(options.outputPath, Present(run.shots.front(), options));
}

void MakeCycle(const snapshot::SnapshotOptions& options)
{
    const snapshot::CaptureResult run =
        snapshot::CaptureMainWindow(kCycleMoments, options.desktopScale, options.colorScheme,
                                    snapshot::CaptureExtras{false, options.language});
    std::vector<snapshot::GifFrame> frames;
    for (const snapshot::WindowShot& shot : run.shots)
        frames.push_back(snapshot::GifFrame{Present(shot, options), static_cast<int>(kBlinkHalfPeriod.count() / 10)});
    snapshot::WriteGif(options.outputPath, frames);
}

void MakeIcon(const snapshot::SnapshotOptions& options)
{
    // The scalable icon is the large art, whose pixels SVG keeps square.
    if (options.iconSize == snapshot::kScalableIcon) {
        const platform::Icon& art = platform::ApplicationIcon(platform::IconSize::Large);
        snapshot::WriteSvg(options.outputPath, art.color, art.mask);
        return;
    }
    const platform::Icon icon = platform::ApplicationIconAt(options.iconSize);
    snapshot::WritePng(options.outputPath, icon.color, icon.mask);
}

} // namespace

int main(int argc, char** argv)
{
    snapshot::SnapshotOptions options;
    try {
        options = snapshot::ParseSnapshotOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const snapshot::UsageError& e) {
        std::fprintf(stderr, "kelvaro-snapshot: %s\n\n%s", e.what(), snapshot::SnapshotUsage().c_str());
        return 2;
    }

    try {
        switch (options.mode) {
        case snapshot::SnapshotMode::Help:
            std::fputs(snapshot::SnapshotUsage().c_str(), stdout);
            break;
        case snapshot::SnapshotMode::Still:
            MakeStill(options);
            break;
        case snapshot::SnapshotMode::Cycle:
            MakeCycle(options);
            break;
        case snapshot::SnapshotMode::Icon:
            MakeIcon(options);
            break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelvaro-snapshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
