// Model drawing: animation sampling, skinning, per-vertex lighting, near clipping, culling,
// the translucent list and the HUD's model-in-a-rectangle.
#pragma once

#include "base/pose.h"
#include "base/types.h"
#include "content/records.h"
#include "render/lighting.h"

struct TriangleSetup;

// The working vertex. The position is in world space after the model transform and in
// camera space after the camera transform; the normal stays in world space.
struct RenderVertex {
    f32 position[3];
    f32 normal[3];
    f32 u, v;
    f32 darkness;  // 0 lit .. 1 black
};

// One deferred translucent triangle; key (the mean camera depth) must stay first.
struct TranslucentTriangle {
    f32 key;
    i32 texture;
    RenderVertex vertices[3];  // camera space, in the triangle's order
};

// Emptied every frame, never shrunk; grows to count + 1024 when full.
struct TranslucentList {
    i32 count;
    i32 capacity;
    TranslucentTriangle* triangles;
};
extern TranslucentList Translucents;

// Static-light darkness cached per entity at its first lit drawing, one byte per vertex.
struct LightCacheEntry {
    u32 valid;
    u8* darkness;
    u64 capacity;
};
// Indexed by entity; grows to (index + 16) rounded down to a multiple of 16 entries.
struct LightCacheTable {
    i32 count;
    LightCacheEntry* entries;
};
extern LightCacheTable LightCache;

// Draws an entity's model at the pose; area (-1 for none) is passed on to lighting. The
// frame description's highlighted entity pulses instead of being lit; its switches add the
// wire frame, the skeletons and the colliders, or turn the lighting off.
void DrawModel(i32 entity, const Pose* pose, i32 area);
// A camera-space vertex projected once for all its triangles, when it lies beyond the near
// depth: px, py as the near clip's path computes them, x, y as the raster mapping does.
struct ProjectedVertex {
    i32 inside;
    f32 px, py, x, y;
};

// Where models set up away from the banded pass put what drawing them would note: their
// triangles made ready for the rows and their translucent triangles, each in the order
// DrawModel notes them, and the scratch of their vertex work. Kept from frame to frame.
struct ModelOutput {
    TriangleSetup* triangles;
    i32 triangleCount, triangleCapacity;
    TranslucentTriangle* translucents;
    i32 translucentCount, translucentCapacity;
    RenderVertex* vertices;
    i32 vertexCapacity;
    BonePose* bones;
    i32 boneCapacity;
    PlacedLight* lights;
    i32 lightCapacity;
    ProjectedVertex* projected;
    i32 projectedCapacity;
    i32 failed;  // 1 once memory ran out: what it holds is then not the whole of the models
};
// DrawModel for a frame without the wire frame or the colliders, with the triangles appended
// to out instead of drawn (each carrying the draw order tag order, as SetDrawOrder(order)
// gives them) and the translucent ones to out instead of the translucent list. Models of
// different entities may be set up on several threads at once, each with its own output,
// once ReserveLightCache has given every one of them its entry.
void SetUpModelInto(i32 entity, const Pose* pose, i32 area, i32 order, ModelOutput* out);
// Gives each of the count entities its light cache entry ahead of SetUpModelInto on several
// threads; 0 when memory runs out or an entity comes twice (its entry would be shared).
i32 ReserveLightCache(const i32* entities, i32 count);
// Makes room for more translucent triangles after the list's count; 0 when memory runs out.
i32 ReserveTranslucents(i32 more);
// Frees an output's storage.
void FreeModelOutput(ModelOutput* out);

// Draws the translucent list in its current order (the frame sorts it far to near).
void DrawTranslucent(void);
// Draws a model placed in camera space by the pose with its own projection constants:
// no lighting, skinning or near clipping; back faces always culled; depth cleared inside
// the model's screen rectangle first.
void DrawModelInRect(ResourceHandle model, const Pose* pose, f32 fov, f32 scale, f32 xOffset,
                     f32 yOffset, f32 darkness);

// Bone poses of the animation at time t (seconds from its start, below the last key time).
void SampleAnimation(const Animation* animation, f32 t, BonePose* poses);
// Replaces the vertex position by the weighted sum of its weights' positions carried by their
// bones; (0, 0, 0) with no weights. The normal is left alone.
void SkinVertex(RenderVertex* vertex, const BonePose* poses, const ModelWeight* weights, u32 first, u32 count);
// u, v from the reflection of the eye vector about the world normal (camera-space vertex).
void EnvironmentMapUV(RenderVertex* vertex, f32 sinYaw, f32 cosYaw, f32 sinPitch, f32 cosPitch);
// Keeps the side z > near of a triangle in polygon[0..2]; returns 0, 3 or 4 vertices.
i32 ClipRenderTriangle(RenderVertex polygon[4], f32 near);
// Triangle wave: low at 0, high at x = high - low, low again at twice that.
f32 PingPong(f32 low, f32 high, f32 x);

// Forgets every cached static darkness and empties the translucent list (tests start each
// world from nothing). Storage is freed.
void ResetLightCache(void);
