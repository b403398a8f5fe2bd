// The rasterizer's opaque span fill in eight lanes, for processors with AVX2.
//
// Every pixel gets the very values of the baseline fill: w, u w, v w and darkness w are
// stepped one addition per pixel in the written order (the four of a pixel side by side in
// one register, as the baseline does), then eight pixels are turned into lanes for the
// division, the products, the floors and the shading row, each the same single operation
// lane by lane. The shading tables are replaced by their own integer formulas in 16-bit
// lanes (Dim, then TmpR and TmpB of the tint row), which a test checks against the tables
// for every row, tint and channel value.
//
// Built with -mavx2 and entered only when the processor has it, so nothing here may be
// shared with other files: the helpers are in an anonymous namespace and no header with
// inline code is included (an out-of-line copy built for AVX2 could be picked by the
// linker for callers elsewhere).
#include "render/simd.h"
#include "render/span.h"

#if defined(__AVX2__)
#include <immintrin.h>
#define GW_GATHER 1
#define GW_MASKSTORE 0







#include "app/framebuffer.h"
#include "render/rasterizer.h"
#include "render/render.h"

namespace {

// Floor of eight floats exactly as the baseline's FloorToInt: truncation, minus one where
// that went up; out of range the truncation gives INT_MIN and the minus one wraps.
inline __m256i FloorToInt8(__m256 x) {
    __m256i i = _mm256_cvttps_epi32(x);
    __m256 up = _mm256_cmp_ps(_mm256_cvtepi32_ps(i), x, _CMP_GT_OQ);
    return _mm256_add_epi32(i, _mm256_castps_si256(up));
}

inline __m256 Select8(__m256 mask, __m256 yes, __m256 no) { return _mm256_blendv_ps(no, yes, mask); }

// Eight 32-bit lanes to 16-bit ones, in order (the values fit).
inline __m128i Narrow(__m256i v) {
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Dim[row][c] = c - (c row + 32) / 64, in 16-bit lanes (c row <= 1953).
inline __m128i Dim8(__m128i c, __m128i rows) {
    return _mm_sub_epi16(c, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, rows), _mm_set1_epi16(32)), 6));
}

// ((tint - 32) c + 16) / 32 truncated toward zero, the colour temperature step of TmpR and
// TmpB (the sum lies in -976 .. 977).
inline __m128i TemperatureStep(__m128i c, __m128i tintOffset) {
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(c, tintOffset), _mm_set1_epi16(16));
    __m128i roundUp = _mm_and_si128(_mm_srai_epi16(sum, 15), _mm_set1_epi16(31));
    return _mm_srai_epi16(_mm_add_epi16(sum, roundUp), 5);
}

// The shaded pixels of eight texels (16-bit lanes) at eight shading rows.
inline __m128i Shade8(__m128i texels, __m128i rows, __m128i tintOffset) {
    const __m128i channel = _mm_set1_epi16(31);
    __m128i red = Dim8(_mm_and_si128(_mm_srli_epi16(texels, 10), channel), rows);
    __m128i green = Dim8(_mm_and_si128(_mm_srli_epi16(texels, 5), channel), rows);
    __m128i blue = Dim8(_mm_and_si128(texels, channel), rows);
    red = _mm_min_epi16(_mm_add_epi16(red, TemperatureStep(red, tintOffset)), channel);
    blue = _mm_min_epi16(_mm_sub_epi16(blue, TemperatureStep(blue, tintOffset)), channel);
    __m128i pixel = _mm_or_si128(_mm_slli_epi16(red, 10), _mm_slli_epi16(green, 5));
    return _mm_or_si128(_mm_or_si128(pixel, blue), _mm_set1_epi16((short)0x8000));
}

constexpr i32 kChunkGroups = 16;

// A group of eight pixels made ready for shading: their w, which of them pass the depth
// test, the index of their texel and their shading row.
struct Group {
    __m256 ws, draw;
    __m256i index, shade;
};

