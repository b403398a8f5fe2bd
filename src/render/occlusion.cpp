// The occlusion buffer: occluder raster, coarse reduction, box test and the F6 view.
//
// How it works, per frame:
//   1. DrawOccluders projects the occluder triangles of every listed object and fills them,
//      depth only, into a raster of (W/2) x (H/2) floats. The raster has no storage of its
//      own: it is the first (W/2)(H/2) floats of the DepthBuffer, which holds nothing the
//      frame needs yet at this point. In the frame (NoteOccluders) the triangles are only
//      noted here, and filled by step 2.
//   2. BuildOcclusionBuffer takes, for each 8 x 8 framebuffer block (4 x 4 raster samples),
//      the minimum sample: the farthest occluder in the block, and 0 as soon as one sample
//      is empty. Then it clears the borrowed region, so model drawing sees a clean buffer.
//      With noted triangles, bands of coarse rows each clear their raster rows, fill the
//      triangles' rows there, reduce and clear again, on the render threads.
//   3. IsOccluded projects a world box onto the coarse cells and reports it hidden only
//      when every cell holds an occluder nearer than the box's nearest corner.
//
// Conventions: depths are 1/z (z the camera depth), 0 empty, larger nearer, as in the
// DepthBuffer. The raster and the coarse buffer each have their own projection constants
// (scale = the smaller side, offsets centring the square), fixed by InitOcclusion; focal
// and camera come from the frame. Pixel centres lie at +0.5. All arithmetic is f32.
//
// Traps: the raster must be cleared before models are drawn, or they would be depth-tested
// against occluders. A cell with any empty sample is 0 and hides nothing; a NaN sample
// (degenerate input) also fails every comparison and so hides nothing. A box with a
// corner nearer than 0.01 is never hidden: its projection is unreliable there.
#include "render/occlusion.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/scratch.h"
#include "base/workers.h"
#include "content/resources.h"
#include "core/framebuffer.h"
#include "render/bands.h"
#include "render/camera.h"
#include "render/draw2d.h"
#include "render/occluder_rows.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/visibility.h"

f32* OcclusionCoarse;
i32 OcclusionCoarseWidth;
i32 OcclusionCoarseHeight;

// Fixed at start-up: raster size and the two projections.
static i32 RasterWidth;
static i32 RasterHeight;
static f32 RasterScale;
static f32 RasterXOffset;
static f32 RasterYOffset;
static f32 CoarseScale;
static f32 CoarseXOffset;
static f32 CoarseYOffset;

static constexpr f32 kOccluderNear = 0.01f;
static constexpr i32 kNoteStep = 1024;

// The triangles noted for the banded fill (OccluderNote), as RasterOccluderTriangle makes
// them ready.
static OccluderNote* Notes;
static i32 NoteCount;
static i32 NoteCapacity;
static i32 Noting;
// Noting on the workers: the listed models cut into runs in list order, each run noting into
// a list of its own; the banded fill takes Notes, then the runs' lists in order, which is
// the order one thread notes them in.
struct OccluderRun {
    i32 begin, end;  // DrawList items
    OccluderNote* notes;
    i32 count, capacity;
    i32 failed;  // 1 once memory ran out: the run's list is then not whole
};
static constexpr i32 kOccluderRunsPerThread = 2;
static constexpr i32 kMaxOccluderRuns = kOccluderRunsPerThread * kMaxWorkers;
static OccluderRun Runs[kMaxOccluderRuns];
static i32 RunsNoted;  // runs the banded fill takes after Notes
// Pulls a box's nearest depth a hair nearer so that its own occluders never hide it.
static constexpr f32 kOwnOccluderMargin = 0.000001f;

