// A triangle's rows set up eight at a time, for processors with AVX2: row y in lane y - first
// row. Lane by lane these are the scalar expressions of the row's edge points and of its span
// (the same subtractions, products, sums and divisions in the same order, nothing fused;
// vdivps rounds as divss does), so every job is the one the row-by-row set-up makes.
//
// Built with -mavx2 and entered only when the processor has it; nothing here is shared with
// other files but through lanes_avx2.h (see span_avx2.cpp).
#include "render/span.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cstddef>

#include "render/lanes_avx2.h"
#include "render/rasterizer.h"

static_assert(offsetof(SpanJob, step) == offsetof(SpanJob, start) + 4 * sizeof(f32), "start and step side by side");

namespace {

inline __m256i SelectInts8(__m256 mask, __m256i yes, __m256i no) {
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(no), _mm256_castsi256_ps(yes), mask));
}

// One edge point in lanes.
struct EdgeLanes {
    __m256 x, q[4];
};

// from + (to - from) t for the five values, with (to - from) worked out once (it is the
// same for every row).
inline EdgeLanes Along(const EdgePoint* from, const EdgePoint* to, __m256 t) {
    EdgeLanes e;
    e.x = _mm256_add_ps(_mm256_set1_ps(from->x), _mm256_mul_ps(_mm256_set1_ps(to->x - from->x), t));
    const f32* a = &from->w;
    const f32* b = &to->w;
    for (i32 k = 0; k < 4; k++)
        e.q[k] = _mm256_add_ps(_mm256_set1_ps(a[k]), _mm256_mul_ps(_mm256_set1_ps(b[k] - a[k]), t));
    return e;
}

// The short edge: top to mid in lanes above the split, mid to bottom from it on.
inline EdgeLanes AlongShort(const TriangleSetup* s, __m256 upper, __m256 t) {
    const EdgePoint *top = &s->top, *mid = &s->mid, *bottom = &s->bottom;
    EdgeLanes e;
    e.x = _mm256_add_ps(Select8(upper, _mm256_set1_ps(top->x), _mm256_set1_ps(mid->x)),
                        _mm256_mul_ps(Select8(upper, _mm256_set1_ps(mid->x - top->x), _mm256_set1_ps(bottom->x - mid->x)), t));
    const f32* a = &top->w;
    const f32* b = &mid->w;
    const f32* c = &bottom->w;
    for (i32 k = 0; k < 4; k++) {
        __m256 from = Select8(upper, _mm256_set1_ps(a[k]), _mm256_set1_ps(b[k]));
        __m256 delta = Select8(upper, _mm256_set1_ps(b[k] - a[k]), _mm256_set1_ps(c[k] - b[k]));
        e.q[k] = _mm256_add_ps(from, _mm256_mul_ps(delta, t));
    }
    return e;
}

// (i32)ClampF(ceilf(v), 0, limit): 0 for v <= 0 and NaN, the limit from it on, else the
// truncation plus one where that went down.
inline __m256i CeilClamped8(__m256 v, __m256 limitF, __m256i limit) {
    __m256i i = _mm256_cvttps_epi32(v);
    __m256i up = _mm256_castps_si256(_mm256_cmp_ps(_mm256_cvtepi32_ps(i), v, _CMP_LT_OQ));
    __m256i r = SelectInts8(_mm256_cmp_ps(v, limitF, _CMP_GE_OQ), limit, _mm256_sub_epi32(i, up));
    return _mm256_and_si256(r, _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GT_OQ)));
}

// (i32)ClampF(floorf(v) + 1, 0, limit): 0 below 0 and for NaN, the limit from limit - 1 on,
// else the truncation plus one.
inline __m256i FloorPlusOneClamped8(__m256 v, __m256 limitF, __m256i limit) {
    __m256i r = _mm256_add_epi32(_mm256_cvttps_epi32(v), _mm256_set1_epi32(1));
    r = SelectInts8(_mm256_cmp_ps(v, _mm256_sub_ps(limitF, _mm256_set1_ps(1.0f)), _CMP_GE_OQ), limit, r);
    return _mm256_and_si256(r, _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_setzero_ps(), _CMP_GE_OQ)));
}

