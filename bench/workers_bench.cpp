// The worker pool's hand-off: what a job of empty items costs the calling thread from the
// call to the return (publishing it, the workers coming to take items, the join), with the
// workers still watching for work (jobs back to back, as a frame's passes follow one another)
// and after a pause that sends them to sleep (the first job of a frame at 60 frames a second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "base/workers.h"

namespace {

void Nothing(void*, i32) {}

void BM_HandOffBackToBack(benchmark::State& state) {
    const i32 threads = (i32)state.range(0);
    for (auto _ : state) RunOnWorkers(Nothing, nullptr, threads * 4, threads);
    StopWorkers();
}

void BM_HandOffAfterSleep(benchmark::State& state) {
    const i32 threads = (i32)state.range(0);
    RunOnWorkers(Nothing, nullptr, threads * 4, threads);
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        auto start = std::chrono::steady_clock::now();
        RunOnWorkers(Nothing, nullptr, threads * 4, threads);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    StopWorkers();
}

}  // namespace

BENCHMARK(BM_HandOffBackToBack)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandOffAfterSleep)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
