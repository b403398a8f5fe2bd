// The 3D part of a frame in its order, the frame's description and built-in textures, and
// the depth storage the passes share.
#include "render/render.h"

#include <cmath>
#include <cstdlib>

#include "content/resources.h"
#include "core/framebuffer.h"
#include "platform/platform.h"
#include "render/bands.h"
#include "render/camera.h"
#include "render/flares.h"
#include "render/models.h"
#include "render/occlusion.h"
#include "render/order.h"
#include "render/sky.h"
#include "render/tables.h"
#include "render/visibility.h"

FrameDescription CurrentFrame = {{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0, 0, 1, 1, 0, 0, 0, 1, -1, 0.0f};
RenderAssets Assets = {{-1, -1, -1, -1, -1, -1}, -1};
f32* DepthBuffer;

namespace {

void SetUpCamera(const FrameDescription* frame) {
    const f32 width = (f32)FramebufferWidth, height = (f32)FramebufferHeight;
    Camera.scale = width < height ? width : height;
    Camera.xOffset = (width - Camera.scale) * 0.5f;
    Camera.yOffset = (height - Camera.scale) * 0.5f;
    f32 ratio = width / height;
    Camera.aspectX = ratio > 1.0f ? ratio : 1.0f;
    Camera.aspectY = 1.0f / ratio > 1.0f ? 1.0f / ratio : 1.0f;

    for (i32 k = 0; k < 3; k++) Camera.position[k] = frame->eye[k];

    f32 sy = sinf(frame->yaw), cy = cosf(frame->yaw);
    f32 sp = sinf(frame->pitch), cp = cosf(frame->pitch);
    for (i32 k = 0; k < 3; k++) Camera.pose.position[k] = Camera.position[k];
    Camera.pose.sinYaw = sy, Camera.pose.cosYaw = cy;
    Camera.pose.sinPitch = sp, Camera.pose.cosPitch = cp;
    Camera.viewDirection[0] = cp * sy;
    Camera.viewDirection[1] = sp;
    Camera.viewDirection[2] = cp * cy;

    Camera.focal = 1.0f / tanf(frame->fov * 0.5f);
    SetViewPlanes(Camera.viewPlanes, Camera.aspectX, Camera.aspectY, Camera.focal);
}

// Farthest first; equal keys in no particular order.
i32 CompareTranslucent(const TranslucentTriangle* a, const TranslucentTriangle* b) {
    if (a->key > b->key) return -1;
    if (b->key > a->key) return 1;
    return 0;
}

void SortTranslucent(TranslucentTriangle* items, i32 count) {
    while (count > 1) {
        TranslucentTriangle pivot = items[count / 2];
        i32 i = 0, j = count - 1;
        while (i <= j) {
            while (CompareTranslucent(&items[i], &pivot) < 0) i++;
            while (CompareTranslucent(&items[j], &pivot) > 0) j--;
            if (i <= j) {
                TranslucentTriangle swap = items[i];
                items[i] = items[j];
                items[j] = swap;
                i++;
                j--;
            }
        }
        // Recurse into the smaller side, loop over the larger, so the stack stays shallow.
        if (j + 1 < count - i) {
            SortTranslucent(items, j + 1);
            items += i;
            count -= i;
        } else {
            SortTranslucent(items + i, count - i);
            count = j + 1;
        }
    }
}

}  // namespace

i32 RenderStartup(void) {
    // At least one value, so that a window without pixels is not a failed allocation.
    size_t pixels = (size_t)(FramebufferWidth > 0 ? FramebufferWidth : 0) *
                    (size_t)(FramebufferHeight > 0 ? FramebufferHeight : 0);
    free(DepthBuffer);  // only a repeated start-up (tests) has one
    DepthBuffer = (f32*)calloc(pixels ? pixels : 1, sizeof(f32));
    if (!DepthBuffer) return 0;
    if (!InitOcclusion()) return 0;
    BuildLightTables();
    return 1;
}

void DrawScene(const FrameDescription* frame) {
    const u64 start = PlatformCounter();
    CurrentFrame = *frame;
    SetUpCamera(frame);

    // The DepthBuffer is not cleared here: the occlusion pass clears the floats it borrows
    // before it fills them and again when it is done, and the banded pass clears the rest,
    // each band its own rows, before anything else in the frame reads or writes them.
    Translucents.count = 0;

    FindVisibleAreas();
    BuildDrawList();
    NoteOccluders();
    DrawListedOccluders();
    BuildOcclusionBuffer();
    // The triangles and the sky are drawn in screen bands, by RENDER_THREADS threads. The
    // sky goes after the opaque models, into the pixels they left empty (depth still 0),
    // which is the picture of drawing it first and covering it; only with the wire frame or
    // the colliders shown, 2D among the models, does it keep its place before them.
    const i32 skyLast = !frame->wireframe && !frame->showColliders;
    BeginBands();
    ClearDepthInBands(OcclusionRasterFloats());
    if (!skyLast) DrawSkyInBands(0);
    DrawListedModels();
    if (skyLast) DrawSkyInBands(1);
    SortTranslucent(Translucents.triangles, Translucents.count);
    DrawTranslucent();
    FinishBands();
    DrawFlares();
    NoteSceneTimes(start, PlatformCounter(), PlatformCounterFrequency());
}
