#include "tools/snapshot/window_capture.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/process/process_entry.h"
#include "platform/core/desktop.h"
#include "platform/backends/headless/headless_backend.h"
#include "platform/backends/scaling/scaled_geometry.h"
#include "platform/backends/scaling/scaling_backend.h"
#include "platform/api/messages.h"

namespace snapshot {

namespace {

// The program's main window is the first surface it creates.
constexpr platform::SurfaceId kMainSurface = 1;

// A run that is still going this long after the close request is stuck.
constexpr Milliseconds kGraceAfterClose{10'000};

std::string Describe(Milliseconds t) { return std::to_string(t.count()) + " ms"; }

} // namespace

CaptureResult CaptureMainWindow(const std::vector<Milliseconds>& moments, platform::ScaleFactor desktopScale,
                                platform::ColorScheme scheme, const CaptureExtras& extras)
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
    // English unless a language is asked for. gettext follows LANGUAGE only
    // in a locale other than C, hence C.UTF-8 for a translated picture.
    if (extras.language.empty()) {
        unsetenv("LANGUAGE");
        setenv("LC_ALL", "C", 1);
    } else {
        setenv("LANGUAGE", extras.language.c_str(), 1);
        setenv("LC_ALL", "C.UTF-8", 1);
    }

    // A screen as large as the default one in logical pixels, whatever the scale.
    auto owned = std::make_unique<platform::HeadlessBackend>(platform::scaling::ToPhysical(RECT{0, 0, 1024, 768}, desktopScale));
    platform::HeadlessBackend& backend = *owned;
    backend.setDesktopScale(desktopScale);
    backend.setColorScheme(scheme);
    const Milliseconds closeAt = moments.back() + Milliseconds{1};
    backend.setTimeLimit(closeAt + kGraceAfterClose);
    platform::Desktop desktop(std::make_unique<platform::ScalingBackend>(std::move(owned)));
    desktop.setLocaleDirectory(KELVARO_LOCALE_BUILD_DIR);
    if (extras.windowMenu)
        backend.key(moments.front() - Milliseconds{10}, kMainSurface, VK_SPACE, platform::kAlt);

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
            WindowShot shot{t, s->screen, s->outer, {}};
            for (platform::SurfaceId id = kMainSurface + 1; id <= backend.surfaceCount(); ++id) {
                const platform::HeadlessBackend::Surface* popup = backend.surface(id);
                if (popup != nullptr && !popup->destroyed && popup->state != platform::SurfaceState::Hidden)
                    shot.popups.push_back(PopupShot{popup->screen, popup->outer});
            }
            result.shots.push_back(std::move(shot));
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
