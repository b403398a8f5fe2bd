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

// The number of threads a banded pass uses: RENDER_THREADS, with 0 meaning one per core
// the process may run on, up to kMaxRenderThreads and one for every kPixelsPerRenderThread
// pixels of the frame (at least one); never more than kMaxWorkers.
constexpr i32 kMaxRenderThreads = 16;
constexpr i64 kPixelsPerRenderThread = 76800;  // four at 640x480
i32 RenderThreadCount(void);