i32 InitOcclusion(void) {
    i32 w = FramebufferWidth, h = FramebufferHeight;
    i32 cw = w / 8, ch = h / 8;
    // At least one cell, so that a tiny window does not look like a failed allocation.
    size_t cells = (size_t)(cw > 0 && ch > 0 ? cw * ch : 1);
    f32* coarse = (f32*)calloc(cells, sizeof(f32));
    if (!coarse) return 0;
    free(OcclusionCoarse);
    OcclusionCoarse = coarse;
    OcclusionCoarseWidth = cw;
    OcclusionCoarseHeight = ch;

    RasterWidth = w / 2;
    RasterHeight = h / 2;
    RasterScale = (f32)(RasterWidth < RasterHeight ? RasterWidth : RasterHeight);
    RasterXOffset = ((f32)RasterWidth - RasterScale) * 0.5f;
    RasterYOffset = ((f32)RasterHeight - RasterScale) * 0.5f;
    CoarseScale = (f32)(cw < ch ? cw : ch);
    CoarseXOffset = ((f32)cw - CoarseScale) * 0.5f;
    CoarseYOffset = ((f32)ch - CoarseScale) * 0.5f;
    return 1;
}

i32 ClipTriangleNear(f32 polygon[4][3], f32 nearDepth) {
    f32 d[3];
    i32 kept = 0;
    for (i32 i = 0; i < 3; i++) {
        d[i] = polygon[i][2] - nearDepth;
        if (d[i] > 0) kept++;
    }
    if (kept == 3) return 3;
    if (kept == 0) return 0;
    f32 in[3][3];
    memcpy(in, polygon, sizeof(in));
    i32 n = 0;
    for (i32 i = 0; i < 3; i++) {
        i32 j = (i + 1) % 3;
        if (d[i] > 0) {
            memcpy(polygon[n++], in[i], sizeof(in[i]));
        }
        if ((d[i] > 0) != (d[j] > 0)) {
            f32 t = d[i] / (d[i] - d[j]);
            for (i32 k = 0; k < 3; k++) polygon[n][k] = in[i][k] + (in[j][k] - in[i][k]) * t;
            n++;
        }
    }
    return n;
}

// X and 1/z where the edge from p to q crosses the row centre yc.
static void EdgeAt(const f32 p[3], f32 pw, const f32 q[3], f32 qw, f32 yc, f32* x, f32* w) {
    f32 t = (yc - p[1]) / (q[1] - p[1]);
    *x = p[0] + (q[0] - p[0]) * t;
    *w = pw + (qw - pw) * t;
}

// One row's samples: the columns first <= x < end, the 1/z of the first and its step.
struct OccluderSpan {
    f32* row;
    i32 first, end;
    f32 w, step;
};

// 0 when the row has no sample.
static i32 SetUpOccluderSpan(f32* row, i32 width, f32 xa, f32 wa, f32 xb, f32 wb, OccluderSpan* out) {
    if (xa > xb) {
        f32 tx = xa; xa = xb; xb = tx;
        f32 tw = wa; wa = wb; wb = tw;
    }
    f32 span = xb - xa;
    if (!(span > 0)) return 0;
    f32 first = ceilf(xa - 0.5f);
    if (first < 0) first = 0;
    f32 end = floorf(xb - 0.5f) + 1.0f;
    if (end > (f32)width) end = (f32)width;
    if (!(first < end)) return 0;
    out->row = row;
    out->step = (wb - wa) / span;
    out->w = (first + 0.5f - xa) * out->step + wa;
    out->first = (i32)first, out->end = (i32)end;
    return 1;
}

// Keeps the nearer 1/z of each sample; stored whether or not it is nearer (a branch would
// go either way along every edge where occluders overlap).
static inline void RasterSample(OccluderSpan* s, i32 x) {
    const f32 stored = s->row[x];
    s->row[x] = s->w > stored ? s->w : stored;
    s->w += s->step;
}

static void RasterSpan(OccluderSpan* s) {
    for (i32 x = s->first; x < s->end; x++) RasterSample(s, x);
}

// Two rows side by side, each its own chain of additions, so that the two overlap.
static void RasterSpanPair(OccluderSpan* a, OccluderSpan* b) {
    const i32 na = a->end - a->first, nb = b->end - b->first;
    const i32 both = na < nb ? na : nb;
    for (i32 k = 0; k < both; k++) RasterSample(a, a->first + k), RasterSample(b, b->first + k);
    for (i32 k = both; k < na; k++) RasterSample(a, a->first + k);
    for (i32 k = both; k < nb; k++) RasterSample(b, b->first + k);
}

