// The worker pool: a job handed to sleeping workers through a generation count.
//
// RunOnWorkers publishes the job under the lock with the number of workers to take part,
// bumps the generation and wakes them all; the workers with an index below that number take
// it, the others sleep on. Items are handed out by one atomic counter, so a thread that drew
// a quick item takes the next. The last worker to finish wakes the calling thread.
#include "base/workers.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// What the workers are handed: work(context, i) for every i below count, each once.
struct PoolJob {
    void (*work)(void* context, i32 index);
    void* context;
    i32 count;
};

struct WorkerPool {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable done;
    PoolJob job;
    u64 generation;
    i32 workers;          // started so far
    i32 active;           // workers taking part in the current job
    i32 busy;             // workers of the current job not yet finished
    i32 stopping;         // set by StopWorkers: workers return
    std::atomic<i32> next;
    std::thread threads[kMaxWorkers];
};

// Heap-held so that no destructor runs under waiting workers at exit.
WorkerPool* Pool;

void TakeJobs(WorkerPool* pool, const PoolJob* job) {
    for (;;) {
        i32 index = pool->next.fetch_add(1);
        if (index >= job->count) return;
        job->work(job->context, index);
    }
}

void WorkerMain(WorkerPool* pool, i32 index) {
    u64 seen = 0;
    std::unique_lock<std::mutex> guard(pool->lock);
    for (;;) {
        pool->wake.wait(guard, [&] {
            return pool->stopping || (pool->generation != seen && index < pool->active);
        });
        if (pool->stopping) return;
        seen = pool->generation;
        PoolJob job = pool->job;
        guard.unlock();
        TakeJobs(pool, &job);
        guard.lock();
        if (--pool->busy == 0) pool->done.notify_one();
    }
}

}  // namespace

void RunOnWorkers(void (*work)(void* context, i32 index), void* context, i32 count, i32 threads) {
    if (count <= 0) return;
    if (threads > count) threads = count;
    if (threads > kMaxWorkers) threads = kMaxWorkers;
    if (threads <= 1) {
        for (i32 i = 0; i < count; i++) work(context, i);
        return;
    }
    if (!Pool) Pool = new WorkerPool();
    WorkerPool* pool = Pool;
    const PoolJob job = {work, context, count};
    {
        std::unique_lock<std::mutex> guard(pool->lock);
        while (pool->workers < threads - 1) {
            pool->threads[pool->workers] = std::thread(WorkerMain, pool, pool->workers);
            pool->workers++;
        }
        pool->job = job;
        pool->next.store(0);
        pool->active = threads - 1;
        pool->busy = threads - 1;
        pool->generation++;
    }
    pool->wake.notify_all();
    TakeJobs(pool, &job);
    std::unique_lock<std::mutex> guard(pool->lock);
    pool->done.wait(guard, [&] { return pool->busy == 0; });
}

void StopWorkers(void) {
    WorkerPool* pool = Pool;
    if (!pool) return;
    {
        std::unique_lock<std::mutex> guard(pool->lock);
        pool->stopping = 1;
    }
    pool->wake.notify_all();
    for (i32 i = 0; i < pool->workers; i++) pool->threads[i].join();
    Pool = nullptr;
    delete pool;
}

i32 HardwareThreads(void) { return (i32)std::thread::hardware_concurrency(); }
