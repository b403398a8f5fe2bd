// The order the listed models are drawn in: nearest first, with the picture of list order.
#include "render/order.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/scratch.h"
#include "base/workers.h"
#include "content/resources.h"
#include "core/framebuffer.h"
#include "render/bands.h"
#include "render/camera.h"
#include "render/models.h"
#include "render/occlusion.h"
#include "render/rasterizer.h"
#include "render/render.h"
#include "render/visibility.h"

namespace {

// Measured: at 640x480 with 15 threads sorting made the courtyard frame 0.1 ms slower; at
// one and two threads it saves up to a tenth of the frame.
constexpr i32 kMostThreadsToSortTriangles = 4;

struct ItemOrder {
    i32 item;          // index in the DrawList
    i32 outsideArea;   // 0 for the camera's area
    f32 distance;      // squared, from the eye to the world box (ModelDistance)
    i32 firstTranslucent, translucentCount;
    i32 chunk;         // set up on the workers: the chunk that holds its translucent triangles
};

// Set-up on the workers: the models in drawing order cut into runs of about equal work, each
// set up by one thread into its own output; a few per thread, so that a thread that finished
// a light run takes another.
constexpr i32 kChunksPerThread = 3;
constexpr i32 kMaxModelChunks = 3 * kMaxWorkers;

struct ModelChunk {
    i32 begin, end;   // places in Orders (drawing order)
    i32 firstSlot;    // its first triangle's place in the banded pass's noting
    ModelOutput out;
};

ModelChunk Chunks[kMaxModelChunks];
i32* Visible;  // the places in Orders of the models not occluded, in drawing order
i32 VisibleCapacity;
i32* VisibleEntities;
i32 VisibleEntityCapacity;
i32* ItemPlace;  // by list index, the place in Orders
i32 ItemPlaceCapacity;

// Scratch kept from frame to frame.
ItemOrder* Orders;
i32 OrderCapacity;
TranslucentTriangle* TranslucentScratch;
i32 TranslucentScratchCapacity;

// The sort key of a model of the camera's area: the squared distance from the eye to the
// nearest point of its world box, or, for a box around the eye (the area's own shell), to
// its farthest corner. By its nearest point a large model in front (a house seen from the
// yard) comes before the smaller ones behind it, whose rows it then hides; by its nearest
// point a shell around the eye would come first of all, and the floor behind every piece of
// furniture would be shaded twice. The models of other areas, seen through portals, go by
// the farthest corner too: a room's shell there is nearest at its doorway but lies behind
// the furniture in it.
f32 ModelDistance(const f32 box[6], i32 sameArea) {
    f32 nearest = 0.0f, farthest = 0.0f;
    for (i32 k = 0; k < 3; k++) {
        f32 p = Camera.position[k];
        f32 low = p - box[k], high = box[k + 3] - p;
        f32 far = low > high ? low : high;
        f32 near = low < 0.0f ? -low : high < 0.0f ? -high : 0.0f;
        farthest += far * far;
        nearest += near * near;
    }
    f32 sum = sameArea && nearest > 0.0f ? nearest : farthest;
    return sum == sum ? sum : 3.4028235e38f;  // a broken box sorts last, and the sort stays ordered
}

void DrawInListOrder(void) {
    for (i32 i = 0; i < DrawList.count; i++) {
        const DrawItem* item = &DrawList.items[i];
        if (IsOccluded(item->worldBox)) continue;
        DrawModel(item->entity, &item->pose, item->area);
    }
}

void SetUpChunk(void* context, i32 index) {
    ModelChunk* chunk = &((ModelChunk*)context)[index];
    chunk->out.triangleCount = 0;
    chunk->out.translucentCount = 0;
    chunk->out.failed = 0;
    for (i32 v = chunk->begin; v < chunk->end; v++) {
        ItemOrder* order = &Orders[Visible[v]];
        const DrawItem* item = &DrawList.items[order->item];
        order->firstTranslucent = chunk->out.translucentCount;
        order->chunk = index;
        SetUpModelInto(item->entity, &item->pose, item->area, order->item, &chunk->out);
        order->translucentCount = chunk->out.translucentCount - order->firstTranslucent;
    }
}

void NoteChunk(void* context, i32 index) {
    const ModelChunk* chunk = &((const ModelChunk*)context)[index];
    WriteBandTriangles(chunk->firstSlot, chunk->out.triangles, chunk->out.triangleCount);
}

// The models of Orders set up on the workers, their triangles noted in drawing order and their
// translucent ones appended in list order: what the walk below notes and appends, model by
// model, with the same values (each model's set-up reads nothing another one writes). 0, with
// nothing noted or appended, when memory runs out or the list cannot be shared out.
i32 SetUpOnWorkers(i32 count, i32 threads) {
    if (!GrowScratch(&Visible, &VisibleCapacity, count) || !GrowScratch(&VisibleEntities, &VisibleEntityCapacity, count) ||
        !GrowScratch(&ItemPlace, &ItemPlaceCapacity, count))
        return 0;
    for (i32 k = 0; k < count; k++) ItemPlace[Orders[k].item] = k;
    i32 visible = 0;
    f64 work = 0.0;
    for (i32 k = 0; k < count; k++) {
        ItemOrder* order = &Orders[k];
        const DrawItem* item = &DrawList.items[order->item];
        order->translucentCount = 0;
        order->chunk = -1;
        if (IsOccluded(item->worldBox)) continue;
        VisibleEntities[visible] = item->entity;
        Visible[visible++] = k;
    }
    if (visible == 0) return 1;
    if (!ReserveLightCache(VisibleEntities, visible)) return 0;
    // The cost of a model: its points and its triangles.
    auto cost = [](i32 entity) {
        const i32 model = Entities.records[entity].model;
        if (model <= 0 || model >= Models.count) return 1.0;
        return 1.0 + Models.records[model].pointCount + Models.records[model].triangleCount;
    };
    for (i32 v = 0; v < visible; v++) work += cost(VisibleEntities[v]);
    i32 chunks = threads * kChunksPerThread;
    if (chunks > kMaxModelChunks) chunks = kMaxModelChunks;
    if (chunks > visible) chunks = visible;
    // Cut where the running cost passes each share.
    i32 made = 0, begin = 0;
    f64 done = 0.0;
    for (i32 v = 0; v < visible && made < chunks - 1; v++) {
        done += cost(VisibleEntities[v]);
        if (done >= work * (f64)(made + 1) / (f64)chunks) {
            Chunks[made].begin = begin, Chunks[made].end = v + 1;
            begin = v + 1;
            made++;
        }
    }
    if (begin < visible) Chunks[made].begin = begin, Chunks[made].end = visible, made++;
    RunOnWorkers(SetUpChunk, Chunks, made, threads);

    i32 triangles = 0, translucents = 0;
    for (i32 c = 0; c < made; c++) {
        if (Chunks[c].out.failed || Chunks[c].out.triangleCount > 0x3FFFFFFF - triangles) return 0;
        Chunks[c].firstSlot = triangles;
        triangles += Chunks[c].out.triangleCount;
        translucents += Chunks[c].out.translucentCount;
    }
    const i32 translucentStart = Translucents.count;
    if (!ReserveTranslucents(translucents)) return 0;
    const i32 first = ReserveBandTriangles(triangles);
    if (first < 0) return 0;
    for (i32 c = 0; c < made; c++) Chunks[c].firstSlot += first;
    RunOnWorkers(NoteChunk, Chunks, made, threads);

    // The translucent triangles in list order, each model's run as it appended it.
    i32 out = translucentStart;
    for (i32 i = 0; i < count && translucents > 0; i++) {
        const ItemOrder* order = &Orders[ItemPlace[i]];
        if (!order->translucentCount) continue;
        memcpy(&Translucents.triangles[out], &Chunks[order->chunk].out.translucents[order->firstTranslucent],
               sizeof(TranslucentTriangle) * (size_t)order->translucentCount);
        out += order->translucentCount;
    }
    Translucents.count = out;
    return 1;
}

}  // namespace

