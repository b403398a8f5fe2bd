// The coarse occlusion buffer, and the sky and flare passes that the frame calls beside it.
#pragma once

#include "platform/types.h"
#include "render/pose.h"

// Allocates the coarse buffer; 1, or 0 when it cannot (start-up then fails). Called once
// after the DepthBuffer exists.
i32 InitOcclusion(void);
// Rasterizes the model's occluder triangles at the pose into the half-size raster.
void DrawOccluders(ResourceHandle model, const Pose* pose);
// Reduces the raster into the coarse buffer and clears the borrowed DepthBuffer region.
void BuildOcclusionBuffer(void);
// 1 when the world box (min x, y, z, max x, y, z) is certainly hidden, else 0.
i32 IsOccluded(const f32 box[6]);
// Keeps the side z > near of a camera-space triangle (room for a fourth point); 0, 3 or 4.
i32 ClipTriangleNear(f32 polygon[4][3], f32 near);
// The F6 view of the coarse buffer.
void DrawOcclusionView(void);

// The night sky in every 8 x 8 block the occluders leave uncovered (sky.cpp).
void DrawSky(void);
// Coronas of the visible static lights with the flare flag, when LIGHT_FLARES is on
// (flares.cpp).
void DrawFlares(void);
// One corona sprite of the given height in pixels, centred on (cx, cy), blended by the
// texture's blend map.
void DrawFlare(ResourceHandle texture, f32 cx, f32 cy, i32 size);
