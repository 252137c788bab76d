// Watching a program's window from outside: waiting for it to be mapped,
// and noting each visible change of the area where its greeting blinks.
// The harness and the flood benchmark share it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "child_process.h"
#include "display_observer.h"
#include "monotonic_clock.h"

namespace bench {

// The exit status as a shell gives it, once the child ended within `timeout`.
std::optional<int> WaitForExit(kelvaro::xtest::ChildProcess& child, Nanoseconds timeout);

// Waits for a top-level window with `title` to be mapped; its receipt time.
std::optional<std::pair<xcb_window_t, Nanoseconds>> WaitForWindow(DisplayObserver& observer,
                                                                  kelvaro::xtest::ChildProcess& child,
                                                                  const std::string& title, Nanoseconds deadline,
                                                                  std::string& failure);

// Follows the display until `deadline`, noting each visible change of the
// greeting's area. The area counts as showing the greeting once it has
// been seen blank first: before the program's first frame the window may
// show whatever lay under it.
class ChangeTracker {
public:
    ChangeTracker(DisplayObserver& observer, kelvaro::xtest::ChildProcess& child, xcb_window_t window,
                  const Region& region);

    // Runs to `deadline`, or until `stopAtFirstGreeting` and it has come.
    // Returns a failure, or an empty string.
    std::string follow(Nanoseconds deadline, bool stopAtFirstGreeting);

    const std::vector<Nanoseconds>& changes() const { return changes_; }

private:
    bool look(Nanoseconds at);

    DisplayObserver& observer_;
    kelvaro::xtest::ChildProcess& child_;
    xcb_window_t window_;
    Region region_;
    bool seenBlank_ = false;
    bool showingGreeting_ = false;
    std::vector<Nanoseconds> changes_;  // the first is the first greeting
};

} // namespace bench
