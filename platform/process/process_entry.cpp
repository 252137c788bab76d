#include "platform/process/process_entry.h"

#include <memory>
#include <string>

#include "platform/accessibility/accessibility_bridge.h"
#include "platform/api/language_api.h"
#include "platform/api/window_styles.h"
#include "platform/backends/backend.h"
#include "platform/backends/scaling/scaling_backend.h"
#include "platform/core/desktop.h"
#include "platform/process/standard_streams.h"
#include "platform/process/startup_info.h"
#include "platform/session/session_client.h"

namespace platform {

std::unique_ptr<Desktop> StartDesktop()
{
    // Before anything opens a file: a closed standard error would otherwise
    // become the display connection, and a warning would corrupt it.
    if (!OpenClosedStandardStreams()) {
        ReportError("cannot open /dev/null for the closed standard streams");
        return nullptr;
    }
    std::string error;
    std::unique_ptr<Backend> backend = CreateDefaultBackend(error);
    if (!backend) {
        ReportError(error);
        return nullptr;
    }
    // The program lives in 96-DPI pixels; the display may be scaled.
    return std::make_unique<Desktop>(std::make_unique<ScalingBackend>(std::move(backend)));
}

int ProcessMain(int, char**)
{
    std::unique_ptr<Desktop> ownDesktop;
    if (!Desktop::exists() && (ownDesktop = StartDesktop()) == nullptr)
        return 1;
    // The user's language for the platform's own strings, as a program
    // takes it at its start, from the desktop's catalogs.
    UseUserLocale();
    // The windows on the accessibility bus, where there is one; it goes
    // before the desktop it follows.
    std::unique_ptr<accessibility::AccessibilityBridge> bridge;
    if (ownDesktop)
        bridge = std::make_unique<accessibility::AccessibilityBridge>(*ownDesktop);
    const STARTUPINFOA startup = ReadStartupInfo();
    Desktop::get().setStartupInfo(startup);
    const int showCommand = (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWDEFAULT;
    // Logout reaches the program's windows through the session manager, if
    // the desktop runs one; it goes before the desktop does.
    const std::unique_ptr<SessionClient> session = SessionClient::Connect(Desktop::get());
    char commandLine[] = "";
    return WinMain(nullptr, nullptr, commandLine, showCommand);
}

} // namespace platform