// Eight rows of eight floats each turned into eight columns (lane k of every row into
// out[k]).
inline void Transpose8(const __m256 in[8], __m256 out[8]) {
    __m256 t[8], u[8];
    for (i32 k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_ps(in[k], in[k + 1]);
        t[k + 1] = _mm256_unpackhi_ps(in[k], in[k + 1]);
    }
    for (i32 k = 0; k < 8; k += 4) {
        u[k] = _mm256_shuffle_ps(t[k], t[k + 2], 0x44);
        u[k + 1] = _mm256_shuffle_ps(t[k], t[k + 2], 0xEE);
        u[k + 2] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0x44);
        u[k + 3] = _mm256_shuffle_ps(t[k + 1], t[k + 3], 0xEE);
    }
    for (i32 k = 0; k < 4; k++) {
        out[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
        out[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
}

// The hidden-span wall of eight spans, each the scalar one in double (the same operations;
// maxpd keeps its first operand only where it is the larger, as the scalar choice does, and
// cvtpd2ps rounds to nearest as the conversion to float does).
inline __m256d WallHalf(__m128 wa, __m128 wb, __m128i n) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d a = _mm256_cvtps_pd(wa), b = _mm256_cvtps_pd(wb);
    __m256d sum = _mm256_add_pd(_mm256_andnot_pd(sign, a), _mm256_andnot_pd(sign, b));
    __m256d slack = _mm256_mul_pd(_mm256_mul_pd(sum, _mm256_cvtepi32_pd(_mm_add_epi32(n, _mm_set1_epi32(16)))),
                                  _mm256_set1_pd(1.0 / 4194304.0));
    __m256d bound = _mm256_add_pd(_mm256_add_pd(_mm256_max_pd(a, b), slack), _mm256_set1_pd(1.0e-37));
    __m256d wall = _mm256_add_pd(bound, _mm256_mul_pd(_mm256_andnot_pd(sign, bound), _mm256_set1_pd(1.0 / 1048576.0)));
    // Too large, infinite or NaN: no wall.
    return _mm256_and_pd(wall, _mm256_cmp_pd(bound, _mm256_set1_pd(1.0e38), _CMP_LT_OQ));
}

inline __m256 SpanWalls8(__m256 wa, __m256 wb, __m256i n) {
    __m128 low = _mm256_cvtpd_ps(WallHalf(_mm256_castps256_ps128(wa), _mm256_castps256_ps128(wb), _mm256_castsi256_si128(n)));
    __m128 high = _mm256_cvtpd_ps(WallHalf(_mm256_extractf128_ps(wa, 1), _mm256_extractf128_ps(wb, 1), _mm256_extracti128_si256(n, 1)));
    __m256 walls = _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
    // Too long a span: no wall.
    return _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(n, _mm256_set1_epi32(16384))), walls);
}

// Whether every stored depth in first <= x < end is beyond the wall; leaves at the first
// eight pixels that hold one that is not.
inline i32 RowBeyond8(const f32* depth, i32 first, i32 end, f32 wall) {
    const __m256 walls = _mm256_set1_ps(wall);
    i32 x = first;
    // Two groups a test: the scan of a hidden triangle runs through every group.
    for (; x + 16 <= end; x += 16) {
        const __m256 near = _mm256_or_ps(_mm256_cmp_ps(_mm256_loadu_ps(depth + x), walls, _CMP_NGT_UQ),
                                         _mm256_cmp_ps(_mm256_loadu_ps(depth + x + 8), walls, _CMP_NGT_UQ));
        if (_mm256_movemask_ps(near)) return 0;
    }
    for (; x + 8 <= end; x += 8)
        if (_mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(depth + x), walls, _CMP_NGT_UQ))) return 0;
    if (x < end) {
        const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(end - x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m256 stored = _mm256_maskload_ps(depth + x, inside);
        if (_mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(stored, walls, _CMP_NGT_UQ), _mm256_castsi256_ps(inside))))
            return 0;
    }
    return 1;
}

}  // namespace

