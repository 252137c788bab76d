#include "platform/session/end_session.h"

#include <vector>

#include "platform/api/message_api.h"
#include "platform/api/messages.h"

namespace platform {
namespace {

// A window a message of the round may still go to: alive and not on its
// way out. All of the platform's windows are top-level.
bool Reachable(HWND handle)
{
    const Window* window = Desktop::windowOf(handle);
    return window != nullptr && !window->destroying();
}

} // namespace

bool QueryEndSession(Desktop& desktop, LPARAM reason)
{
    // A copy: an answer may open a window (a "save changes?" box) or close one.
    const std::vector<HWND> windows = desktop.windows();
    for (HWND handle : windows) {
        if (Reachable(handle) && SendMessageA(handle, WM_QUERYENDSESSION, 0, reason) == FALSE)
            return false;
    }
    return true;
}

void SendEndSession(Desktop& desktop, bool ending, LPARAM reason)
{
    const std::vector<HWND> windows = desktop.windows();
    for (HWND handle : windows) {
        if (Reachable(handle))
            SendMessageA(handle, WM_ENDSESSION, ending ? TRUE : FALSE, reason);
    }
}

} // namespace platform
