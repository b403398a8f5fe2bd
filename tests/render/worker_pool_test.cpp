// The workers of the banded passes: every index of a job runs exactly once, whatever the
// thread count, and stopping the workers (as the game does before it exits) waits for them
// and leaves the pool able to start again.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "render/bands.h"

namespace {

struct Counts {
    std::vector<std::atomic<i32>> runs;
    explicit Counts(i32 count) : runs((size_t)count) {}
};

void CountRun(void* context, i32 index) { ((Counts*)context)->runs[(size_t)index].fetch_add(1); }

void ExpectEachIndexOnce(i32 count, i32 threads) {
    Counts counts(count);
    RunOnThreads(CountRun, &counts, count, threads);
    for (i32 i = 0; i < count; i++)
        ASSERT_EQ(counts.runs[(size_t)i].load(), 1) << "index " << i << " of " << count << ", " << threads << " threads";
}

TEST(WorkerPool, EveryIndexRunsOnceAndStoppingLetsThePoolStartAgain) {
    const struct {
        i32 count, threads;
    } cases[] = {{1, 1}, {5, 1}, {3, 8}, {100, 4}, {1000, 16}, {7, 1000}};
    for (i32 round = 0; round < 3; round++) {
        for (const auto& c : cases) ExpectEachIndexOnce(c.count, c.threads);
        StopRenderThreads();
        StopRenderThreads();  // nothing left to stop
    }
    ExpectEachIndexOnce(64, 6);
    StopRenderThreads();
}

}  // namespace
