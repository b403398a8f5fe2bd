// The occluder raster's rows in eight lanes, for processors with AVX2: lane i sets up row
// y + i with the row-by-row loop's expressions, the same operations in the same order (the
// edge points, the ends ordered by x, the sample columns, the first 1/z and its step; vdivps
// rounds as divss, vroundps is ceilf and floorf, and nothing is fused), and the samples are
// then filled as there, one addition of the step per sample.
#include "render/occluder_rows.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "render/lanes_avx2.h"

namespace {

struct SampleRun {
    f32* row;
    i32 first, end;
    f32 w, step;
};

// Keeps the nearer 1/z of each sample, stored whether or not it is nearer.
inline void Sample(SampleRun* s, i32 x) {
    const f32 stored = s->row[x];
    s->row[x] = s->w > stored ? s->w : stored;
    s->w += s->step;
}

// Two rows side by side, each its own chain of additions, so that the two overlap.
void SamplePair(SampleRun* a, SampleRun* b) {
    const i32 na = a->end - a->first, nb = b->end - b->first;
    const i32 both = na < nb ? na : nb;
    for (i32 k = 0; k < both; k++) Sample(a, a->first + k), Sample(b, b->first + k);
    for (i32 k = both; k < na; k++) Sample(a, a->first + k);
    for (i32 k = both; k < nb; k++) Sample(b, b->first + k);
}

}  // namespace

i32 RasterOccluderRowsAvx2(f32* raster, i32 width, const OccluderNote* t, i32 rowBegin, i32 rowEnd) {
    const i32 begin = t->first > rowBegin ? t->first : rowBegin;
    const i32 end = t->end < rowEnd ? t->end : rowEnd;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps();
    const __m256 columns = _mm256_set1_ps((f32)width);
    const __m256 topX = _mm256_set1_ps(t->top[0]), topY = _mm256_set1_ps(t->top[1]), topW = _mm256_set1_ps(t->wTop);
    const __m256 midX = _mm256_set1_ps(t->mid[0]), midY = _mm256_set1_ps(t->mid[1]), midW = _mm256_set1_ps(t->wMid);
    const __m256 botX = _mm256_set1_ps(t->bot[0]), botY = _mm256_set1_ps(t->bot[1]), botW = _mm256_set1_ps(t->wBot);
    SampleRun pending = {};
    i32 havePending = 0;
    for (i32 y = begin; y < end; y += 8) {
        const __m256i rows = _mm256_add_epi32(_mm256_set1_epi32(y), lanes);
        const __m256 yc = _mm256_add_ps(_mm256_cvtepi32_ps(rows), half);
        // The long edge, top to bottom, and the short one, top to middle above the split.
        __m256 along = _mm256_div_ps(_mm256_sub_ps(yc, topY), _mm256_sub_ps(botY, topY));
        const __m256 xl = _mm256_add_ps(topX, _mm256_mul_ps(_mm256_sub_ps(botX, topX), along));
        const __m256 wl = _mm256_add_ps(topW, _mm256_mul_ps(_mm256_sub_ps(botW, topW), along));
        const __m256 upper = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(t->split), rows));
        const __m256 px = Select8(upper, topX, midX), py = Select8(upper, topY, midY), pw = Select8(upper, topW, midW);
        const __m256 qx = Select8(upper, midX, botX), qy = Select8(upper, midY, botY), qw = Select8(upper, midW, botW);
        along = _mm256_div_ps(_mm256_sub_ps(yc, py), _mm256_sub_ps(qy, py));
        const __m256 xs = _mm256_add_ps(px, _mm256_mul_ps(_mm256_sub_ps(qx, px), along));
        const __m256 ws = _mm256_add_ps(pw, _mm256_mul_ps(_mm256_sub_ps(qw, pw), along));

        // The ends ordered by x, then the columns first <= x < end.
        const __m256 swap = _mm256_cmp_ps(xl, xs, _CMP_GT_OQ);
        const __m256 xa = Select8(swap, xs, xl), xb = Select8(swap, xl, xs);
        const __m256 wa = Select8(swap, ws, wl), wb = Select8(swap, wl, ws);
        const __m256 span = _mm256_sub_ps(xb, xa);
        __m256 first = _mm256_round_ps(_mm256_sub_ps(xa, half), _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC);
        first = Select8(_mm256_cmp_ps(first, zero, _CMP_LT_OQ), zero, first);
        __m256 last = _mm256_add_ps(_mm256_round_ps(_mm256_sub_ps(xb, half), _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC), one);
        last = Select8(_mm256_cmp_ps(last, columns, _CMP_GT_OQ), columns, last);
        const __m256 step = _mm256_div_ps(_mm256_sub_ps(wb, wa), span);
        const __m256 w = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_add_ps(first, half), xa), step), wa);
        const __m256 inside = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(end), rows));
        const __m256 drawn = _mm256_and_ps(_mm256_and_ps(_mm256_cmp_ps(span, zero, _CMP_GT_OQ), inside),
                                           _mm256_cmp_ps(first, last, _CMP_LT_OQ));
        i32 mask = _mm256_movemask_ps(drawn);
        if (!mask) continue;
        alignas(32) i32 firsts[8], ends[8];
        alignas(32) f32 starts[8], steps[8];
        // Where drawn, first and last lie in 0 .. width and convert exactly.
        _mm256_store_si256((__m256i*)firsts, _mm256_cvttps_epi32(_mm256_and_ps(first, drawn)));
        _mm256_store_si256((__m256i*)ends, _mm256_cvttps_epi32(_mm256_and_ps(last, drawn)));
        _mm256_store_ps(starts, w);
        _mm256_store_ps(steps, step);
        for (; mask; mask &= mask - 1) {
            const i32 i = __builtin_ctz((u32)mask);
            SampleRun run = {raster + (size_t)(y + i) * (size_t)width, firsts[i], ends[i], starts[i], steps[i]};
            if (havePending) {
                SamplePair(&pending, &run);
                havePending = 0;
            } else {
                pending = run;
                havePending = 1;
            }
        }
    }
    if (havePending)
        for (i32 x = pending.first; x < pending.end; x++) Sample(&pending, x);
    return 1;
}

#else

i32 RasterOccluderRowsAvx2(f32*, i32, const OccluderNote*, i32, i32) { return 0; }

#endif
