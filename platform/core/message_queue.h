// The thread's queue of posted and input messages. Paint and timer messages
// are not stored here: they are made when the queue is asked and has
// nothing else, which is what gives them their low priority.
#pragma once

#include <deque>
#include <optional>

#include "platform/api/types.h"

namespace platform {

struct MessageFilter {
    HWND window = nullptr;  // null: any window
    UINT first = 0;         // 0 and 0: any message
    UINT last = 0;

    bool matches(const MSG& msg) const;
    bool matchesNumber(UINT message) const;
};

class MessageQueue {
public:
    void post(const MSG& msg) { posted_.push_back(msg); }
    void postInput(const MSG& msg) { input_.push_back(msg); }
    void postQuit(int exitCode);

    // The first posted message that matches, then WM_QUIT, then input.
    std::optional<MSG> take(const MessageFilter& filter, bool remove)
    {
        // The usual case at every look: nothing waits.
        if (posted_.empty() && input_.empty() && !quitPending_)
            return std::nullopt;
        return takeWaiting(filter, remove);
    }

    // Drops everything addressed to a window that no longer exists.
    void forget(HWND window);

private:
    std::optional<MSG> takeWaiting(const MessageFilter& filter, bool remove);
    static std::optional<MSG> takeFrom(std::deque<MSG>& queue, const MessageFilter& filter, bool remove);

    std::deque<MSG> posted_;
    std::deque<MSG> input_;
    bool quitPending_ = false;
    int quitCode_ = 0;
};

} // namespace platform
