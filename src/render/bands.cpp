// The frame's rasterization split into screen bands drawn by worker threads.
//
// While recording, the commands (triangles made ready by SetUpTriangle, 2D lines and circles,
// the depth clear and the sky) are kept in one list. A flush cuts the screen into bands of whole rows, a few per
// thread and each small enough to stay in a core's cache, lists for every band the commands
// that reach its rows, and hands the bands out one at a time to the workers and the calling
// thread (one thread draws them in turn); each band draws its commands in list order,
// clipped to its rows. Bands own disjoint rows of the Framebuffer and the DepthBuffer, and
// nothing a command draws in one row depends on another row, so the threads share no pixel
// and the result is that of drawing the list once from top to bottom.
//
// The bands are run on the worker pool of base/workers.h (started on first use, waiting
// between flushes); the game ends it (StopWorkers) before it exits.
#include "render/bands.h"

#include <cstdlib>
#include <cstring>

#include "base/scratch.h"
#include "base/workers.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "platform/platform.h"
#include "render/debug_draw.h"
#include "render/draw2d.h"
#include "render/rasterizer.h"
#include "render/render.h"
#include "render/sky.h"

namespace {

constexpr i32 kCommandStep = 4096;
constexpr size_t kBytesPerPixel = sizeof(u16) + sizeof(f32) + sizeof(u16);

enum CommandKind : u8 { kTriangleCommand, kLineCommand, kCircleCommand, kSkyCommand, kSkyEmptyCommand, kClearDepthCommand };

// A line from (x0, y0) to (x1, y1), or a circle around (x0, y0) of radius x1.
struct LineCommand {
    i32 x0, y0, x1, y1;
    u16 colour;
};

struct BandCommand {
    u8 kind;
    i32 clearFrom;  // the depth clear's first float (the ones before it are 0 already)
    union {
        TriangleSetup triangle;
        LineCommand line;
    };
};

struct CommandList {
    BandCommand* items;
    i32 count, capacity;
};

CommandList Commands;
CommandList Spare;  // where a reorder puts the commands, then swapped with Commands
i32 Recording;
u64 Flushes;  // flushes so far, so that a mark taken before one is known to be stale
i32 Reordered;

// Scratch of the reorder: tag counts, and the keys sorted with their commands.
i32* TagCounts;
i32 TagCountCapacity;
struct SortItem {
    u32 key;  // 0 .. 0xFFFF
    i32 command;
};
SortItem* SortItems;
i32 SortItemCapacity;

// What one flush hands out: bands of bandRows rows, taken in turn through next. With bins,
// band b draws the commands binned[binStart[b]] .. binned[binStart[b + 1] - 1], the ones
// that reach its rows, in noted order; without, it looks at every command.
struct BandJob {
    const BandCommand* commands;
    i32 count;
    i32 bandRows, bandCount, height;
    const i32* binStart;
    const i32* binned;
};

// Bins kept from flush to flush.
struct BandBins {
    i32* start;  // bandCount + 1 entries
    i32* binned;
    i32 startCapacity, binnedCapacity;
};

BandBins Bins;

// Binning on the workers: the commands cut into runs, one a thread; each run counts, then
// lists, its own commands for every band, at places that put the runs one after another in
// every band's list, so that each band's list is the noted order as one thread makes it.
constexpr i32 kFewestCommandsToBinOnWorkers = 4096;
struct BinRuns {
    BandJob* job;
    i32 runs, perRun;
    i32* counts;  // runs x bandCount: a run's commands in a band, then where it lists them
};
i32* RunCounts;
i32 RunCountCapacity;

void ClearDepthRows(i32 rowBegin, i32 rowEnd, size_t from) {
    const size_t width = (size_t)FramebufferWidth;
    size_t begin = (size_t)rowBegin * width;
    const size_t end = (size_t)rowEnd * width;
    if (begin < from) begin = from;
    if (begin < end) memset(DepthBuffer + begin, 0, sizeof(f32) * (end - begin));
}

void DrawBand(const BandJob* job, i32 band) {
    i32 rowBegin = band * job->bandRows;
    i32 rowEnd = rowBegin + job->bandRows < job->height ? rowBegin + job->bandRows : job->height;
    const i32 count = job->binned ? job->binStart[band + 1] - job->binStart[band] : job->count;
    const i32* binned = job->binned ? job->binned + job->binStart[band] : nullptr;
    for (i32 i = 0; i < count; i++) {
        const BandCommand* c = &job->commands[binned ? binned[i] : i];
        if (c->kind == kTriangleCommand) {
            if (c->triangle.end <= rowBegin || c->triangle.first >= rowEnd) continue;
            DrawTriangleRows(&c->triangle, rowBegin, rowEnd);
        } else if (c->kind == kLineCommand) {
            const LineCommand* l = &c->line;
            DrawLineRows(l->x0, l->y0, l->x1, l->y1, l->colour, rowBegin, rowEnd);
        } else if (c->kind == kCircleCommand) {
            const LineCommand* l = &c->line;
            DrawCircleRows(l->x0, l->y0, l->x1, l->colour, rowBegin, rowEnd);
        } else if (c->kind == kClearDepthCommand) {
            ClearDepthRows(rowBegin, rowEnd, (size_t)c->clearFrom);
        } else {
            DrawSkyRows(rowBegin, rowEnd, c->kind == kSkyEmptyCommand);
        }
    }
}

void DrawBandWork(void* context, i32 band) { DrawBand((const BandJob*)context, band); }

// The bands a command reaches, first to last.
void CommandBands(const BandCommand* c, const BandJob* job, i32* first, i32* last) {
    *first = 0, *last = job->bandCount - 1;
    i32 top, bottom;
    if (c->kind == kTriangleCommand) {
        top = c->triangle.first, bottom = c->triangle.end;
    } else if (c->kind == kLineCommand) {
        top = c->line.y0 < c->line.y1 ? c->line.y0 : c->line.y1;
        bottom = (c->line.y0 < c->line.y1 ? c->line.y1 : c->line.y0) + 1;
    } else if (c->kind == kCircleCommand) {
        top = c->line.y0 - c->line.x1, bottom = c->line.y0 + c->line.x1 + 1;
    } else {
        return;
    }
    if (top < 0) top = 0;
    if (bottom > job->height) bottom = job->height;
    if (top >= bottom) {
        *first = 1, *last = 0;
        return;
    }
    *first = top / job->bandRows, *last = (bottom - 1) / job->bandRows;
}

// Lists for every band the commands that reach its rows, in noted order, so that a band
// does not walk all of them (a band of a full-size frame is a few dozen rows). Without room
// for the lists the job keeps none and every band walks every command, as before.
void BinCommands(BandJob* job) {
    job->binStart = nullptr, job->binned = nullptr;
    const i32 bands = job->bandCount;
    if (bands <= 1 || !GrowScratch(&Bins.start, &Bins.startCapacity, bands + 1)) return;
    i32* start = Bins.start;
    for (i32 b = 0; b <= bands; b++) start[b] = 0;
    size_t total = 0;
    for (i32 i = 0; i < job->count; i++) {
        i32 first, last;
        CommandBands(&job->commands[i], job, &first, &last);
        for (i32 b = first; b <= last; b++) start[b + 1]++;
        if (last >= first) total += (size_t)(last - first + 1);
    }
    if (total > (size_t)0x7FFFFFFF || !GrowScratch(&Bins.binned, &Bins.binnedCapacity, (i32)total)) return;
    for (i32 b = 0; b < bands; b++) start[b + 1] += start[b];
    // Filled through a cursor per band, which ends as the next band's start.
    for (i32 i = 0; i < job->count; i++) {
        i32 first, last;
        CommandBands(&job->commands[i], job, &first, &last);
        for (i32 b = first; b <= last; b++) Bins.binned[start[b]++] = i;
    }
    for (i32 b = bands; b > 0; b--) start[b] = start[b - 1];
    start[0] = 0;
    job->binStart = start;
    job->binned = Bins.binned;
}

void CountRun(void* context, i32 run) {
    const BinRuns* r = (const BinRuns*)context;
    const BandJob* job = r->job;
    i32* counts = r->counts + (size_t)run * (size_t)job->bandCount;
    for (i32 b = 0; b < job->bandCount; b++) counts[b] = 0;
    const i32 begin = run * r->perRun, end = begin + r->perRun < job->count ? begin + r->perRun : job->count;
    for (i32 i = begin; i < end; i++) {
        i32 first, last;
        CommandBands(&job->commands[i], job, &first, &last);
        for (i32 b = first; b <= last; b++) counts[b]++;
    }
}

void ListRun(void* context, i32 run) {
    const BinRuns* r = (const BinRuns*)context;
    const BandJob* job = r->job;
    i32* cursor = r->counts + (size_t)run * (size_t)job->bandCount;
    i32* binned = Bins.binned;
    const i32 begin = run * r->perRun, end = begin + r->perRun < job->count ? begin + r->perRun : job->count;
    for (i32 i = begin; i < end; i++) {
        i32 first, last;
        CommandBands(&job->commands[i], job, &first, &last);
        for (i32 b = first; b <= last; b++) binned[cursor[b]++] = i;
    }
}

// BinCommands with the counting and the listing spread over the threads: the same lists.
// 0, with nothing changed, when there is no room for the counts.
i32 BinCommandsOnWorkers(BandJob* job, i32 threads) {
    const i32 bands = job->bandCount;
    i32 runs = threads;
    if ((i64)runs * (i64)bands > 0x7FFFFFFF || !GrowScratch(&RunCounts, &RunCountCapacity, runs * bands) ||
        !GrowScratch(&Bins.start, &Bins.startCapacity, bands + 1))
        return 0;
    BinRuns r = {job, runs, (job->count + runs - 1) / runs, RunCounts};
    RunOnWorkers(CountRun, &r, runs, threads);
    // Band by band, run by run: each run's count becomes its first place.
    i64 total = 0;
    for (i32 b = 0; b < bands; b++) {
        Bins.start[b] = (i32)(total < 0x7FFFFFFF ? total : 0x7FFFFFFF);
        for (i32 k = 0; k < runs; k++) {
            i32* c = &RunCounts[(size_t)k * (size_t)bands + (size_t)b];
            const i32 n = *c;
            *c = (i32)(total < 0x7FFFFFFF ? total : 0x7FFFFFFF);
            total += n;
        }
    }
    if (total > 0x7FFFFFFF || !GrowScratch(&Bins.binned, &Bins.binnedCapacity, (i32)total)) return 0;
    Bins.start[bands] = (i32)total;
    RunOnWorkers(ListRun, &r, runs, threads);
    job->binStart = Bins.start;
    job->binned = Bins.binned;
    return 1;
}

void DrawWithThreads(const BandCommand* commands, i32 count) {
    const i32 height = FramebufferHeight;
    if (count <= 0 || height <= 0) return;
    i32 threads = RenderThreadCount();
    if (threads > height) threads = height;
    // Several bands per thread, so that a thread that drew an empty band takes another,
    // and none taller than what keeps its colour, depth and order tags in the core's cache.
    i32 bands = threads * 4;
    BandJob job = {commands, count, (height + bands - 1) / bands, 1, height, nullptr, nullptr};
    const i32 cacheRows = (i32)(kBandBytes / ((size_t)FramebufferWidth * kBytesPerPixel));
    if (job.bandRows > cacheRows) job.bandRows = cacheRows;
    if (job.bandRows < 8) job.bandRows = 8;
    job.bandCount = (height + job.bandRows - 1) / job.bandRows;
    job.binStart = nullptr, job.binned = nullptr;
    if (threads <= 1 || count < kFewestCommandsToBinOnWorkers || job.bandCount <= 1 || !BinCommandsOnWorkers(&job, threads))
        BinCommands(&job);
    RunOnWorkers(DrawBandWork, &job, job.bandCount, threads);
}

BandCommand* AppendCommand(void) {
    if (Commands.count == Commands.capacity &&
        !GrowScratch(&Commands.items, &Commands.capacity, Commands.capacity + kCommandStep))
        return nullptr;
    return &Commands.items[Commands.count++];
}

}  // namespace

