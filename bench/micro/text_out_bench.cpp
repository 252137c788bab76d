// TextOutA on the main window's client DC, alone: the system font's glyphs
// drawn with opaque cells, clipped to the 63 x 44 client area, and the
// damage noted. 11 characters is the greeting, 21 the blanks over it.
#include <benchmark/benchmark.h>

#include <string>

#include "headless_program.h"
#include "platform/api/gdi_api.h"

namespace {

void BM_TextOut(benchmark::State& state)
{
    bench::HeadlessProgram program;
    const int length = static_cast<int>(state.range(0));
    const std::string text = length == 11 ? std::string("Hello World") : std::string(static_cast<std::size_t>(length), ' ');
    HDC dc = GetDC(program.mainWindow());
    for (auto _ : state) {
        if (!TextOutA(dc, 0, 0, text.c_str(), length)) {
            state.SkipWithError("TextOutA failed");
            break;
        }
    }
    ReleaseDC(program.mainWindow(), dc);
    state.SetItemsProcessed(state.iterations() * length);
}
BENCHMARK(BM_TextOut)->Arg(11)->Arg(21);

// The same with the DC taken and given back each time, as OnTimer's
// CClientDC does.
void BM_GetDCTextOutRelease(benchmark::State& state)
{
    bench::HeadlessProgram program;
    const int length = static_cast<int>(state.range(0));
    const std::string text = length == 11 ? std::string("Hello World") : std::string(static_cast<std::size_t>(length), ' ');
    for (auto _ : state) {
        HDC dc = GetDC(program.mainWindow());
        const BOOL drawn = TextOutA(dc, 0, 0, text.c_str(), length);
        ReleaseDC(program.mainWindow(), dc);
        if (!drawn) {
            state.SkipWithError("TextOutA failed");
            break;
        }
    }
}
BENCHMARK(BM_GetDCTextOutRelease)->Arg(11)->Arg(21);

} // namespace
