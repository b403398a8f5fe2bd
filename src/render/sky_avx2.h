// The sky's eight-lane loop, entered from DrawSkyRows only when RenderSimd is kSimdAvx2.
#pragma once

#include "base/types.h"
#include "content/records.h"

// What DrawSkyRows has worked out for the frame: the faces, the camera terms and the
// buffers. The AVX2 loop repeats its per-row and per-pixel expressions as they are.
struct SkyView {
    const Texture* faces[6];
    f32 fi, fx, invWidth, invHeight;
    f32 sy, cy, sp, cp;
    const f32* coarse;  // the coarse occlusion cells, cw x ch
    i32 cw, ch;
    u16* framebuffer;
    const f32* depth;
    i32 width;
};

// Paints the sky into the uncovered 8 x 8 blocks of rows rowBegin <= y < rowEnd (rowBegin
// not negative) as DrawSkyRows does, pixel for pixel. Returns 0 without drawing where this
// build has no AVX2 loop.
i32 DrawSkyRowsAvx2(const SkyView* view, i32 rowBegin, i32 rowEnd, i32 emptyOnly);
