// The frame's rasterization split into screen bands drawn by worker threads.
//
// While recording, the commands (triangles made ready by SetUpTriangle, and the sky) are
// kept in one list. A flush cuts the screen into bands of whole rows, a few per thread and
// each small enough to stay in a core's cache, and hands them out one at a time to the
// workers and the calling thread (one thread draws them in turn); each band draws the whole
// list in order, clipped to its rows. Bands own disjoint rows of the Framebuffer and the DepthBuffer, and
// nothing a command draws in one row depends on another row, so the threads share no pixel
// and the result is that of drawing the list once from top to bottom.
//
// The workers are started on first use and live to the end of the process (nothing is
// released at exit); they wait on a condition variable between flushes.
#include "render/bands.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "app/framebuffer.h"
#include "app/settings.h"
#include "render/rasterizer.h"
#include "render/render.h"
#include "render/sky.h"

namespace {

constexpr i32 kMaxExplicitThreads = 64;
constexpr i32 kCommandStep = 4096;
constexpr size_t kBytesPerPixel = sizeof(u16) + sizeof(f32) + sizeof(u16);

enum CommandKind : u8 { kTriangleCommand, kSkyCommand, kSkyEmptyCommand, kClearDepthCommand };

struct BandCommand {
    u8 kind;
    TriangleSetup triangle;
};

struct CommandList {
    BandCommand* items;
    i32 count, capacity;
};

CommandList Commands;
i32 Recording;

// What one flush hands out: bands of bandRows rows, taken in turn through next.
struct BandJob {
    const BandCommand* commands;
    i32 count;
    i32 bandRows, bandCount, height;
};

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
    i32 stopping;         // set by StopRenderThreads: workers return
    std::atomic<i32> next;
    std::thread threads[kMaxExplicitThreads];
};

// Heap-held so that no destructor runs under waiting workers at exit.
WorkerPool* Pool;

void ClearDepthRows(i32 rowBegin, i32 rowEnd) {
    const size_t width = (size_t)FramebufferWidth;
    memset(DepthBuffer + (size_t)rowBegin * width, 0, sizeof(f32) * width * (size_t)(rowEnd - rowBegin));
}

void DrawBand(const BandJob* job, i32 band) {
    i32 rowBegin = band * job->bandRows;
    i32 rowEnd = rowBegin + job->bandRows < job->height ? rowBegin + job->bandRows : job->height;
    for (i32 i = 0; i < job->count; i++) {
        const BandCommand* c = &job->commands[i];
        if (c->kind == kTriangleCommand) {
            if (c->triangle.end <= rowBegin || c->triangle.first >= rowEnd) continue;
            DrawTriangleRows(&c->triangle, rowBegin, rowEnd);
        } else if (c->kind == kClearDepthCommand) {
            ClearDepthRows(rowBegin, rowEnd);
        } else {
            DrawSkyRows(rowBegin, rowEnd, c->kind == kSkyEmptyCommand);
        }
    }
}

void DrawBandWork(void* context, i32 band) { DrawBand((const BandJob*)context, band); }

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

void RunOnThreads(void (*work)(void* context, i32 index), void* context, i32 count, i32 threads) {
    if (count <= 0) return;
    if (threads > count) threads = count;
    if (threads > kMaxExplicitThreads) threads = kMaxExplicitThreads;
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

void StopRenderThreads(void) {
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

namespace {

void DrawWithThreads(const BandCommand* commands, i32 count) {
    const i32 height = FramebufferHeight;
    if (count <= 0 || height <= 0) return;
    i32 threads = RenderThreadCount();
    if (threads > height) threads = height;
    // Several bands per thread, so that a thread that drew an empty band takes another,
    // and none taller than what keeps its colour, depth and order tags in the core's cache.
    i32 bands = threads * 4;
    BandJob job = {commands, count, (height + bands - 1) / bands, 1, height};
    const i32 cacheRows = (i32)(kBandBytes / ((size_t)FramebufferWidth * kBytesPerPixel));
    if (job.bandRows > cacheRows) job.bandRows = cacheRows;
    if (job.bandRows < 8) job.bandRows = 8;
    job.bandCount = (height + job.bandRows - 1) / job.bandRows;
    RunOnThreads(DrawBandWork, &job, job.bandCount, threads);
}

BandCommand* AppendCommand(void) {
    if (Commands.count == Commands.capacity) {
        i32 capacity = Commands.capacity + kCommandStep;
        BandCommand* grown = (BandCommand*)realloc((void*)Commands.items, sizeof(BandCommand) * (size_t)capacity);
        if (!grown) return nullptr;
        Commands.items = grown;
        Commands.capacity = capacity;
    }
    return &Commands.items[Commands.count++];
}

}  // namespace

i32 RenderThreadCount(void) {
    i32 wanted = Settings.renderThreads;
    if (wanted <= 0) {
        wanted = (i32)std::thread::hardware_concurrency();
        if (wanted > kMaxRenderThreads) wanted = kMaxRenderThreads;
    }
    if (wanted > kMaxExplicitThreads) wanted = kMaxExplicitThreads;
    return wanted < 1 ? 1 : wanted;
}

void BeginBands(void) {
    Commands.count = 0;
    Recording = 1;
}

i32 BandsRecording(void) { return Recording; }

void RecordBandTriangle(const TriangleSetup* setup) {
    BandCommand* c = AppendCommand();
    if (!c) {
        // No room to note it: draw what is noted, then this one, keeping the order.
        FlushBands();
        DrawTriangleRows(setup, 0, FramebufferHeight);
        return;
    }
    c->kind = kTriangleCommand;
    c->triangle = *setup;
}

void DrawSkyInBands(i32 emptyOnly) {
    BandCommand* c = Recording ? AppendCommand() : nullptr;
    if (!c) {
        FlushBands();
        DrawSkyRows(0, FramebufferHeight, emptyOnly);
        return;
    }
    c->kind = emptyOnly ? kSkyEmptyCommand : kSkyCommand;
}

void ClearDepthInBands(void) {
    BandCommand* c = Recording ? AppendCommand() : nullptr;
    if (!c) {
        FlushBands();
        ClearDepthRows(0, FramebufferHeight);
        return;
    }
    c->kind = kClearDepthCommand;
}

void FlushBands(void) {
    if (!Recording || Commands.count == 0) return;
    DrawWithThreads(Commands.items, Commands.count);
    Commands.count = 0;
}

void FinishBands(void) {
    FlushBands();
    Recording = 0;
}
