// The present step of the SDL backend: a 640 x 480 x1r5g5b5 frame converted (or taken as
// it is), uploaded and drawn at scale 1 and 2. Runs on SDL's offscreen driver unless
// SDL_VIDEODRIVER says otherwise. Run: build/bench/bench_present.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <vector>

#include "platform/platform.h"

namespace {

i64 QuietWindow(u32 message, u64 wParam, i64 lParam) {
    return message == WM_CREATE ? 0 : PlatformDefaultWindowProc(message, wParam, lParam);
}

void Present(benchmark::State& state) {
    const f32 scale = (f32)state.range(0) / 2.0f;
    const i32 width = 640, height = 480;
    static i32 ready = 0;
    if (!ready) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!PlatformInit() || !PlatformCreateWindow("bench", 1280, 960, QuietWindow)) {
            state.SkipWithError(PlatformErrorText());
            return;
        }
        ready = 1;
    }
    std::vector<u16> frame((size_t)width * height);
    for (i32 i = 0; i < width * height; i++) frame[(size_t)i] = (u16)(i * 2654435761u);
    for (auto _ : state) PlatformPresent(frame.data(), width, height, scale);
    state.counters["frames/s"] = benchmark::Counter((f64)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(Present)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
