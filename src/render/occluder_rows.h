// What the occluder raster shares with its eight-lane row loop: the noted triangle.
#pragma once

#include "base/types.h"

// An occluder triangle made ready for its rows: the points sorted by raster y (x, y, camera
// depth), their 1/z, and the rows first <= y < end, split where the short edge changes.
struct OccluderNote {
    f32 top[3], mid[3], bot[3];
    f32 wTop, wMid, wBot;
    i32 first, split, end;
};

// Fills the rows rowBegin <= y < rowEnd of the triangle into a raster of the given width as
// the row-by-row loop does, sample for sample, the rows set up eight at a time in lanes.
// Returns 0 without filling where this build has no AVX2 loop.
i32 RasterOccluderRowsAvx2(f32* raster, i32 width, const OccluderNote* t, i32 rowBegin, i32 rowEnd);
