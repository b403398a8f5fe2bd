// The occlusion buffer: occluder triangles rasterized at half resolution, reduced to one
// depth per 8 x 8 block, and the box test that skips objects hidden behind them.
#pragma once

#include <cstddef>

#include "base/pose.h"
#include "base/types.h"
#include "render/flares.h"
#include "render/sky.h"

// One cell per 8 x 8 framebuffer block: OcclusionCoarseWidth = width / 8 columns by
// OcclusionCoarseHeight = height / 8 rows, row-major. A cell holds the farthest occluder
// depth (1/z) over its block, exactly 0.0 when any part of the block is uncovered.
// Allocated by InitOcclusion, rewritten whole by every BuildOcclusionBuffer.
extern f32* OcclusionCoarse;
extern i32 OcclusionCoarseWidth;
extern i32 OcclusionCoarseHeight;

// Allocates the coarse buffer (zero-filled) and fixes the raster and coarse projection
// constants from the framebuffer size, which must not change afterwards. 1, or 0 when the
// buffer cannot be allocated. Call after the DepthBuffer exists.
i32 InitOcclusion(void);

// Rasterizes the occluder triangles of the model (a handle into Models), placed by the
// pose, into the half-resolution raster that borrows the first (width/2) x (height/2)
// floats of the DepthBuffer, with the frame's camera. Only triangles that turn
// counter-clockwise on screen are drawn (the front faces); degenerate ones are skipped.
void DrawOccluders(ResourceHandle model, const Pose* pose);

// DrawOccluders for every DrawList item (its entity's model at its pose), in list order;
// while noting, spread over the render threads, with the same notes in the same order.
void DrawListedOccluders(void);

// From now to BuildOcclusionBuffer, DrawOccluders only notes the triangles (the raster is
// not touched, nor need it be clear); BuildOcclusionBuffer then clears the raster, fills
// them and reduces it in bands of rows on the render threads (RENDER_THREADS). The coarse
// buffer is the one filling them at once into a clear raster gives.
void NoteOccluders(void);

// Reduces the raster into the coarse buffer (filling the noted triangles first, when
// noting), then clears the borrowed DepthBuffer region back to 0 so that model drawing
// starts from an empty DepthBuffer.
void BuildOcclusionBuffer(void);

// The number of DepthBuffer floats, from the first, that the raster borrows; after
// BuildOcclusionBuffer they are 0 (0 before InitOcclusion).
size_t OcclusionRasterFloats(void);

// box: minimum x, y, z, maximum x, y, z in world units. 1 when every cell of the box's
// screen rectangle holds an occluder nearer than the box's nearest corner; 0 when something
// of it may be seen, and always 0 when a corner lies nearer than 0.01 to the eye plane.
i32 IsOccluded(const f32 box[6]);

// Clips a triangle of camera-space points (x, y, depth) against depth > nearDepth, in place;
// polygon has room for a fourth point. Returns the number of points kept: 0, 3 or 4.
i32 ClipTriangleNear(f32 polygon[4][3], f32 nearDepth);

// Fills one depth-only triangle into a raster of width x height floats, keeping the larger
// 1/z per sample. Each point is (raster x, raster y, camera depth > 0). Pixel centres at
// +0.5; rows with the top edge inclusive and the bottom one exclusive, spans with both ends
// inclusive.
void RasterOccluderTriangle(f32* raster, i32 width, i32 height, const f32 a[3], const f32 b[3],
                            const f32 c[3]);

// The F6 view: every coarse cell that holds an occluder painted as an 8 x 8 block of blue,
// brighter for nearer occluders.
void DrawOcclusionView(void);