// The fill is split in two halves: the front of a group (the one addition per pixel that
// carries from pixel to pixel, the depth test, the division and the texel index) and its
// back (texel fetch, shading, stores). Done group by group, the long latency of each back
// would hold up the next front; done as all fronts of a chunk, then all backs, the
// processor overlaps them. A front reads the depths of pixels no back before it has
// touched: groups never overlap.
template <bool kDither, bool kOrdered>
void FillSpanOpaque8(i32 y, i32 x, i32 end, const Texture* texture, u8 tint, u8 /*blend*/, u16 order, f32 w,
                     f32 uw, f32 vw, f32 dw, f32 sw, f32 su, f32 sv, f32 sd) {
    if (x >= end) return;
    const i32 width = FramebufferWidth;
    u16* colour = Framebuffer + (size_t)y * (size_t)width;
    f32* depth = DepthBuffer + (size_t)y * (size_t)width;
    u16* tags = kOrdered ? DrawOrderTags + (size_t)y * (size_t)width : nullptr;
    const int* pairs = (const int*)texture->pixels;  // two texels a lane, read whole
    const __m256 texW = _mm256_set1_ps(texture->widthF), texH = _mm256_set1_ps(texture->heightF);
    const __m256i maskW = _mm256_set1_epi32(texture->widthMask), maskH = _mm256_set1_epi32(texture->heightMask);
    const __m128i shift = _mm_cvtsi32_si128(texture->widthShift);
    const __m128i tintOffset = _mm_set1_epi16((short)(tint - 32));
    const __m256i orderLanes = _mm256_set1_epi32(order);
    const __m128i orderWords = _mm_set1_epi16((short)order);
    const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), rows = _mm256_set1_ps(63.0f);
    const __m256i lastRow = _mm256_set1_epi32(63), lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // The dither offsets repeat every four columns and x moves by eight: one pattern a span.
    __m256 dither = zero;
    if (kDither) {
        const f32* d = LightDitherMatrix[y & 3];
        dither = _mm256_mul_ps(_mm256_setr_ps(d[x & 3], d[(x + 1) & 3], d[(x + 2) & 3], d[(x + 3) & 3], d[x & 3],
                                              d[(x + 1) & 3], d[(x + 2) & 3], d[(x + 3) & 3]),
                               _mm256_set1_ps(0.03125f));
    }
    const __m128 step = _mm_setr_ps(sw, su, sv, sd);
    __m128 q = _mm_setr_ps(w, uw, vw, dw);

    auto front = [&](i32 at, Group* g) __attribute__((always_inline)) {
        __m128 q0 = q, q1 = _mm_add_ps(q0, step), q2 = _mm_add_ps(q1, step), q3 = _mm_add_ps(q2, step);
        __m128 q4 = _mm_add_ps(q3, step), q5 = _mm_add_ps(q4, step), q6 = _mm_add_ps(q5, step);
        __m128 q7 = _mm_add_ps(q6, step);
        q = _mm_add_ps(q7, step);
        // Pixels 0..3 in the low half, 4..7 in the high half, then transposed within halves.
        __m256 a = _mm256_insertf128_ps(_mm256_castps128_ps256(q0), q4, 1);
        __m256 b = _mm256_insertf128_ps(_mm256_castps128_ps256(q1), q5, 1);
        __m256 c = _mm256_insertf128_ps(_mm256_castps128_ps256(q2), q6, 1);
        __m256 e = _mm256_insertf128_ps(_mm256_castps128_ps256(q3), q7, 1);
        __m256 t0 = _mm256_unpacklo_ps(a, b), t1 = _mm256_unpackhi_ps(a, b);
        __m256 t2 = _mm256_unpacklo_ps(c, e), t3 = _mm256_unpackhi_ps(c, e);
        const __m256 ws = _mm256_shuffle_ps(t0, t2, 0x44), us = _mm256_shuffle_ps(t0, t2, 0xEE);
        const __m256 vs = _mm256_shuffle_ps(t1, t3, 0x44), ds = _mm256_shuffle_ps(t1, t3, 0xEE);

        // !(depth >= w), as the baseline test; at the span's end only the lanes before it.
        const i32 valid = end - at;
        __m256 stored;
        __m256i inside = _mm256_set1_epi32(-1);
        if (valid >= 8) {
            stored = _mm256_loadu_ps(depth + at);
        } else {
            inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(valid), lane);
            stored = _mm256_maskload_ps(depth + at, inside);
        }
        __m256 draw = _mm256_cmp_ps(stored, ws, _CMP_NGE_UQ);
        if (kOrdered) {
            // An exactly equal depth is won by the lower order, never an empty pixel; the
            // tags are read only where such a tie is (rarely) found. Lanes past the end
            // read as tag 0, which no order is below.
            __m256 tie = _mm256_and_ps(_mm256_cmp_ps(ws, stored, _CMP_EQ_OQ), _mm256_cmp_ps(stored, zero, _CMP_NEQ_UQ));
            if (_mm256_movemask_ps(tie)) {
                __m256i storedTags;
                if (valid >= 8) {
                    storedTags = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i*)(tags + at)));
                } else {
                    alignas(16) u16 laneTags[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                    for (i32 k = 0; k < valid; k++) laneTags[k] = tags[at + k];
                    storedTags = _mm256_cvtepu16_epi32(_mm_load_si128((const __m128i*)laneTags));
                }
                tie = _mm256_and_ps(tie, _mm256_castsi256_ps(_mm256_cmpgt_epi32(storedTags, orderLanes)));
                draw = _mm256_or_ps(draw, tie);
            }
        }
        g->ws = ws;
        g->draw = _mm256_and_ps(draw, _mm256_castsi256_ps(inside));

        __m256 z = _mm256_div_ps(one, ws);
        __m256i column = _mm256_and_si256(FloorToInt8(_mm256_mul_ps(_mm256_mul_ps(us, z), texW)), maskW);
        __m256i row = _mm256_and_si256(FloorToInt8(_mm256_mul_ps(_mm256_mul_ps(vs, z), texH)), maskH);
        g->index = _mm256_or_si256(_mm256_sll_epi32(row, shift), column);
        __m256 d = _mm256_mul_ps(ds, z);
        if (kDither) {
            d = _mm256_add_ps(d, dither);
            // ClampF(d, 0, 1): a NaN or anything below 0 gives 0.
            d = Select8(_mm256_cmp_ps(d, zero, _CMP_GE_OQ), Select8(_mm256_cmp_ps(d, one, _CMP_GT_OQ), one, d), zero);
        }
        // ShadeRow: truncation of d * 63 inside (0, 63), 63 above, 0 below and for a NaN.
        __m256 s = _mm256_mul_ps(d, rows);
        __m256i shade = _mm256_castps_si256(Select8(_mm256_cmp_ps(s, rows, _CMP_LT_OQ),
                                                    _mm256_castsi256_ps(_mm256_cvttps_epi32(s)),
                                                    _mm256_castsi256_ps(lastRow)));
        g->shade = _mm256_and_si256(shade, _mm256_castps_si256(_mm256_cmp_ps(s, zero, _CMP_GT_OQ)));
    };

    auto back = [&](i32 at, const Group* g) __attribute__((always_inline)) {
        if (!_mm256_movemask_ps(g->draw)) return;
        const __m256i index = g->index;
        __m256i words = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(), pairs, _mm256_srli_epi32(index, 1),
                                                    _mm256_castps_si256(g->draw), 4);
        __m256i texels = _mm256_srlv_epi32(words, _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(1)), 4));
        texels = _mm256_and_si256(texels, _mm256_set1_epi32(0xFFFF));
        // 16-bit lanes from here: texels fit unsigned, rows and masks signed.
        __m128i texelWords = _mm_packus_epi32(_mm256_castsi256_si128(texels), _mm256_extracti128_si256(texels, 1));
        __m128i pixels = Shade8(texelWords, Narrow(g->shade), tintOffset);
        // Drawn: passed the depth test and the texel has bit 15.
        __m128i drawn = _mm_and_si128(Narrow(_mm256_castps_si256(g->draw)), _mm_srai_epi16(texelWords, 15));
        if (_mm_testz_si128(drawn, drawn)) return;
        if (end - at >= 8) {
            __m256 wide = _mm256_castsi256_ps(_mm256_cvtepi16_epi32(drawn));
            _mm256_storeu_ps(depth + at, _mm256_blendv_ps(_mm256_loadu_ps(depth + at), g->ws, wide));
            __m128i old = _mm_loadu_si128((const __m128i*)(colour + at));
            _mm_storeu_si128((__m128i*)(colour + at), _mm_blendv_epi8(old, pixels, drawn));
            if (kOrdered) {
                __m128i oldTags = _mm_loadu_si128((const __m128i*)(tags + at));
                _mm_storeu_si128((__m128i*)(tags + at), _mm_blendv_epi8(oldTags, orderWords, drawn));
            }
        } else {
            alignas(32) f32 laneW[8];
            alignas(16) u16 lanePixels[8], laneDrawn[8];
            _mm256_store_ps(laneW, g->ws);
            _mm_store_si128((__m128i*)lanePixels, pixels);
            _mm_store_si128((__m128i*)laneDrawn, drawn);
            for (i32 k = 0; k < end - at; k++) {
                if (!laneDrawn[k]) continue;
                colour[at + k] = lanePixels[k];
                depth[at + k] = laneW[k];
                if (kOrdered) tags[at + k] = order;
            }
        }
    };

    // A chunk of groups at a time: first the fronts (bound by the carried additions), then
    // the backs, which do not depend on one another and overlap freely.
    Group groups[kChunkGroups];
    while (x < end) {
        i32 count = 0;
        for (i32 at = x; at < end && count < kChunkGroups; at += 8) front(at, &groups[count++]);
        for (i32 k = 0; k < count; k++) back(x + 8 * k, &groups[k]);
        x += 8 * count;
    }
}

}  // namespace

const SpanFiller kSpanFillersAvx2[16] = {
    FillSpanOpaque8<false, false>, nullptr, FillSpanOpaque8<true, false>, nullptr, nullptr, nullptr, nullptr, nullptr,
    FillSpanOpaque8<false, true>,  nullptr, FillSpanOpaque8<true, true>,  nullptr, nullptr, nullptr, nullptr, nullptr,
};

void ShadeEightAvx2(const u16 texels[8], const u8 rows[8], u8 tint, u16 out[8]) {
    __m128i shade = _mm_setr_epi16(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7]);
    __m128i pixels = Shade8(_mm_loadu_si128((const __m128i*)texels), shade, _mm_set1_epi16((short)(tint - 32)));
    _mm_storeu_si128((__m128i*)out, pixels);
}

i32 Avx2LoopsBuilt(void) { return 1; }

#else

const SpanFiller kSpanFillersAvx2[16] = {};

void ShadeEightAvx2(const u16 texels[8], const u8 rows[8], u8 tint, u16 out[8]) {
    (void)texels, (void)rows, (void)tint;
    for (i32 k = 0; k < 8; k++) out[k] = 0;
}

i32 Avx2LoopsBuilt(void) { return 0; }

#endif
