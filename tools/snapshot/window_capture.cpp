#include "tools/snapshot/window_capture.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/process/process_entry.h"
#include "platform/core/desktop.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/backends/scaling/scaling_backend.h"

namespace snapshot {

namespace {

// The program's main window is the first surface it creates.
constexpr platform::SurfaceId kMainSurface = 1;

// A run that is still going this long after the close request is stuck.
constexpr Milliseconds kGraceAfterClose{10'000};

std::string Describe(Milliseconds t) { return std::to_string(t.count()) + " ms"; }

} // namespace

CaptureResult CaptureMainWindow(const std::vector<Milliseconds>& moments, platform::ScaleFactor desktopScale,
                                platform::ColorScheme scheme)
{
    if (moments.empty())
        throw std::invalid_argument("nothing to capture: no moments given");
    for (std::size_t i = 0; i < moments.size(); ++i) {
        if (moments[i].count() < 0 || (i > 0 && moments[i] <= moments[i - 1]))
            throw std::invalid_argument("capture moments must be increasing and not negative");
    }

    // The picture is of the window as it normally opens, whatever the
    // environment of whoever makes it says.
    unsetenv("STARTUP_SHOW_WINDOW");

    // A screen as large as the default one in logical pixels, whatever the scale.
    auto owned = std::make_unique<platform::HeadlessBackend>(platform::scaling::ToPhysical(RECT{0, 0, 1024, 768}, desktopScale));
    platform::HeadlessBackend& backend = *owned;
    backend.setDesktopScale(desktopScale);
    backend.setColorScheme(scheme);
    const Milliseconds closeAt = moments.back() + Milliseconds{1};
    backend.setTimeLimit(closeAt + kGraceAfterClose);
    platform::Desktop desktop(std::make_unique<platform::ScalingBackend>(std::move(owned)));

    CaptureResult result;
    result.screen = backend.screenRect();
    std::string problem;
    for (Milliseconds t : moments) {
        backend.at(t, [&, t] {
            // Whatever was drawn before this moment reaches the display
            // before the loop sleeps; presenting once more makes sure.
            desktop.presentDamage();
            const platform::HeadlessBackend::Surface* s = backend.surface(kMainSurface);
            if (s == nullptr || s->destroyed || s->state == platform::SurfaceState::Hidden) {
                if (problem.empty())
                    problem = "the main window is not on screen at " + Describe(t);
                return;
            }
            result.shots.push_back(WindowShot{t, s->screen, s->outer});
        });
    }
    backend.requestClose(closeAt, kMainSurface);

    char name[] = "kelvaro";
    char* argv[] = {name, nullptr};
    int status = 0;
    try {
        status = platform::ProcessMain(1, argv);
    } catch (const platform::HeadlessStall&) {
        throw std::runtime_error("the program did not end within " + Describe(kGraceAfterClose) +
                                 " of the close request at " + Describe(closeAt));
    }
    if (status != 0)
        throw std::runtime_error("the program ended with status " + std::to_string(status) + ", not 0");
    if (!problem.empty())
        throw std::runtime_error(problem);
    if (result.shots.size() != moments.size())
        throw std::runtime_error("the program ended before " + Describe(moments.back()));
    return result;
}

} // namespace snapshot
