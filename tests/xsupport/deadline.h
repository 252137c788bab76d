// Every wait in these tests has an end. A Deadline is that end, and
// WaitUntil polls a condition until it holds or the deadline passes.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace kelvaro::xtest {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long "at once" may take on a loaded machine before a test calls it a
// hang. These are limits for catching hangs, not measurements of speed.
constexpr milliseconds kPatience{5000};

class Deadline {
public:
    explicit Deadline(Clock::duration after) : end_(Clock::now() + after) {}
    static Deadline At(Clock::time_point end) { return Deadline(end); }

    bool passed() const { return Clock::now() >= end_; }
    Clock::time_point end() const { return end_; }
    milliseconds left() const
    {
        const auto rest = std::chrono::duration_cast<milliseconds>(end_ - Clock::now());
        return rest.count() > 0 ? rest : milliseconds{0};
    }

private:
    explicit Deadline(Clock::time_point end) : end_(end) {}
    Clock::time_point end_;
};

// Checks `condition` every `interval` until it is true (returns true) or the
// deadline passes (returns false). The condition is always checked at least
// once, and once more after the deadline, so a slow check is not cut short.
inline bool WaitUntil(const Deadline& deadline, const std::function<bool()>& condition,
                      milliseconds interval = milliseconds{4})
{
    for (;;) {
        const bool late = deadline.passed();
        if (condition())
            return true;
        if (late)
            return false;
        std::this_thread::sleep_for(std::min(interval, deadline.left() + milliseconds{1}));
    }
}

inline long long MillisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<milliseconds>(to - from).count();
}

} // namespace kelvaro::xtest