// Sorts the points and finds the rows; 0 when no row is filled.
static i32 SetUpOccluder(i32 height, const f32 a[3], const f32 b[3], const f32 c[3], OccluderNote* out) {
    const f32* top = a;
    const f32* mid = b;
    const f32* bot = c;
    const f32* t;
    if (top[1] > mid[1]) { t = top; top = mid; mid = t; }
    if (top[1] > bot[1]) { t = top; top = bot; bot = t; }
    if (mid[1] > bot[1]) { t = mid; mid = bot; bot = t; }

    // Clamp in float first so that points far off the raster cannot overflow the row index.
    f32 h = (f32)height;
    f32 firstF = ceilf(top[1] - 0.5f);
    if (firstF < 0) firstF = 0;
    f32 splitF = ceilf(mid[1] - 0.5f);
    if (splitF < 0) splitF = 0;
    if (splitF > h) splitF = h;
    f32 endF = ceilf(bot[1] - 0.5f);
    if (endF > h) endF = h;
    if (!(firstF < endF)) return 0;
    out->first = (i32)firstF, out->split = (i32)splitF, out->end = (i32)endF;
    memcpy(out->top, top, sizeof(out->top));
    memcpy(out->mid, mid, sizeof(out->mid));
    memcpy(out->bot, bot, sizeof(out->bot));
    out->wTop = 1.0f / top[2], out->wMid = 1.0f / mid[2], out->wBot = 1.0f / bot[2];
    return 1;
}

// The rows of the triangle in rowBegin <= y < rowEnd; each row from the points alone.
static void RasterOccluderRows(f32* raster, i32 width, const OccluderNote* t, i32 rowBegin, i32 rowEnd) {
    if (RenderSimd == kSimdAvx2 && RasterOccluderRowsAvx2(raster, width, t, rowBegin, rowEnd)) return;
    i32 begin = t->first > rowBegin ? t->first : rowBegin;
    i32 end = t->end < rowEnd ? t->end : rowEnd;
    OccluderSpan pending;
    i32 havePending = 0;
    for (i32 y = begin; y < end; y++) {
        f32 yc = (f32)y + 0.5f;
        f32 xl, wl, xs, ws;
        EdgeAt(t->top, t->wTop, t->bot, t->wBot, yc, &xl, &wl);
        if (y < t->split) EdgeAt(t->top, t->wTop, t->mid, t->wMid, yc, &xs, &ws);
        else EdgeAt(t->mid, t->wMid, t->bot, t->wBot, yc, &xs, &ws);
        OccluderSpan span;
        if (!SetUpOccluderSpan(raster + (size_t)y * (size_t)width, width, xl, wl, xs, ws, &span)) continue;
        if (havePending) {
            RasterSpanPair(&pending, &span);
            havePending = 0;
        } else {
            pending = span;
            havePending = 1;
        }
    }
    if (havePending) RasterSpan(&pending);
}

void RasterOccluderTriangle(f32* raster, i32 width, i32 height, const f32 a[3], const f32 b[3],
                            const f32 c[3]) {
    OccluderNote t;
    if (SetUpOccluder(height, a, b, c, &t)) RasterOccluderRows(raster, width, &t, 0, height);
}

// Fills the noted triangles at once and stops noting: the raster is cleared first, as the
// banded pass would have done.
static void FillNotedOccluders(void) {
    memset(DepthBuffer, 0, sizeof(f32) * (size_t)RasterWidth * (size_t)RasterHeight);
    for (i32 i = 0; i < NoteCount; i++) RasterOccluderRows(DepthBuffer, RasterWidth, &Notes[i], 0, RasterHeight);
    NoteCount = 0;
    Noting = 0;
}

// Notes one triangle while noting; 0 when there is no room (then nothing is noted).
static i32 NoteOccluder(const f32 a[3], const f32 b[3], const f32 c[3]) {
    if (NoteCount == NoteCapacity && !GrowScratch(&Notes, &NoteCapacity, NoteCapacity + kNoteStep)) return 0;
    if (SetUpOccluder(RasterHeight, a, b, c, &Notes[NoteCount])) NoteCount++;
    return 1;
}

void NoteOccluders(void) {
    NoteCount = 0;
    RunsNoted = 0;
    Noting = DepthBuffer != nullptr;
}

