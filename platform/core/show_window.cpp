#include "platform/core/show_window.h"

#include <optional>

#include "platform/api/messages.h"
#include "platform/api/window_styles.h"
#include "platform/core/desktop.h"
#include "platform/core/window_geometry.h"
#include "platform/core/window_messages.h"

namespace platform {
namespace {

struct ShowCommand {
    bool show = true;
    std::optional<Placement> placement;  // none: keep the current one
    enum class Activation { Activate, Keep, Deactivate } activation = Activation::Activate;
};

std::optional<ShowCommand> Decode(int command, const Window& window)
{
    using A = ShowCommand::Activation;
    const Placement restored =
        window.minimized() && window.restoreToMaximized() ? Placement::Maximized : Placement::Normal;
    switch (command) {
    case SW_HIDE:
        return ShowCommand{false, std::nullopt, A::Deactivate};
    case SW_SHOWNORMAL:
        return ShowCommand{true, Placement::Normal, A::Activate};
    case SW_SHOWMINIMIZED:
        return ShowCommand{true, Placement::Minimized, A::Activate};
    case SW_SHOWMAXIMIZED:
        return ShowCommand{true, Placement::Maximized, A::Activate};
    case SW_SHOWNOACTIVATE:
        return ShowCommand{true, Placement::Normal, A::Keep};
    case SW_SHOW:
        return ShowCommand{true, std::nullopt, A::Activate};
    case SW_MINIMIZE:
    case SW_FORCEMINIMIZE:
        // Minimising hands activation on to the next window.
        return ShowCommand{true, Placement::Minimized, A::Deactivate};
    case SW_SHOWMINNOACTIVE:
        return ShowCommand{true, Placement::Minimized, A::Keep};
    case SW_SHOWNA:
        return ShowCommand{true, std::nullopt, A::Keep};
    case SW_RESTORE:
        return ShowCommand{true, window.minimized() || window.maximized() ? restored : Placement::Normal,
                           A::Activate};
    default:
        return std::nullopt;
    }
}

} // namespace

bool ShowWindowInternal(Window& shownWindow, int command)
{
    Desktop& desktop = Desktop::get();
    Window* window = &shownWindow;
    if (window->destroying())
        return false;
    const HWND handle = window->handle();
    const bool wasVisible = window->shown();

    // SW_SHOWDEFAULT takes the state the process was started with.
    if (command == SW_SHOWDEFAULT) {
        const STARTUPINFOA& startup = desktop.startupInfo();
        const bool given = (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 && startup.wShowWindow != SW_SHOWDEFAULT;
        command = given ? startup.wShowWindow : SW_SHOWNORMAL;
    }
    std::optional<ShowCommand> show = Decode(command, *window);
    if (!show)
        return wasVisible;

    if (!show->show) {
        if (!window->shown())
            return false;
        Send(*window, WM_SHOWWINDOW, FALSE, 0);
        if ((window = desktop.find(handle)) == nullptr)
            return true;
        desktop.hide(*window);
        return true;
    }

    const bool activate = show->activation == ShowCommand::Activation::Activate;
    if (!window->shown()) {
        Send(*window, WM_SHOWWINDOW, TRUE, 0);
        if ((window = desktop.find(handle)) == nullptr)
            return false;
        window->setShown(true);
        RepaintWholeWindow(*window);
        desktop.windowChanged(handle);
    }

    if (show->placement && *show->placement != window->placement())
        SetPlacementInternal(*window, *show->placement, Origin::Program);
    if ((window = desktop.find(handle)) == nullptr)
        return wasVisible;
    desktop.backend().setState(window->surface(), ToSurfaceState(window->placement()), activate);

    if (activate)
        desktop.activate(handle);
    else if (show->activation == ShowCommand::Activation::Deactivate && desktop.activeWindow() == handle)
        desktop.activate(nullptr);
    return wasVisible;
}

} // namespace platform
