// The order the listed models are drawn in: nearest first, with the picture of list order.
#include "render/order.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/scratch.h"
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
};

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
    const i32 translucentStart = Translucents.count;
    const BandMark mark = MarkBands();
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
    if (RenderThreadCount() <= kMostThreadsToSortTriangles) DrawNotedTrianglesNearestFirst(mark);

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
