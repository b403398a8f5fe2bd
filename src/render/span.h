// What the rasterizer's span fills share across its files: their signature, the order tags
// and the eight-lane fills.
#pragma once

#include "base/types.h"
#include "content/records.h"

// Fills row y from column x to end (exclusive) with the stepped w, u w, v w and darkness w
// of the first pixel and their steps per pixel.
typedef void (*SpanFiller)(i32 y, i32 x, i32 end, const Texture* texture, u8 tint, u8 blend, u16 order,
                           f32 w, f32 uw, f32 vw, f32 dw, f32 sw, f32 su, f32 sv, f32 sd);

// One span made ready: its row, its columns first <= x < end, and the stepped w, u w, v w
// and darkness w of its first pixel with their steps per pixel.
struct SpanJob {
    i32 y, first, end;
    f32 start[4], step[4];
};

// Sets up rows y .. y + count - 1 (count 1 to 8) of a triangle whose rows they are, in
// eight lanes, over a DepthBuffer of the given width, and writes the jobs of the rows whose
// span has a column that is not hidden (the row-by-row set-up's jobs, in row order) to
// jobs; returns their number. 0 where this build has no AVX2 loop.
struct TriangleSetup;
i32 SetUpRowsAvx2(const TriangleSetup* setup, i32 y, i32 count, const f32* depth, i32 width, SpanJob jobs[8]);
// The hidden-triangle test's scan in eight lanes: whether every stored depth in columns
// first <= x < end of rows rowBegin <= y < rowEnd (of a DepthBuffer of the given width) is
// larger than wall.
i32 RowsBeyondAvx2(const f32* depth, i32 width, i32 rowBegin, i32 rowEnd, i32 first, i32 end, f32 wall);
// The hidden-span walls of eight spans in lanes (ends wa, wb over n columns), and the
// scalar wall, for tests.
void SpanWallsAvx2(const f32 wa[8], const f32 wb[8], const i32 n[8], f32 walls[8]);
f32 SpanWallOf(f32 wa, f32 wb, i32 n);

// Fills spans of different rows (1 to kSpansTogether of them) together, each exactly as the
// single fill would.
constexpr i32 kSpansTogether = 4;
typedef void (*SpanRowsFiller)(const Texture* texture, u8 tint, u8 blend, u16 order, const SpanJob* jobs, i32 count);

// The order tag of every pixel (ordered drawing), same indexing as the DepthBuffer.
extern u16* DrawOrderTags;

// The AVX2 fills of one span variant: a span alone, and spans of several rows together.
struct SpanFillsAvx2 {
    SpanFiller one;
    SpanRowsFiller rows;
};
// Indexed like the baseline fills by span variant (8 ordered, 4 filtered, 2 dithered,
// 1 blended); null where the variant has none.
extern const SpanFillsAvx2 kSpanFillsAvx2[16];

// Shades eight texels at the given shading rows (0..63) with a tint row (0..63), as the
// AVX2 fills do: the pixel of the Dim, TmpR and TmpB tables, bit 15 set. For tests.
void ShadeEightAvx2(const u16 texels[8], const u8 rows[8], u8 tint, u16 out[8]);
