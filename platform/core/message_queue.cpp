#include "platform/core/message_queue.h"

#include <algorithm>

#include "platform/api/messages.h"

namespace platform {

bool MessageFilter::matchesNumber(UINT message) const
{
    if (first == 0 && last == 0)
        return true;
    return message >= first && message <= last;
}

bool MessageFilter::matches(const MSG& msg) const
{
    if (window != nullptr && msg.hwnd != window)
        return false;
    return matchesNumber(msg.message);
}

void MessageQueue::postQuit(int exitCode)
{
    quitPending_ = true;
    quitCode_ = exitCode;
}

std::optional<MSG> MessageQueue::takeFrom(std::deque<MSG>& queue, const MessageFilter& filter, bool remove)
{
    // The usual case at every look: nothing waits.
    if (queue.empty())
        return std::nullopt;
    auto it = std::find_if(queue.begin(), queue.end(), [&](const MSG& m) { return filter.matches(m); });
    if (it == queue.end())
        return std::nullopt;
    MSG msg = *it;
    if (remove)
        queue.erase(it);
    return msg;
}

std::optional<MSG> MessageQueue::takeWaiting(const MessageFilter& filter, bool remove)
{
    if (auto msg = takeFrom(posted_, filter, remove))
        return msg;
    // WM_QUIT comes once the posted messages are gone, whatever the window filter.
    if (quitPending_ && filter.matchesNumber(WM_QUIT)) {
        MSG quit;
        quit.message = WM_QUIT;
        quit.wParam = static_cast<WPARAM>(quitCode_);
        if (remove)
            quitPending_ = false;
        return quit;
    }
    return takeFrom(input_, filter, remove);
}

void MessageQueue::forget(HWND window)
{
    auto addressed = [window](const MSG& m) { return m.hwnd == window; };
    posted_.erase(std::remove_if(posted_.begin(), posted_.end(), addressed), posted_.end());
    input_.erase(std::remove_if(input_.begin(), input_.end(), addressed), input_.end());
}

} // namespace platform
