// The camera and occluder walls of the occlusion, sky and flare tests, on top of the
// renderer's test fixture (render_fixture.h).
#pragma once

#include <cmath>
#include <cstdlib>

#include "content/resources.h"
#include "core/framebuffer.h"
#include "render/camera.h"
#include "render/occlusion.h"
#include "render/render.h"
#include "render_fixture.h"

inline u16& PixelAt(i32 x, i32 y) { return Framebuffer[(size_t)y * FramebufferWidth + x]; }
inline f32& DepthAt(i32 x, i32 y) { return DepthBuffer[(size_t)y * FramebufferWidth + x]; }

// The frame's camera for the current framebuffer size, set directly (no player), with the
// screen constants the frame derives from the size.
inline void AimCamera(f32 x, f32 y, f32 z, f32 yaw, f32 pitch, f32 focal = 1.0f) {
    f32 w = (f32)FramebufferWidth, h = (f32)FramebufferHeight;
    Camera = {};
    Camera.position[0] = Camera.pose.position[0] = x;
    Camera.position[1] = Camera.pose.position[1] = y;
    Camera.position[2] = Camera.pose.position[2] = z;
    Camera.pose.sinYaw = sinf(yaw);
    Camera.pose.cosYaw = cosf(yaw);
    Camera.pose.sinPitch = sinf(pitch);
    Camera.pose.cosPitch = cosf(pitch);
    Camera.scale = w < h ? w : h;
    Camera.xOffset = (w - Camera.scale) * 0.5f;
    Camera.yOffset = (h - Camera.scale) * 0.5f;
    Camera.aspectX = w / h > 1.0f ? w / h : 1.0f;
    Camera.aspectY = 1.0f / (w / h) > 1.0f ? 1.0f / (w / h) : 1.0f;
    Camera.focal = focal;
}

inline Pose PoseAt(f32 x, f32 y, f32 z) {
    Pose p = {{x, y, z}, 0.0f, 1.0f, 0.0f, 1.0f};
    return p;
}

// A rectangle x0..x1 by y0..y1 in the plane at depth z, facing the eye at the origin (its
// front winding) or, when away, facing away. Texture repeats every two units.
inline void AddWall(ModelBuilder* builder, f32 x0, f32 y0, f32 x1, f32 y1, f32 z, bool away = false) {
    const f32 corners[4][3] = {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}};
    const f32 facing[3] = {0.0f, 0.0f, away ? 1.0f : -1.0f};
    builder->PlanarQuad(corners, facing, 0, 1, 2.0f);
}

// Finishes the model with every triangle an occluder; with drawn false it has no subsets,
// so it hides things without being seen itself.
inline ResourceHandle FinishOccluder(ModelBuilder* builder, bool drawn = false) {
    ResourceHandle h = builder->Finish();
    Model* m = &Models.records[h];
    m->occluderCount = 1;
    m->occluders = (ModelOccluder*)FixtureAlloc(sizeof(ModelOccluder));
    m->occluders[0] = {0, m->triangleCount};
    if (!drawn) m->subsetCount = 0;
    return h;
}
