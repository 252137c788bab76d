#include "platform/core/timer_table.h"

#include <algorithm>

namespace platform {

namespace {
constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
}

bool TimerTable::later(const TimerEntry& a, const TimerEntry& b)
{
    if (a.deadline != b.deadline)
        return a.deadline > b.deadline;
    return a.sequence > b.sequence;
}

std::size_t TimerTable::indexOf(HWND window, UINT_PTR id) const
{
    for (std::size_t i = 0; i < heap_.size(); ++i) {
        if (heap_[i].window == window && heap_[i].id == id)
            return i;
    }
    return kNotFound;
}

void TimerTable::removeAt(std::size_t index)
{
    heap_[index] = heap_.back();
    heap_.pop_back();
    // The few timers a thread has make re-heaping cheaper than sift bookkeeping.
    std::make_heap(heap_.begin(), heap_.end(), later);
}

void TimerTable::siftDown(std::size_t index)
{
    const std::size_t size = heap_.size();
    for (;;) {
        std::size_t earliest = index;
        for (const std::size_t child : {2 * index + 1, 2 * index + 2})
            if (child < size && later(heap_[earliest], heap_[child]))
                earliest = child;
        if (earliest == index)
            return;
        std::swap(heap_[index], heap_[earliest]);
        index = earliest;
    }
}

void TimerTable::set(HWND window, UINT_PTR id, Instant period, TIMERPROC proc, Instant now)
{
    if (std::size_t i = indexOf(window, id); i != kNotFound)
        removeAt(i);
    TimerEntry entry;
    entry.window = window;
    entry.id = id;
    entry.period = std::max(period, kMinimumPeriod);
    entry.deadline = now + entry.period;
    entry.proc = proc;
    entry.sequence = nextSequence_++;
    heap_.push_back(entry);
    std::push_heap(heap_.begin(), heap_.end(), later);
}

bool TimerTable::kill(HWND window, UINT_PTR id)
{
    std::size_t i = indexOf(window, id);
    if (i == kNotFound)
        return false;
    removeAt(i);
    return true;
}

void TimerTable::killAll(HWND window)
{
    auto gone = std::remove_if(heap_.begin(), heap_.end(),
                               [window](const TimerEntry& e) { return e.window == window; });
    if (gone == heap_.end())
        return;
    heap_.erase(gone, heap_.end());
    std::make_heap(heap_.begin(), heap_.end(), later);
}

bool TimerTable::contains(HWND window, UINT_PTR id) const { return indexOf(window, id) != kNotFound; }

const TimerEntry* TimerTable::find(HWND window, UINT_PTR id) const
{
    std::size_t i = indexOf(window, id);
    return i == kNotFound ? nullptr : &heap_[i];
}

UINT_PTR TimerTable::unusedId(HWND window) const
{
    UINT_PTR id = 0x7FFF;
    while (contains(window, id) || id == 0)
        ++id;
    return id;
}

std::optional<Instant> TimerTable::nextDeadline() const
{
    if (heap_.empty())
        return std::nullopt;
    return heap_.front().deadline;
}

std::size_t TimerTable::dueIndex(Instant now, HWND window) const
{
    if (heap_.empty() || heap_.front().deadline > now)
        return kNotFound;
    if (window == nullptr)
        return 0;
    // A filtered look: the earliest due timer of that window.
    std::size_t chosen = kNotFound;
    for (std::size_t i = 0; i < heap_.size(); ++i) {
        const TimerEntry& e = heap_[i];
        if (e.window == window && e.deadline <= now && (chosen == kNotFound || later(heap_[chosen], e)))
            chosen = i;
    }
    return chosen;
}

std::optional<TimerEntry> TimerTable::peekDue(Instant now, HWND window) const
{
    const std::size_t chosen = dueIndex(now, window);
    if (chosen == kNotFound)
        return std::nullopt;
    return heap_[chosen];
}

std::optional<TimerEntry> TimerTable::takeDue(Instant now, HWND window)
{
    const std::size_t chosen = dueIndex(now, window);
    if (chosen == kNotFound)
        return std::nullopt;

    const TimerEntry fired = heap_[chosen];
    Instant next = fired.deadline + fired.period;
    if (next <= now)
        next = now + fired.period;
    if (chosen == 0) {
        // The earliest timer, as every unfiltered take finds it: reloaded
        // where it is and sifted down to its place, which for a lone timer
        // is where it already is.
        heap_[0].deadline = next;
        siftDown(0);
    } else {
        removeAt(chosen);
        heap_.push_back(fired);
        heap_.back().deadline = next;
        std::push_heap(heap_.begin(), heap_.end(), later);
    }
    return fired;
}

} // namespace platform