void DrawListedModels(void) {
    const i32 count = DrawList.count;
    const size_t pixels = (size_t)FramebufferWidth * (size_t)FramebufferHeight;
    if (CurrentFrame.wireframe || CurrentFrame.showColliders || count > kMaxDrawOrder || !GrowScratch(&Orders, &OrderCapacity, count) ||
        !PrepareDrawOrder(pixels)) {
        DrawInListOrder();
        return;
    }
    for (i32 i = 0; i < count; i++) {
        Orders[i].item = i;
        Orders[i].outsideArea = DrawList.items[i].area != CameraArea;
        Orders[i].distance = ModelDistance(DrawList.items[i].worldBox, !Orders[i].outsideArea);
        Orders[i].translucentCount = 0;
    }
    std::stable_sort(Orders, Orders + count, [](const ItemOrder& a, const ItemOrder& b) {
        if (a.outsideArea != b.outsideArea) return a.outsideArea < b.outsideArea;
        return a.distance < b.distance;
    });
    const BandMark mark = MarkBands();
    // With more than one thread the models are set up on the workers (none of them reads what
    // another writes) and their triangles noted in the order the walk below notes them.
    const i32 threads = RenderThreadCount();
    if (threads > 1 && SetUpOnWorkers(count, threads)) {
        if (threads <= kMostThreadsToSortTriangles) DrawNotedTrianglesNearestFirst(mark);
        return;
    }
    const i32 translucentStart = Translucents.count;
    for (i32 k = 0; k < count; k++) {
        ItemOrder* order = &Orders[k];
        const DrawItem* item = &DrawList.items[order->item];
        order->firstTranslucent = Translucents.count;
        if (IsOccluded(item->worldBox)) continue;
        SetDrawOrder(order->item);
        DrawModel(item->entity, &item->pose, item->area);
        order->translucentCount = Translucents.count - order->firstTranslucent;
    }
    SetDrawOrder(-1);
    // The sort is done by the calling thread before the bands are drawn, and it saves fill
    // time spread over the threads: with many threads it costs more than it saves.
    if (threads <= kMostThreadsToSortTriangles) DrawNotedTrianglesNearestFirst(mark);

    // Each model appended its translucent triangles in one run: put the runs back in list order.
    const i32 appended = Translucents.count - translucentStart;
    if (appended <= 0) return;
    if (!GrowScratch(&TranslucentScratch, &TranslucentScratchCapacity, appended)) {
        // Without room to reorder, keep what was drawn: only the order among equal keys differs.
        return;
    }
    std::stable_sort(Orders, Orders + count, [](const ItemOrder& a, const ItemOrder& b) { return a.item < b.item; });
    i32 out = 0;
    for (i32 i = 0; i < count; i++) {
        if (!Orders[i].translucentCount) continue;
        memcpy(&TranslucentScratch[out], &Translucents.triangles[Orders[i].firstTranslucent],
               sizeof(TranslucentTriangle) * (size_t)Orders[i].translucentCount);
        out += Orders[i].translucentCount;
    }
    memcpy(&Translucents.triangles[translucentStart], TranslucentScratch, sizeof(TranslucentTriangle) * (size_t)out);
}