// Notes one triangle into a run's list; 0 when there is no room.
static i32 NoteRunOccluder(OccluderRun* run, const f32 a[3], const f32 b[3], const f32 c[3]) {
    if (run->count == run->capacity &&
        !GrowScratch(&run->notes, &run->capacity, run->capacity < kNoteStep ? kNoteStep : 2 * run->capacity))
        return 0;
    if (SetUpOccluder(RasterHeight, a, b, c, &run->notes[run->count])) run->count++;
    return 1;
}

// DrawOccluders, noting into the run's list when given one.
static void ModelOccluders(ResourceHandle modelHandle, const Pose* pose, OccluderRun* run) {
    if (modelHandle <= 0 || modelHandle >= Models.count || !DepthBuffer) return;
    const Model* model = &Models.records[modelHandle];
    f32 sy = pose->sinYaw, cy = pose->cosYaw, sp = pose->sinPitch, cp = pose->cosPitch;
    f32 focal = Camera.focal;
    for (i32 o = 0; o < model->occluderCount; o++) {
        const ModelOccluder* range = &model->occluders[o];
        for (i32 tri = range->firstTriangle; tri < range->endTriangle; tri++) {
            f32 polygon[4][3];
            for (i32 k = 0; k < 3; k++) {
                const f32* v = &model->positions[3 * model->triangles[3 * tri + k]];
                f32 z1 = v[0] * sy + v[2] * cy;
                f32 world[3] = {pose->position[0] + (v[0] * cy - v[2] * sy),
                                pose->position[1] + (v[1] * cp - z1 * sp),
                                pose->position[2] + (v[1] * sp + z1 * cp)};
                ToCameraSpace(world, polygon[k]);
            }
            i32 n = ClipTriangleNear(polygon, kOccluderNear);
            // Raster space: X, Y and the depth, per kept point.
            f32 u[4], w[4], raster[4][3];
            for (i32 k = 0; k < n; k++) {
                u[k] = polygon[k][0] * focal / polygon[k][2];
                w[k] = polygon[k][1] * focal / polygon[k][2];
                raster[k][0] = (u[k] + 0.5f) * RasterScale + RasterXOffset;
                raster[k][1] = (w[k] + 0.5f) * RasterScale + RasterYOffset;
                raster[k][2] = polygon[k][2];
            }
            for (i32 k = 1; k + 1 < n; k++) {
                f32 turn = (w[k] - w[0]) * (u[k + 1] - u[0]) - (w[k + 1] - w[0]) * (u[k] - u[0]);
                if (!(turn > 0)) continue;
                if (run) {
                    if (!NoteRunOccluder(run, raster[0], raster[k], raster[k + 1])) run->failed = 1;
                    continue;
                }
                if (Noting && NoteOccluder(raster[0], raster[k], raster[k + 1])) continue;
                // No room to note it: fill what is noted, then this one, at once.
                if (Noting) FillNotedOccluders();
                RasterOccluderTriangle(DepthBuffer, RasterWidth, RasterHeight, raster[0], raster[k],
                                       raster[k + 1]);
            }
        }
    }
}

void DrawOccluders(ResourceHandle modelHandle, const Pose* pose) { ModelOccluders(modelHandle, pose, nullptr); }

static void NoteRun(void* context, i32 index) {
    OccluderRun* run = &((OccluderRun*)context)[index];
    run->count = 0;
    run->failed = 0;
    for (i32 i = run->begin; i < run->end; i++)
        ModelOccluders(Entities.records[DrawList.items[i].entity].model, &DrawList.items[i].pose, run);
}

// The occluder triangles of an item's model.
static i32 OccluderTriangles(i32 item) {
    const ResourceHandle handle = Entities.records[DrawList.items[item].entity].model;
    if (handle <= 0 || handle >= Models.count) return 0;
    const Model* model = &Models.records[handle];
    i32 n = 0;
    for (i32 o = 0; o < model->occluderCount; o++) n += model->occluders[o].endTriangle - model->occluders[o].firstTriangle;
    return n;
}

