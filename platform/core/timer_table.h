// The thread's timers: one entry per (window, id), ordered by deadline on the
// monotonic clock. A due timer is not a queued message: the queue asks for
// the earliest due timer when it has nothing better to return, so a thread
// that stalled sees one WM_TIMER per timer, not a burst.
#pragma once

#include <optional>
#include <vector>

#include "platform/backends/backend.h"
#include "platform/api/types.h"

namespace platform {

struct TimerEntry {
    HWND window = nullptr;
    UINT_PTR id = 0;
    Instant period{};
    Instant deadline{};
    TIMERPROC proc = nullptr;
    std::uint64_t sequence = 0;  // ties between equal deadlines go to the older timer
};

class TimerTable {
public:
    // The shortest period a timer may have.
    static constexpr Instant kMinimumPeriod = std::chrono::milliseconds(10);

    // Adds a timer, or replaces and restarts the one with the same window and id.
    void set(HWND window, UINT_PTR id, Instant period, TIMERPROC proc, Instant now);
    bool kill(HWND window, UINT_PTR id);
    void killAll(HWND window);
    bool contains(HWND window, UINT_PTR id) const;
    const TimerEntry* find(HWND window, UINT_PTR id) const;
    // A fresh nonzero id for a timer of `window` (null: the thread), never one in use.
    UINT_PTR unusedId(HWND window) const;

    // The earliest deadline, if any timer exists; the thread sleeps until then.
    std::optional<Instant> nextDeadline() const;

    // Takes the earliest timer that is due at `now` and matches the filter
    // (null `window` matches any), and reloads it drift-free: the next
    // deadline is the old one plus the period, or now plus the period when
    // that has already passed.
    std::optional<TimerEntry> takeDue(Instant now, HWND window = nullptr);
    // The timer takeDue would take, left as it is: looking is not a tick.
    std::optional<TimerEntry> peekDue(Instant now, HWND window = nullptr) const;

    bool empty() const { return heap_.empty(); }
    // Whether any timer is due at `now`: the earliest is.
    bool anyDue(Instant now) const { return !heap_.empty() && heap_.front().deadline <= now; }
    std::size_t size() const { return heap_.size(); }

private:
    static bool later(const TimerEntry& a, const TimerEntry& b);
    std::size_t indexOf(HWND window, UINT_PTR id) const;
    // The index of the timer a take would choose; npos when none is due.
    std::size_t dueIndex(Instant now, HWND window) const;
    void removeAt(std::size_t index);
    // Moves the entry at `index` down until neither child is earlier.
    void siftDown(std::size_t index);

    std::vector<TimerEntry> heap_;  // a binary min-heap on (deadline, sequence)
    std::uint64_t nextSequence_ = 0;
};

} // namespace platform
