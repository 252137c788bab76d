// The thread's timer heap with 1, 100 and 10000 timers: restarting one
// (SetTimer with an id in use), and taking the earliest due one, which
// reloads it. The program has one timer; the larger tables show how the
// cost grows.
#include <benchmark/benchmark.h>

#include "platform/core/timer_table.h"

namespace {

using platform::Instant;
using platform::TimerTable;
using std::chrono::milliseconds;

HWND WindowNumber(std::size_t i) { return reinterpret_cast<HWND>(0x10010 + 2 * (i % 16)); }

// `count` timers on 16 windows, with periods spread so deadlines differ.
TimerTable Filled(std::size_t count)
{
    TimerTable table;
    for (std::size_t i = 0; i < count; ++i)
        table.set(WindowNumber(i), i + 1, milliseconds(10 + static_cast<long>(i % 997)), nullptr, Instant{});
    return table;
}

void BM_TimerRestart(benchmark::State& state)
{
    const std::size_t count = static_cast<std::size_t>(state.range(0));
    TimerTable table = Filled(count);
    Instant now{};
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t which = (i++ * 7919) % count;
        now += std::chrono::microseconds(1);
        table.set(WindowNumber(which), which + 1, milliseconds(500), nullptr, now);
    }
    benchmark::DoNotOptimize(table.nextDeadline());
}
BENCHMARK(BM_TimerRestart)->Arg(1)->Arg(100)->Arg(10000);

void BM_TimerTakeDue(benchmark::State& state)
{
    TimerTable table = Filled(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // Jump to the next deadline, as the loop's sleep does, and take it.
        const Instant now = *table.nextDeadline();
        auto fired = table.takeDue(now);
        benchmark::DoNotOptimize(fired);
    }
}
BENCHMARK(BM_TimerTakeDue)->Arg(1)->Arg(100)->Arg(10000);

// What the loop asks before every sleep.
void BM_TimerNextDeadline(benchmark::State& state)
{
    TimerTable table = Filled(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(table.nextDeadline());
}
BENCHMARK(BM_TimerNextDeadline)->Arg(1)->Arg(10000);

} // namespace