void DrawListedOccluders(void) {
    const i32 count = DrawList.count;
    const i32 threads = RenderThreadCount();
    if (Noting && threads > 1 && count > 1 && DepthBuffer) {
        i64 total = 0;
        for (i32 i = 0; i < count; i++) total += 1 + OccluderTriangles(i);
        i32 runs = threads * kOccluderRunsPerThread;
        if (runs > kMaxOccluderRuns) runs = kMaxOccluderRuns;
        if (runs > count) runs = count;
        // Cut where the running count passes each share.
        i32 made = 0, begin = 0;
        i64 done = 0;
        for (i32 i = 0; i < count && made < runs - 1; i++) {
            done += 1 + OccluderTriangles(i);
            if (done * runs >= total * (made + 1)) {
                Runs[made].begin = begin, Runs[made].end = i + 1;
                begin = i + 1;
                made++;
            }
        }
        if (begin < count) Runs[made].begin = begin, Runs[made].end = count, made++;
        RunOnWorkers(NoteRun, Runs, made, threads);
        i32 failed = 0;
        for (i32 r = 0; r < made; r++) failed |= Runs[r].failed;
        if (!failed) {
            RunsNoted = made;
            return;
        }
        // Out of memory: noted again on this thread, which copes with it.
    }
    for (i32 i = 0; i < count; i++) DrawOccluders(Entities.records[DrawList.items[i].entity].model, &DrawList.items[i].pose);
}

// The coarse rows cyBegin <= cy < cyEnd from raster rows 4 cyBegin to 4 cyEnd.
static void ReduceCoarseRows(i32 cyBegin, i32 cyEnd) {
    i32 cw = OcclusionCoarseWidth;
    for (i32 cy = cyBegin; cy < cyEnd; cy++) {
        for (i32 cx = 0; cx < cw; cx++) {
            f32 farthest = 3.4028235e38f;
            for (i32 sy = 0; sy < 4 && farthest != 0.0f; sy++) {
                const f32* row = DepthBuffer + (size_t)(4 * cy + sy) * (size_t)RasterWidth + 4 * cx;
                for (i32 sx = 0; sx < 4; sx++) {
                    if (row[sx] < farthest) farthest = row[sx];
                    if (farthest == 0.0f) break;
                }
            }
            OcclusionCoarse[cy * cw + cx] = farthest;
        }
    }
}

// One band of the noted pass: coarse rows band * coarseRows on, with their raster rows (the
// last band also takes the raster rows below the last coarse row).
struct OccluderBands {
    i32 coarseRows, bandCount;
};

static void BuildOccluderBand(void* context, i32 band) {
    const OccluderBands* bands = (const OccluderBands*)context;
    i32 cyBegin = band * bands->coarseRows;
    i32 cyEnd = cyBegin + bands->coarseRows < OcclusionCoarseHeight ? cyBegin + bands->coarseRows : OcclusionCoarseHeight;
    i32 rowBegin = 4 * cyBegin;
    i32 rowEnd = band == bands->bandCount - 1 ? RasterHeight : 4 * cyEnd;
    f32* rows = DepthBuffer + (size_t)rowBegin * (size_t)RasterWidth;
    const size_t bytes = sizeof(f32) * (size_t)RasterWidth * (size_t)(rowEnd - rowBegin);
    memset(rows, 0, bytes);
    for (i32 r = -1; r < RunsNoted; r++) {
        const OccluderNote* notes = r < 0 ? Notes : Runs[r].notes;
        const i32 count = r < 0 ? NoteCount : Runs[r].count;
        for (i32 i = 0; i < count; i++) {
            const OccluderNote* t = &notes[i];
            if (t->end <= rowBegin || t->first >= rowEnd) continue;
            RasterOccluderRows(DepthBuffer, RasterWidth, t, rowBegin, rowEnd);
        }
    }
    ReduceCoarseRows(cyBegin, cyEnd);
    memset(rows, 0, bytes);
}