namespace {

// RENDER_THREADS=0: the count the last frames settled on (0 before the first), and when the
// last frame began.
i32 AutoThreads;
u64 LastSceneStart;
i32 SceneStarted;

i32 MostAutoThreads(void) {
    i32 wanted = PlatformUsableProcessors();
    if (wanted <= 0) wanted = HardwareThreads();
    if (wanted > kMaxRenderThreads) wanted = kMaxRenderThreads;
    // A small frame is done before more threads than this would pay for their hand-off.
    const i64 pixels = (i64)FramebufferWidth * (i64)FramebufferHeight;
    const i64 fit = pixels / kPixelsPerRenderThread;
    if (wanted > fit) wanted = (i32)fit;
    if (wanted > kMaxWorkers) wanted = kMaxWorkers;
    return wanted < 1 ? 1 : wanted;
}

}  // namespace

i32 AdaptRenderThreads(i32 current, i32 most, f64 busy, f64 period) {
    if (most < 1) most = 1;
    if (current < 1 || current > most) current = most;
    if (busy > period * kBusyShareBackToBack) return most;
    if (busy > period * kBusyShareMost) return current < most ? current + 1 : most;
    if (busy < period * kBusyShareMost * 0.5 && current > 1) return current - 1;
    return current;
}

void NoteSceneTimes(u64 start, u64 end, u64 frequency) {
    if (Settings.renderThreads > 0 || frequency == 0) return;
    if (SceneStarted && start >= LastSceneStart && end >= start) {
        const f64 busy = (f64)(end - start) / (f64)frequency, period = (f64)(start - LastSceneStart) / (f64)frequency;
        AutoThreads = AdaptRenderThreads(AutoThreads, MostAutoThreads(), busy, period);
    }
    LastSceneStart = start;
    SceneStarted = 1;
}

