// The night sky: six textures as the faces of a cube around the eye.
#pragma once

#include "base/types.h"

// Paints every 8 x 8 block whose coarse occlusion cell is exactly 0.0 with the sky seen
// through each pixel's top-left corner, texels copied as stored (no shading, no depth).
// The blocks fully covered by occluders keep their pixels. Reads Assets.skyTextures, the frame's
// camera and the coarse buffer; call after BuildOcclusionBuffer.
void DrawSky(void);
// The same for the rows rowBegin <= y < rowEnd only. With emptyOnly set, a pixel is painted
// only while its depth is still 0: drawn after the opaque models instead of before them,
// this gives the same picture, since every pixel an opaque model writes gets a depth
// that is not 0 (its 1/z passed the strict test against the cleared 0) and would have
// covered the sky.
void DrawSkyRows(i32 rowBegin, i32 rowEnd, i32 emptyOnly);

// The cube face (0..5) a world-space direction (dx, dy, -dz) looks at, with the across and
// down coordinates a and b on that face, each in [-1, 1]. m is minus the world z.
i32 SkyFace(f32 dx, f32 dy, f32 m, f32* a, f32* b);
