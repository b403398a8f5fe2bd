// The frame's rasterization split into screen bands drawn by worker threads.
#pragma once

#include <cstddef>

#include "base/types.h"

struct TriangleSetup;

// Starts recording: until FinishBands, DrawTriangle, DrawLine, DrawCircle and DrawSkyInBands only note what is
// to be drawn. Recording adds nothing to what is drawn or to its order: every band later
// draws every noted command, in the noted order, clipped to its own rows, and each row of a
// triangle or of the sky is computed from the same inputs whichever band draws it, so the
// picture is the same for any number of threads.
void BeginBands(void);
// 1 while recording.
i32 BandsRecording(void);
// Notes one set-up triangle (DrawTriangle calls this while recording).
void RecordBandTriangle(const TriangleSetup* setup);
// Makes room for count triangles at the end of the noting, to be filled by
// WriteBandTriangles, and returns the first one's place; -1 when there is no room (nothing
// changes then). Every place must be written before anything else is noted or drawn.
i32 ReserveBandTriangles(i32 count);
// Notes count set-up triangles into the reserved places from first on, as RecordBandTriangle
// would have one after another; runs that do not overlap may be written from several threads
// at once.
void WriteBandTriangles(i32 first, const TriangleSetup* setups, i32 count);
// Notes a 2D line (DrawLine calls this while recording; its end points are on screen);
// 0 when there is no room to note it, and the caller then draws it at once.
i32 RecordBandLine(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour);
// Notes a circle (DrawCircle calls this while recording; its radius is at most the screen
// height); 0 when there is no room, and the caller then draws it at once.
i32 RecordBandCircle(i32 cx, i32 cy, i32 r, u16 colour);
// The sky (DrawSkyRows over each band), noted in order with the triangles when recording,
// drawn at once otherwise.
void DrawSkyInBands(i32 emptyOnly);
// Clears the DepthBuffer to 0 but for its first alreadyClear floats, which the caller
// knows to be 0 (the occlusion pass leaves the ones it borrowed so): noted in order when
// recording, so that each band clears its own rows on the thread that then draws them, and
// at once otherwise.
void ClearDepthInBands(size_t alreadyClear = 0);
// Where the noting stands, taken before a run of triangles that is to be reordered.
struct BandMark {
    u64 flushes;
    i32 count;
};
BandMark MarkBands(void);
// Draws the triangles noted since the mark nearest first (by their corners' 1/z) instead
// of in noted order, with the same pixels: each gets an order tag of its own, its place by
// (its model's tag, noted order), so that the ordered depth test settles every exactly
// equal depth as noted order would. All of them must be ordered opaque triangles (see
// SetDrawOrder), at most kMaxDrawOrder + 1; returns 0 and changes nothing where they are
// not, or when the noting was flushed since the mark.
i32 DrawNotedTrianglesNearestFirst(BandMark mark);
// Draws everything noted so far and goes on recording. 2D drawing calls this before it
// writes pixels, so that it lands over the triangles noted before it, as drawn in order.
void FlushBands(void);
// Draws everything noted and stops recording.
void FinishBands(void);

// The most a band's rows should hold (colour, depth, tags or raster floats), so that a
// band stays in a core's second-level cache from its first command to its last.
constexpr size_t kBandBytes = 256 * 1024;

// The banded passes (these bands, the occlusion buffer's) run on the worker pool of
// base/workers.h; StopWorkers ends its workers, as the game does before it exits, and the
// next pass starts new ones.

// The number of threads a banded pass uses: RENDER_THREADS (never more than kMaxWorkers),
// with 0 meaning as many as pay: at most one per processor the process may run on, up to
// kMaxRenderThreads and one for every kPixelsPerRenderThread pixels of the frame (at least
// one), and fewer while the frames are drawn in a small share of the time between them
// (NoteSceneTimes), so that a game waiting for its next frame does not spend its wait on
// hand-offs and caches filled twice. The count never changes a pixel.
constexpr i32 kMaxRenderThreads = 16;
constexpr i64 kPixelsPerRenderThread = 76800;  // four at 640x480
i32 RenderThreadCount(void);
// The frame just drawn took busy seconds of period seconds from the start of the one before:
// the count for the next, from current of at most most. Frames drawn back to back (above
// kBusyShareBackToBack of the period: a timedemo, a benchmark) get every thread at once;
// above kBusyShareMost one more, below half that share one fewer (one fewer thread at most
// doubles the time, so it does not come straight back up). One step a frame, so that a
// frame held up by the system moves the count by one only.
constexpr f64 kBusyShareBackToBack = 0.8;
constexpr f64 kBusyShareMost = 0.6;
i32 AdaptRenderThreads(i32 current, i32 most, f64 busy, f64 period);
// The 3D part of a frame ran from start to end (PlatformCounter ticks, frequency a second):
// adapts the count RENDER_THREADS=0 uses.
void NoteSceneTimes(u64 start, u64 end, u64 frequency);