void BuildOcclusionBuffer(void) {
    if (!DepthBuffer) return;
    if (Noting) {
        // Every sample is the largest 1/z of the triangles over it, whatever order they are
        // filled in, and each coarse row reads only its own raster rows: bands of whole
        // coarse rows fill, reduce and clear on their own.
        Noting = 0;
        i32 threads = RenderThreadCount();
        OccluderBands bands = {1, 1};
        // Several bands per thread, and none larger than what stays in a core's cache
        // from its clear through the fill to the reduction.
        i32 wanted = threads > 1 ? threads * 4 : 1;
        const i32 cacheBands = (i32)(sizeof(f32) * (size_t)RasterWidth * (size_t)RasterHeight / kBandBytes) + 1;
        if (wanted < cacheBands) wanted = cacheBands;
        if (OcclusionCoarseHeight > 0) {
            bands.coarseRows = (OcclusionCoarseHeight + wanted - 1) / wanted;
            bands.bandCount = (OcclusionCoarseHeight + bands.coarseRows - 1) / bands.coarseRows;
        }
        RunOnWorkers(BuildOccluderBand, &bands, bands.bandCount, threads);
        NoteCount = 0;
        RunsNoted = 0;
        return;
    }
    ReduceCoarseRows(0, OcclusionCoarseHeight);
    memset(DepthBuffer, 0, sizeof(f32) * (size_t)RasterWidth * (size_t)RasterHeight);
}

size_t OcclusionRasterFloats(void) { return (size_t)RasterWidth * (size_t)RasterHeight; }

// Coarse cell of a projected coordinate, truncated toward zero. Bounded in float first: a
// corner just past the near limit can project very far off the buffer.
static i32 CoarseCell(f32 v, f32 offset, i32 cells) {
    f32 c = (v + 0.5f) * CoarseScale + offset;
    if (!(c > -2.0f)) return -2;
    if (c > (f32)cells) return cells;
    return (i32)c;
}

i32 IsOccluded(const f32 box[6]) {
    f32 focal = Camera.focal;
    f32 umin = 3.4028235e38f, umax = -3.4028235e38f;
    f32 vmin = 3.4028235e38f, vmax = -3.4028235e38f;
    f32 zmin = 3.4028235e38f;
    for (i32 k = 0; k < 8; k++) {
        f32 corner[3] = {box[(k & 1) ? 3 : 0], box[(k & 2) ? 4 : 1], box[(k & 4) ? 5 : 2]};
        f32 p[3];
        ToCameraSpace(corner, p);
        if (!(p[2] >= kOccluderNear)) return 0;
        f32 u = p[0] * focal / p[2];
        f32 v = p[1] * focal / p[2];
        if (u < umin) umin = u;
        if (u > umax) umax = u;
        if (v < vmin) vmin = v;
        if (v > vmax) vmax = v;
        if (p[2] < zmin) zmin = p[2];
    }
    i32 cw = OcclusionCoarseWidth, ch = OcclusionCoarseHeight;
    if (cw <= 0 || ch <= 0) return 1;
    // Both ends inclusive. Lower ends are raised to 0 and upper ends lowered to the last
    // cell; a box wholly to one side gives an empty range and counts as hidden.
    i32 x0 = CoarseCell(umin, CoarseXOffset, cw), x1 = CoarseCell(umax, CoarseXOffset, cw);
    i32 y0 = CoarseCell(vmin, CoarseYOffset, ch), y1 = CoarseCell(vmax, CoarseYOffset, ch);
    if (x0 < 0) x0 = 0;
    if (y0 < 0) y0 = 0;
    if (x1 > cw - 1) x1 = cw - 1;
    if (y1 > ch - 1) y1 = ch - 1;
    f32 threshold = 1.0f / (zmin - kOwnOccluderMargin);
    for (i32 y = y0; y <= y1; y++) {
        const f32* row = OcclusionCoarse + (size_t)y * (size_t)cw;
        for (i32 x = x0; x <= x1; x++) {
            if (!(row[x] >= threshold)) return 0;
        }
    }
    return 1;
}

void DrawOcclusionView(void) {
    i32 cw = OcclusionCoarseWidth, ch = OcclusionCoarseHeight;
    for (i32 cy = 0; cy < ch; cy++) {
        for (i32 cx = 0; cx < cw; cx++) {
            f32 v = OcclusionCoarse[cy * cw + cx];
            if (v == 0.0f) continue;
            f32 level = sqrtf(v) * 31.0f;
            i32 l = level >= 31.0f ? 31 : (i32)level;
            FillRect(8 * cx, 8 * cy, 8 * cx + 8, 8 * cy + 8, (u16)(0x8000 + l));
        }
    }
}