i32 RenderThreadCount(void) {
    i32 wanted = Settings.renderThreads;
    if (wanted <= 0) {
        const i32 most = MostAutoThreads();
        return AutoThreads >= 1 && AutoThreads < most ? AutoThreads : most;
    }
    if (wanted > kMaxWorkers) wanted = kMaxWorkers;
    return wanted;
}


void BeginBands(void) {
    Commands.count = 0;
    Reordered = 0;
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

i32 ReserveBandTriangles(i32 count) {
    if (!Recording || count < 0 || count > 0x7FFFFFFF - kCommandStep - Commands.count) return -1;
    const i32 first = Commands.count;
    if (first + count > Commands.capacity &&
        !GrowScratch(&Commands.items, &Commands.capacity, first + count + kCommandStep))
        return -1;
    Commands.count = first + count;
    return first;
}

void WriteBandTriangles(i32 first, const TriangleSetup* setups, i32 count) {
    BandCommand* c = &Commands.items[first];
    for (i32 i = 0; i < count; i++) {
        c[i].kind = kTriangleCommand;
        c[i].triangle = setups[i];
    }
}

i32 RecordBandLine(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour) {
    BandCommand* c = Recording ? AppendCommand() : nullptr;
    if (!c) return 0;
    c->kind = kLineCommand;
    c->line = {x0, y0, x1, y1, colour};
    return 1;
}

i32 RecordBandCircle(i32 cx, i32 cy, i32 r, u16 colour) {
    BandCommand* c = Recording ? AppendCommand() : nullptr;
    if (!c) return 0;
    c->kind = kCircleCommand;
    c->line = {cx, cy, r, 0, colour};
    return 1;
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

void ClearDepthInBands(size_t alreadyClear) {
    // Clearing from an earlier float than the caller could have given is always right.
    const i32 from = (i32)(alreadyClear < (size_t)0x7FFFFFFF ? alreadyClear : (size_t)0x7FFFFFFF);
    BandCommand* c = Recording ? AppendCommand() : nullptr;
    if (!c) {
        FlushBands();
        ClearDepthRows(0, FramebufferHeight, (size_t)from);
        return;
    }
    c->kind = kClearDepthCommand;
    c->clearFrom = from;
}

void FlushBands(void) {
    if (!Recording || Commands.count == 0) return;
    DrawWithThreads(Commands.items, Commands.count);
    Commands.count = 0;
    Reordered = 0;
    Flushes++;
}

BandMark MarkBands(void) { return {Flushes, Commands.count}; }

namespace {

u32 FloatBits(f32 v) {
    u32 bits;
    memcpy(&bits, &v, sizeof(bits));
    return bits;
}

// Sorts count items by their 16-bit key, keeping the order of equal keys: two passes of a
// byte each, from items to spare and back.
void RadixSort(SortItem* items, SortItem* spare, i32 count) {
    for (i32 shift = 0; shift < 16; shift += 8) {
        i32 start[257] = {};
        for (i32 i = 0; i < count; i++) start[((items[i].key >> shift) & 0xFF) + 1]++;
        for (i32 b = 0; b < 256; b++) start[b + 1] += start[b];
        for (i32 i = 0; i < count; i++) spare[start[(items[i].key >> shift) & 0xFF]++] = items[i];
        SortItem* swap = items;
        items = spare;
        spare = swap;
    }
}

}  // namespace

i32 DrawNotedTrianglesNearestFirst(BandMark mark) {
    if (!Recording || Reordered || mark.flushes != Flushes || mark.count < 0 || mark.count > Commands.count) return 0;
    const i32 first = mark.count, count = Commands.count - first;
    if (count < 2 || count > kMaxDrawOrder + 1) return 0;
    i32 highest = 0;
    for (i32 i = first; i < Commands.count; i++) {
        const BandCommand* c = &Commands.items[i];
        if (c->kind != kTriangleCommand || !(c->triangle.variant & kOrderedVariant) || c->triangle.blend) return 0;
        if (c->triangle.order > highest) highest = c->triangle.order;
    }
    if (!GrowScratch(&TagCounts, &TagCountCapacity, highest + 2) ||
        !GrowScratch(&SortItems, &SortItemCapacity, 2 * count) ||
        !GrowScratch(&Spare.items, &Spare.capacity, Commands.capacity))
        return 0;

    // Each triangle's own tag: its place among them by (model tag, noted order), so that the
    // ordered depth test gives every exactly equal depth to the triangle noted first among
    // the ones of the lowest model tag, whatever order they are now drawn in.
    i32* cursor = TagCounts;
    for (i32 t = 0; t <= highest + 1; t++) cursor[t] = 0;
    for (i32 i = first; i < Commands.count; i++) cursor[Commands.items[i].triangle.order + 1]++;
    for (i32 t = 0; t <= highest; t++) cursor[t + 1] += cursor[t];
    for (i32 i = first; i < Commands.count; i++) {
        TriangleSetup* t = &Commands.items[i].triangle;
        t->order = (u16)cursor[t->order]++;
    }

    // Nearest first, by the sum of the corners' 1/z to eight significant bits (positive
    // floats order as their bits; the nearest corner alone, or the farthest, measured a
    // little more overdraw); equal keys keep the noted order. The commands are then moved
    // into that order, so that the bands read them one after another.
    SortItem* items = SortItems;
    for (i32 i = 0; i < count; i++) {
        const TriangleSetup* t = &Commands.items[first + i].triangle;
        const f32 w = t->top.w + t->mid.w + t->bottom.w;
        items[i] = {~FloatBits(w) >> 16, first + i};
    }
    RadixSort(items, items + count, count);
    memcpy(Spare.items, Commands.items, sizeof(BandCommand) * (size_t)first);
    for (i32 i = 0; i < count; i++) Spare.items[first + i] = Commands.items[items[i].command];
    Spare.count = Commands.count;
    CommandList swap = Commands;
    Commands = Spare;
    Spare = swap;
    Reordered = 1;
    return 1;
}

void FinishBands(void) {
    FlushBands();
    Recording = 0;
}
