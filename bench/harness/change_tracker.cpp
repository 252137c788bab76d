#include "change_tracker.h"

namespace bench {

using kelvaro::xtest::ChildProcess;

std::optional<int> WaitForExit(ChildProcess& child, Nanoseconds timeout)
{
    const auto status = child.waitForExit(kelvaro::xtest::Deadline(std::chrono::nanoseconds(timeout)));
    return status ? std::optional<int>(status->shellStatus()) : std::nullopt;
}

std::optional<std::pair<xcb_window_t, Nanoseconds>> WaitForWindow(DisplayObserver& observer, ChildProcess& child,
                                                                  const std::string& title, Nanoseconds deadline,
                                                                  std::string& failure)
{
    DisplayObserver::Event event;
    for (;;) {
        switch (observer.next(deadline, child.exitFd(), event)) {
        case DisplayObserver::Wake::Timeout:
            failure = "no window titled \"" + title + "\" was mapped";
            return std::nullopt;
        case DisplayObserver::Wake::ProgramEnded:
            failure = "the program ended before its window appeared, status " +
                      std::to_string(WaitForExit(child, kSecond).value_or(-1));
            return std::nullopt;
        case DisplayObserver::Wake::DisplayLost:
            failure = "the harness lost the display";
            return std::nullopt;
        case DisplayObserver::Wake::Event:
            if (xcb_window_t window = DisplayObserver::MappedWindow(event)) {
                if (observer.windowName(window) == title)
                    return std::make_pair(window, event.receivedAt);
            }
            break;
        }
    }
}

ChangeTracker::ChangeTracker(DisplayObserver& observer, ChildProcess& child, xcb_window_t window, const Region& region)
    : observer_(observer), child_(child), window_(window), region_(region)
{
    observer_.watchDamage(window_);
    look(MonotonicNs());
}

std::string ChangeTracker::follow(Nanoseconds deadline, bool stopAtFirstGreeting)
{
    DisplayObserver::Event event;
    while (!(stopAtFirstGreeting && !changes_.empty())) {
        switch (observer_.next(deadline, child_.exitFd(), event)) {
        case DisplayObserver::Wake::Timeout:
            return stopAtFirstGreeting ? "no greeting appeared" : "";
        case DisplayObserver::Wake::ProgramEnded:
            return "the program ended by itself with status " +
                   std::to_string(WaitForExit(child_, kSecond).value_or(-1));
        case DisplayObserver::Wake::DisplayLost:
            return "the harness lost the display";
        case DisplayObserver::Wake::Event:
            if (observer_.isDamageNotify(event) && !look(event.receivedAt))
                return "the window could not be read";
            break;
        }
    }
    return "";
}

bool ChangeTracker::look(Nanoseconds at)
{
    const long ink = observer_.countInk(window_, region_);
    if (ink < 0)
        return false;
    const bool greeting = ink > 0;
    if (!greeting) {
        if (seenBlank_ && showingGreeting_)
            changes_.push_back(at);
        seenBlank_ = true;
    } else if (seenBlank_ && !showingGreeting_) {
        changes_.push_back(at);
    }
    showingGreeting_ = greeting;
    return true;
}

} // namespace bench