i32 SetUpRowsAvx2(const TriangleSetup* s, i32 y, i32 count, const f32* depth, i32 width, SpanJob jobs[8]) {
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256i rows = _mm256_add_epi32(_mm256_set1_epi32(y), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 centre = _mm256_add_ps(_mm256_cvtepi32_ps(rows), half);
    const __m256 y0 = _mm256_set1_ps(s->y0), y1 = _mm256_set1_ps(s->y1);

    // The row's edge points, as RowEdges.
    const __m256 tLong = _mm256_div_ps(_mm256_sub_ps(centre, y0), _mm256_set1_ps(s->y2 - s->y0));
    const __m256 upper = _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(s->split), rows));
    const __m256 tShort = _mm256_div_ps(_mm256_sub_ps(centre, Select8(upper, y0, y1)),
                                        Select8(upper, _mm256_set1_ps(s->y1 - s->y0), _mm256_set1_ps(s->y2 - s->y1)));
    const EdgeLanes longEdge = Along(&s->top, &s->bottom, tLong);
    const EdgeLanes shortEdge = AlongShort(s, upper, tShort);

    // The span, as SetUpSpan: ends ordered by x (a NaN orders nothing), its columns.
    const __m256 swap = _mm256_cmp_ps(longEdge.x, shortEdge.x, _CMP_GT_OQ);
    const __m256 ax = Select8(swap, shortEdge.x, longEdge.x), bx = Select8(swap, longEdge.x, shortEdge.x);
    const __m256 span = _mm256_sub_ps(bx, ax);
    const __m256 limitF = _mm256_set1_ps((f32)width);
    const __m256i limit = _mm256_set1_epi32(width);
    const __m256i first = CeilClamped8(_mm256_sub_ps(ax, half), limitF, limit);
    const __m256i end = FloorPlusOneClamped8(_mm256_sub_ps(bx, half), limitF, limit);
    __m256 drawn = _mm256_and_ps(_mm256_cmp_ps(span, _mm256_setzero_ps(), _CMP_GT_OQ),
                                 _mm256_castsi256_ps(_mm256_cmpgt_epi32(end, first)));

    const __m256 f = _mm256_div_ps(_mm256_sub_ps(_mm256_add_ps(_mm256_cvtepi32_ps(first), half), ax), span);
    __m256 values[8], from[4], to[4];
    for (i32 k = 0; k < 4; k++) {
        from[k] = Select8(swap, shortEdge.q[k], longEdge.q[k]);
        to[k] = Select8(swap, longEdge.q[k], shortEdge.q[k]);
        const __m256 delta = _mm256_sub_ps(to[k], from[k]);
        values[k] = _mm256_add_ps(from[k], _mm256_mul_ps(delta, f));
        values[k + 4] = _mm256_div_ps(delta, span);
    }

    alignas(32) i32 firsts[8], lasts[8];
    alignas(32) f32 walls[8];
    _mm256_store_si256((__m256i*)firsts, first);
    _mm256_store_si256((__m256i*)lasts, end);
    _mm256_store_ps(walls, SpanWalls8(from[0], to[0], _mm256_sub_epi32(end, first)));
    __m256 perRow[8];
    Transpose8(values, perRow);
    i32 rowsDrawn = _mm256_movemask_ps(drawn), kept = 0;
    for (i32 i = 0; i < count; i++) {
        if (!(rowsDrawn >> i & 1)) continue;
        if (walls[i] != 0.0f && RowBeyond8(depth + (size_t)(y + i) * (size_t)width, firsts[i], lasts[i], walls[i]))
            continue;
        jobs[kept].y = y + i;
        jobs[kept].first = firsts[i];
        jobs[kept].end = lasts[i];
        // start[4] and step[4] lie side by side.
        _mm256_storeu_ps(jobs[kept].start, perRow[i]);
        kept++;
    }
    return kept;
}

i32 RowsBeyondAvx2(const f32* depth, i32 width, i32 rowBegin, i32 rowEnd, i32 first, i32 end, f32 wall) {
    for (i32 y = rowBegin; y < rowEnd; y++)
        if (!RowBeyond8(depth + (size_t)y * (size_t)width, first, end, wall)) return 0;
    return 1;
}

void SpanWallsAvx2(const f32 wa[8], const f32 wb[8], const i32 n[8], f32 walls[8]) {
    _mm256_storeu_ps(walls, SpanWalls8(_mm256_loadu_ps(wa), _mm256_loadu_ps(wb), _mm256_loadu_si256((const __m256i*)n)));
}

#else

i32 SetUpRowsAvx2(const TriangleSetup*, i32, i32, const f32*, i32, SpanJob*) { return 0; }
i32 RowsBeyondAvx2(const f32*, i32, i32, i32, i32, i32, f32) { return 0; }
void SpanWallsAvx2(const f32*, const f32*, const i32*, f32 walls[8]) {
    for (i32 k = 0; k < 8; k++) walls[k] = 0.0f;
}

#endif
