// What the rasterizer's span fills share across its files: their signature, the order tags
// and the eight-lane fills.
#pragma once

#include "content/records.h"
#include "platform/types.h"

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

// Fills spans of different rows (1 to kSpansTogether of them) together, each exactly as the
// single fill would.
constexpr i32 kSpansTogether = 2;
typedef void (*SpanRowsFiller)(const Texture* texture, u8 tint, u16 order, const SpanJob* jobs, i32 count);

// The order tag of every pixel (ordered drawing), same indexing as the DepthBuffer.
extern u16* DrawOrderTags;

// The AVX2 fills, indexed like the baseline ones by span variant (8 ordered, 4 filtered,
// 2 dithered, 1 blended); null where the variant has none.
extern const SpanFiller kSpanFillersAvx2[16];
extern const SpanRowsFiller kSpanRowsFillersAvx2[16];

// Shades eight texels at the given shading rows (0..63) with a tint row (0..63), as the
// AVX2 fills do: the pixel of the Dim, TmpR and TmpB tables, bit 15 set. For tests.
void ShadeEightAvx2(const u16 texels[8], const u8 rows[8], u8 tint, u16 out[8]);
