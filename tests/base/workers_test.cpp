// The worker pool: every index of a job runs exactly once whatever the thread count, on no
// more threads than asked for, and stopping the workers (as the game does before it exits)
// waits for them and leaves the pool able to start again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/workers.h"

namespace {

struct Counts {
    std::vector<std::atomic<i32>> runs;
    std::mutex lock;
    std::set<std::thread::id> threads;
    explicit Counts(i32 count) : runs((size_t)count) {}
};

void CountRun(void* context, i32 index) {
    Counts* counts = (Counts*)context;
    counts->runs[(size_t)index].fetch_add(1);
    std::lock_guard<std::mutex> guard(counts->lock);
    counts->threads.insert(std::this_thread::get_id());
}

void ExpectEachIndexOnce(i32 count, i32 threads) {
    Counts counts(count);
    RunOnWorkers(CountRun, &counts, count, threads);
    for (i32 i = 0; i < count; i++)
        ASSERT_EQ(counts.runs[(size_t)i].load(), 1) << "index " << i << " of " << count << ", " << threads << " threads";
    size_t most = (size_t)(threads < 1 ? 1 : threads);
    if (most > (size_t)count) most = (size_t)count;
    if (most > (size_t)kMaxWorkers) most = (size_t)kMaxWorkers;
    EXPECT_LE(counts.threads.size(), most) << count << " items, " << threads << " threads";
    if (most == 1) {
        EXPECT_EQ(counts.threads.count(std::this_thread::get_id()), 1u) << "one thread: the caller's";
    }
}

TEST(WorkerPool, EveryIndexRunsOnceAndStoppingLetsThePoolStartAgain) {
    const struct {
        i32 count, threads;
    } cases[] = {{1, 1}, {5, 1}, {5, 0}, {3, 8}, {100, 4}, {1000, 16}, {7, 1000}, {200, 1000}};
    for (i32 round = 0; round < 3; round++) {
        for (const auto& c : cases) ExpectEachIndexOnce(c.count, c.threads);
        StopWorkers();
        StopWorkers();  // nothing left to stop
    }
    ExpectEachIndexOnce(64, 6);
    StopWorkers();
}

TEST(WorkerPool, AnEmptyJobCallsNothing) {
    for (i32 count : {0, -3}) {
        Counts counts(1);
        RunOnWorkers(CountRun, &counts, count, 8);
        EXPECT_EQ(counts.runs[0].load(), 0) << count;
    }
    StopWorkers();
}

// Plain writes of the items, read by the caller after the job returns.
void WriteSquare(void* context, i32 index) { ((i32*)context)[index] = index * index; }

// Jobs of changing thread counts, one after another (the workers still watching for the
// next) and after pauses long enough for them to sleep: each job's items all run, each once,
// and what they wrote is there when it returns.
TEST(WorkerPool, JobsInTurnAndAfterSleepSeeEveryItemDone) {
    const i32 threadCounts[] = {2, 8, 3, 16, 5, 2, 12};
    std::vector<i32> values(257);
    for (i32 round = 0; round < 60; round++) {
        const i32 threads = threadCounts[round % 7], count = 1 + (round * 37) % 257;
        std::fill(values.begin(), values.end(), -1);
        RunOnWorkers(WriteSquare, values.data(), count, threads);
        for (i32 i = 0; i < count; i++) ASSERT_EQ(values[(size_t)i], i * i) << "round " << round << ", item " << i;
        ASSERT_EQ(values[(size_t)count], -1) << "round " << round << ": an item past the count ran";
        if (round % 4 == 3) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    StopWorkers();
}

}  // namespace
