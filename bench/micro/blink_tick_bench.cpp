// The hot path of one tick on the headless backend: the timer comes due,
// the queue synthesises WM_TIMER, the message map finds OnTimer, which
// takes a client DC and draws 11 or 21 character cells, and the next turn
// of the loop presents the damage before it sleeps.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "headless_program.h"
#include "platform/api/messages.h"

namespace {

// The argument is the desktop's scale in per cent: at 200 and 300 the
// tick's damage is also enlarged into blocks and presented at that size,
// at 150 it is resampled by area.
platform::ScaleFactor ScaleOf(const benchmark::State& state)
{
    return platform::ScaleFactor::FromQuarters(static_cast<int>(state.range(0)) / 25);
}

void BM_BlinkTick(benchmark::State& state)
{
    bench::HeadlessProgram program(ScaleOf(state));
    for (auto _ : state) {
        if (program.step() != WM_TIMER) {
            state.SkipWithError("a turn of the loop brought something other than WM_TIMER");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlinkTick)->Arg(100)->Arg(150)->Arg(200)->Arg(300);

// The same tick with the caches emptied before it, as they are in the real
// program after 500 ms of sleep on a busy machine: what the tick costs is
// then mostly the memory it touches.
void BM_BlinkTickColdCache(benchmark::State& state)
{
    bench::HeadlessProgram program(ScaleOf(state));
    std::vector<std::uint64_t> evictor(64 << 20 >> 3);  // twice the largest last-level cache here
    std::uint64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < evictor.size(); i += 8)
            evictor[i] += ++sum;
        state.ResumeTiming();
        if (program.step() != WM_TIMER) {
            state.SkipWithError("a turn of the loop brought something other than WM_TIMER");
            break;
        }
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BlinkTickColdCache)->Arg(100)->Arg(150)->Arg(200)->Arg(300)->Iterations(2000);

} // namespace
