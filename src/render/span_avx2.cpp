// The rasterizer's unfiltered span fills (opaque and translucent) in eight lanes, for
// processors with AVX2.
//
// Every pixel gets the very values of the baseline fill: w, u w, v w and darkness w are
// stepped one addition per pixel in the written order (the four of a pixel side by side in
// one register, as the baseline does), then eight pixels are turned into lanes for the
// division, the products, the floors and the shading row, each the same single operation
// lane by lane. The shading tables are replaced by their own integer formulas in 16-bit
// lanes (Dim, then TmpR and TmpB of the tint row), which a test checks against the tables
// for every row, tint and channel value; a translucent pixel is blended over the old one by
// the formulas of Dim and Lum.
//
// Built with -mavx2 and entered only when the processor has it, so nothing here may be
// shared with other files: the helpers are in an anonymous namespace, and the only header
// with inline code is lanes_avx2.h, whose functions are static (an out-of-line copy of an
// inline function built for AVX2 could be picked by the linker for callers elsewhere).
#include "render/simd.h"
#include "render/span.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "core/framebuffer.h"
#include "render/lanes_avx2.h"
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


// Eight 32-bit lanes to 16-bit ones, in order (the values fit).
inline __m128i Narrow(__m256i v) {
    return _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// Dim[row][c] = c - (c row + 32) / 64, in 16-bit lanes, given rows512 = row * 512: the
// rounding multiply gives (c row 512 + 2^14) >> 15, which is (c row + 32) >> 6.
inline __m256i Dim16(__m256i c, __m256i rows512) { return _mm256_sub_epi16(c, _mm256_mulhrs_epi16(c, rows512)); }

// A tint row's colour temperature step ((tint - 32) c + 16) / 32, truncated toward zero.
struct Tint {
    __m256i offset;  // tint - 32
    __m256i scaled;  // (tint - 32) * 1024
    bool warm;       // tint >= 32: the sum is never negative
};

inline Tint TintOf(u8 tint) {
    return {_mm256_set1_epi16((short)(tint - 32)), _mm256_set1_epi16((short)((tint - 32) * 1024)), tint >= 32};
}

// The step for channel values c (the sum lies in -976 .. 977). Where it cannot be negative,
// truncation is the floor, and the rounding multiply gives ((tint - 32) c 1024 + 2^14) >> 15,
// which is ((tint - 32) c + 16) >> 5.
inline __m256i TemperatureStep(__m256i c, const Tint& tint) {
    if (tint.warm) return _mm256_mulhrs_epi16(c, tint.scaled);
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(c, tint.offset), _mm256_set1_epi16(16));
    __m256i roundUp = _mm256_and_si256(_mm256_srai_epi16(sum, 15), _mm256_set1_epi16(31));
    return _mm256_srai_epi16(_mm256_add_epi16(sum, roundUp), 5);
}

// The shaded pixels of sixteen texels (16-bit lanes) at sixteen shading rows.
inline __m256i Shade16(__m256i texels, __m256i rows, const Tint& tint) {
    const __m256i channel = _mm256_set1_epi16(31);
    const __m256i rows512 = _mm256_slli_epi16(rows, 9);
    __m256i red = Dim16(_mm256_and_si256(_mm256_srli_epi16(texels, 10), channel), rows512);
    __m256i green = Dim16(_mm256_and_si256(_mm256_srli_epi16(texels, 5), channel), rows512);
    __m256i blue = Dim16(_mm256_and_si256(texels, channel), rows512);
    red = _mm256_min_epi16(_mm256_add_epi16(red, TemperatureStep(red, tint)), channel);
    blue = _mm256_min_epi16(_mm256_sub_epi16(blue, TemperatureStep(blue, tint)), channel);
    __m256i pixel = _mm256_or_si256(_mm256_slli_epi16(red, 10), _mm256_slli_epi16(green, 5));
    return _mm256_or_si256(_mm256_or_si256(pixel, blue), _mm256_set1_epi16((short)0x8000));
}

// Eight of them (the low lanes).
inline __m128i Shade8(__m128i texels, __m128i rows, const Tint& tint) {
    return _mm256_castsi256_si128(Shade16(_mm256_zextsi128_si256(texels), _mm256_zextsi128_si256(rows), tint));
}

// src blended over dst at blend/64, channel by channel Dim[blend][dst] + Lum[blend][src]
// with Lum[b][c] = (c b + 32) >> 6 and Dim[b][c] = c - Lum[b][c], bit 15 set.
inline __m256i Blend16(__m256i dst, __m256i src, __m256i blend) {
    const __m256i channel = _mm256_set1_epi16(31), half = _mm256_set1_epi16(32);
    __m256i out = _mm256_set1_epi16((short)0x8000);
    for (i32 shift = 0; shift <= 10; shift += 5) {
        const __m256i d = _mm256_and_si256(_mm256_srli_epi16(dst, shift), channel);
        const __m256i c = _mm256_and_si256(_mm256_srli_epi16(src, shift), channel);
        const __m256i lumD = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(d, blend), half), 6);
        const __m256i lumC = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c, blend), half), 6);
        out = _mm256_or_si256(out, _mm256_slli_epi16(_mm256_add_epi16(_mm256_sub_epi16(d, lumD), lumC), shift));
    }
    return out;
}

inline __m128i Blend8(__m128i dst, __m128i src, __m256i blend) {
    return _mm256_castsi256_si128(Blend16(_mm256_zextsi128_si256(dst), _mm256_zextsi128_si256(src), blend));
}

// Two groups' eight 32-bit lanes as sixteen 16-bit ones, the first group's low.
inline __m256i Narrow16(__m256i a, __m256i b) {
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
}

constexpr i32 kChunkGroups = 16;

// A group of eight pixels made ready for shading: their w, which of them pass the depth
// test, the index of their texel and their shading row.
struct Group {
    __m256 ws, draw;
    __m256i index, shade;
};

// One span's own state: its rows of the buffers, its end, the stepped values of its next
// pixel and their steps, and its dither offsets.
struct SpanRow {
    u16* colour;
    f32* depth;
    u16* tags;
    i32 x, end;
    __m128 q, step;
    __m256 dither;
};

// The fill is split in two halves: the front of a group (the one addition per pixel that
// carries from pixel to pixel, the depth test, the division and the texel index) and its
// back (texel fetch, shading, stores). Done group by group, the long latency of each back
// would hold up the next front; done as all fronts of a chunk, then all backs, the
// processor overlaps them. Spans of several rows filled together interleave their fronts, so
// that their chains of additions overlap as well. A front reads the depths of pixels no back
// before it has touched: groups never overlap, and two spans lie in different rows.
// kBlend: translucent, each drawn pixel blended over the old one at blend/64, with neither
// depth nor order tags written (translucent spans are never ordered).
template <bool kDither, bool kOrdered, bool kBlend>
struct SpanFill {
    static_assert(!(kOrdered && kBlend), "translucent spans are not ordered");
    const u16* texels;
    __m256 texW, texH;
    __m256i maskW, maskH;
    __m128i shift;
    Tint tint;
    __m256i orderLanes;
    __m128i orderWords;
    __m256i orderWide;
    __m256i blendLanes;
    u16 order;
    i32 lastWindow;  // the last column at which eight pixels still lie inside a row

    SpanFill(const Texture* texture, u8 tint_, u8 blend, u16 order_)
        : texels(texture->pixels),
          texW(_mm256_set1_ps(texture->widthF)),
          texH(_mm256_set1_ps(texture->heightF)),
          maskW(_mm256_set1_epi32(texture->widthMask)),
          maskH(_mm256_set1_epi32(texture->heightMask)),
          shift(_mm_cvtsi32_si128(texture->widthShift)),
          tint(TintOf(tint_)),
          orderLanes(_mm256_set1_epi32(order_)),
          orderWords(_mm_set1_epi16((short)order_)),
          orderWide(_mm256_set1_epi16((short)order_)),
          blendLanes(_mm256_set1_epi16((short)blend)),
          order(order_),
          lastWindow(FramebufferWidth - 8) {}

    static SpanRow Row(const SpanJob* job) {
        const size_t offset = (size_t)job->y * (size_t)FramebufferWidth;
        SpanRow r;
        r.colour = Framebuffer + offset;
        r.depth = DepthBuffer + offset;
        r.tags = kOrdered ? DrawOrderTags + offset : nullptr;
        r.x = job->first;
        r.end = job->end;
        r.q = _mm_loadu_ps(job->start);
        r.step = _mm_loadu_ps(job->step);
        r.dither = _mm256_setzero_ps();
        if (kDither) {
            // The offsets repeat every four columns and x moves by eight: one pattern a span.
            const f32* d = LightDitherMatrix[job->y & 3];
            const i32 x = job->first;
            r.dither = _mm256_mul_ps(_mm256_setr_ps(d[x & 3], d[(x + 1) & 3], d[(x + 2) & 3], d[(x + 3) & 3],
                                                    d[x & 3], d[(x + 1) & 3], d[(x + 2) & 3], d[(x + 3) & 3]),
                                     _mm256_set1_ps(0.03125f));
        }
        return r;
    }

    // Makes the next group of the row ready (the row's chain of additions moves on).
    __attribute__((always_inline)) inline void Front(SpanRow& r, i32 at, Group* g) const {
        const __m256 one = _mm256_set1_ps(1.0f), zero = _mm256_setzero_ps(), rows = _mm256_set1_ps(63.0f);
        const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m128 q0 = r.q, q1 = _mm_add_ps(q0, r.step), q2 = _mm_add_ps(q1, r.step), q3 = _mm_add_ps(q2, r.step);
        __m128 q4 = _mm_add_ps(q3, r.step), q5 = _mm_add_ps(q4, r.step), q6 = _mm_add_ps(q5, r.step);
        __m128 q7 = _mm_add_ps(q6, r.step);
        r.q = _mm_add_ps(q7, r.step);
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
        const i32 valid = r.end - at;
        __m256 stored;
        __m256i inside = _mm256_set1_epi32(-1);
        if (valid >= 8) {
            stored = _mm256_loadu_ps(r.depth + at);
        } else {
            inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(valid), lane);
            stored = _mm256_maskload_ps(r.depth + at, inside);
        }
        __m256 draw = _mm256_cmp_ps(stored, ws, _CMP_NGE_UQ);
        if (kOrdered) {
            // An exactly equal depth is won by the lower order, never an empty pixel; the
            // tags are read only where such a tie is (rarely) found. Lanes past the end
            // read as tag 0, which no order is below.
            __m256 tie = _mm256_cmp_ps(ws, stored, _CMP_EQ_OQ);
            if (_mm256_movemask_ps(tie)) {
                tie = _mm256_and_ps(tie, _mm256_cmp_ps(stored, zero, _CMP_NEQ_UQ));
                __m256i storedTags;
                if (valid >= 8) {
                    storedTags = _mm256_cvtepu16_epi32(_mm_loadu_si128((const __m128i*)(r.tags + at)));
                } else {
                    alignas(16) u16 laneTags[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                    for (i32 k = 0; k < valid; k++) laneTags[k] = r.tags[at + k];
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
            d = _mm256_add_ps(d, r.dither);
            // ClampF(d, 0, 1): a NaN or anything below 0 gives 0.
            d = Select8(_mm256_cmp_ps(d, zero, _CMP_GE_OQ), Select8(_mm256_cmp_ps(d, one, _CMP_GT_OQ), one, d), zero);
        }
        // ShadeRow: truncation of d * 63 inside (0, 63), 63 above, 0 below and for a NaN
        // (maxps gives its second operand, 0, unless s > 0; minps gives 63 unless s < 63).
        __m256 s = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(d, rows), zero), rows);
        g->shade = _mm256_cvttps_epi32(s);
    }

    __attribute__((always_inline)) inline void Back(SpanRow& r, i32 at, const Group* g) const {
        if (!_mm256_movemask_ps(g->draw)) return;
        // Lanes not drawn read a texel too: every index is inside the texture, its row and
        // column masked.
        const __m128i texelWords = LoadTexels8(texels, g->index);
        __m128i pixels = Shade8(texelWords, Narrow(g->shade), tint);
        // Drawn: passed the depth test and the texel has bit 15.
        __m128i drawn = _mm_and_si128(Narrow(_mm256_castps_si256(g->draw)), _mm_srai_epi16(texelWords, 15));
        if (_mm_testz_si128(drawn, drawn)) return;
        if (kBlend) {
            if (at <= lastWindow) {
                const __m128i old = _mm_loadu_si128((const __m128i*)(r.colour + at));
                _mm_storeu_si128((__m128i*)(r.colour + at), _mm_blendv_epi8(old, Blend8(old, pixels, blendLanes), drawn));
                return;
            }
            alignas(16) u16 laneOld[8] = {0, 0, 0, 0, 0, 0, 0, 0}, lanePixels[8], laneDrawn[8];
            for (i32 k = 0; k < r.end - at; k++) laneOld[k] = r.colour[at + k];
            _mm_store_si128((__m128i*)lanePixels, Blend8(_mm_load_si128((const __m128i*)laneOld), pixels, blendLanes));
            _mm_store_si128((__m128i*)laneDrawn, drawn);
            for (i32 k = 0; k < r.end - at; k++)
                if (laneDrawn[k]) r.colour[at + k] = lanePixels[k];
            return;
        }
        if (_mm_movemask_epi8(drawn) == 0xFFFF) {
            // All eight drawn: nothing of the old pixels is kept, so none is read (the
            // colour and tags of a row are often not in the cache yet).
            _mm256_storeu_ps(r.depth + at, g->ws);
            _mm_storeu_si128((__m128i*)(r.colour + at), pixels);
            if (kOrdered) _mm_storeu_si128((__m128i*)(r.tags + at), orderWords);
        } else if (at <= lastWindow) {
            // Lanes not drawn (past the span's end among them) are written back unchanged;
            // the row is this thread's alone.
            __m256 wide = _mm256_castsi256_ps(_mm256_cvtepi16_epi32(drawn));
            _mm256_storeu_ps(r.depth + at, _mm256_blendv_ps(_mm256_loadu_ps(r.depth + at), g->ws, wide));
            __m128i old = _mm_loadu_si128((const __m128i*)(r.colour + at));
            _mm_storeu_si128((__m128i*)(r.colour + at), _mm_blendv_epi8(old, pixels, drawn));
            if (kOrdered) {
                __m128i oldTags = _mm_loadu_si128((const __m128i*)(r.tags + at));
                _mm_storeu_si128((__m128i*)(r.tags + at), _mm_blendv_epi8(oldTags, orderWords, drawn));
            }
        } else {
            alignas(32) f32 laneW[8];
            alignas(16) u16 lanePixels[8], laneDrawn[8];
            _mm256_store_ps(laneW, g->ws);
            _mm_store_si128((__m128i*)lanePixels, pixels);
            _mm_store_si128((__m128i*)laneDrawn, drawn);
            for (i32 k = 0; k < r.end - at; k++) {
                if (!laneDrawn[k]) continue;
                r.colour[at + k] = lanePixels[k];
                r.depth[at + k] = laneW[k];
                if (kOrdered) r.tags[at + k] = order;
            }
        }
    }

    // Two neighbouring groups of a row at once, shaded in sixteen lanes; where the sixteen
    // pixels do not lie inside the row, each group alone.
    __attribute__((always_inline)) inline void Back2(SpanRow& r, i32 at, const Group* g) const {
        const i32 drawMask = _mm256_movemask_ps(g[0].draw) | _mm256_movemask_ps(g[1].draw) << 8;
        if (!drawMask) return;
        if (at + 8 > lastWindow) {
            Back(r, at, &g[0]);
            Back(r, at + 8, &g[1]);
            return;
        }
        const __m128i first = (drawMask & 0xFF) ? LoadTexels8(texels, g[0].index) : _mm_setzero_si128();
        const __m128i second = (drawMask >> 8) ? LoadTexels8(texels, g[1].index) : _mm_setzero_si128();
        const __m256i texelWords = _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
        const __m256i drawn = _mm256_and_si256(Narrow16(_mm256_castps_si256(g[0].draw), _mm256_castps_si256(g[1].draw)),
                                               _mm256_srai_epi16(texelWords, 15));
        const i32 bytes = _mm256_movemask_epi8(drawn);
        if (!bytes) return;
        const __m256i pixels = Shade16(texelWords, Narrow16(g[0].shade, g[1].shade), tint);
        if (kBlend) {
            const __m256i old = _mm256_loadu_si256((const __m256i*)(r.colour + at));
            _mm256_storeu_si256((__m256i*)(r.colour + at), _mm256_blendv_epi8(old, Blend16(old, pixels, blendLanes), drawn));
            return;
        }
        if (bytes == -1) {
            _mm256_storeu_ps(r.depth + at, g[0].ws);
            _mm256_storeu_ps(r.depth + at + 8, g[1].ws);
            _mm256_storeu_si256((__m256i*)(r.colour + at), pixels);
            if (kOrdered) _mm256_storeu_si256((__m256i*)(r.tags + at), orderWide);
            return;
        }
        // Lanes not drawn (past the span's end among them) are written back unchanged; the
        // row is this thread's alone.
        const __m256 wideFirst = _mm256_castsi256_ps(_mm256_cvtepi16_epi32(_mm256_castsi256_si128(drawn)));
        const __m256 wideSecond = _mm256_castsi256_ps(_mm256_cvtepi16_epi32(_mm256_extracti128_si256(drawn, 1)));
        _mm256_storeu_ps(r.depth + at, _mm256_blendv_ps(_mm256_loadu_ps(r.depth + at), g[0].ws, wideFirst));
        _mm256_storeu_ps(r.depth + at + 8, _mm256_blendv_ps(_mm256_loadu_ps(r.depth + at + 8), g[1].ws, wideSecond));
        __m256i old = _mm256_loadu_si256((const __m256i*)(r.colour + at));
        _mm256_storeu_si256((__m256i*)(r.colour + at), _mm256_blendv_epi8(old, pixels, drawn));
        if (kOrdered) {
            __m256i oldTags = _mm256_loadu_si256((const __m256i*)(r.tags + at));
            _mm256_storeu_si256((__m256i*)(r.tags + at), _mm256_blendv_epi8(oldTags, orderWide, drawn));
        }
    }

    // Fills the rows given (1 to kSpansTogether) to their ends, a chunk of groups of each
    // at a time.
    __attribute__((always_inline)) inline void Fill(SpanRow* rows, i32 count) const {
        Group groups[kSpansTogether][kChunkGroups];
        for (;;) {
            i32 made[kSpansTogether] = {}, total = 0;
            for (i32 k = 0; k < kChunkGroups; k++) {
                const i32 before = total;
                for (i32 i = 0; i < count; i++) {
                    i32 at = rows[i].x + 8 * k;
                    if (at >= rows[i].end) continue;
                    Front(rows[i], at, &groups[i][k]);
                    made[i]++;
                    total++;
                }
                if (total == before) break;
            }
            if (!total) return;
            for (i32 i = 0; i < count; i++) {
                i32 k = 0;
                for (; k + 1 < made[i]; k += 2) Back2(rows[i], rows[i].x + 8 * k, &groups[i][k]);
                if (k < made[i]) Back(rows[i], rows[i].x + 8 * k, &groups[i][k]);
                rows[i].x += 8 * made[i];
            }
        }
    }
};

template <bool kDither, bool kOrdered, bool kBlend>
void FillSpan8(i32 y, i32 x, i32 end, const Texture* texture, u8 tint, u8 blend, u16 order, f32 w, f32 uw, f32 vw,
               f32 dw, f32 sw, f32 su, f32 sv, f32 sd) {
    if (x >= end) return;
    SpanJob job = {y, x, end, {w, uw, vw, dw}, {sw, su, sv, sd}};
    const SpanFill<kDither, kOrdered, kBlend> fill(texture, tint, blend, order);
    SpanRow row = fill.Row(&job);
    fill.Fill(&row, 1);
}

template <bool kDither, bool kOrdered, bool kBlend>
void FillSpanRows8(const Texture* texture, u8 tint, u8 blend, u16 order, const SpanJob* jobs, i32 count) {
    const SpanFill<kDither, kOrdered, kBlend> fill(texture, tint, blend, order);
    SpanRow rows[kSpansTogether];
    if (count > kSpansTogether) count = kSpansTogether;
    for (i32 i = 0; i < count; i++) rows[i] = fill.Row(&jobs[i]);
    fill.Fill(rows, count);
}

template <bool kDither, bool kOrdered, bool kBlend>
constexpr SpanFillsAvx2 Fills() {
    return {FillSpan8<kDither, kOrdered, kBlend>, FillSpanRows8<kDither, kOrdered, kBlend>};
}

}  // namespace

// Indexed by span variant (8 ordered, 4 filtered, 2 dithered, 1 blended, which is never
// ordered: 9 and 11 are filled as 1 and 3, as the baseline table does).
const SpanFillsAvx2 kSpanFillsAvx2[16] = {
    Fills<false, false, false>(), Fills<false, false, true>(), Fills<true, false, false>(), Fills<true, false, true>(),
    {},                           {},                          {},                         {},
    Fills<false, true, false>(),  Fills<false, false, true>(), Fills<true, true, false>(),  Fills<true, false, true>(),
    {},                           {},                          {},                         {},
};

void ShadeEightAvx2(const u16 texels[8], const u8 rows[8], u8 tint, u16 out[8]) {
    __m128i shade = _mm_setr_epi16(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7]);
    __m128i pixels = Shade8(_mm_loadu_si128((const __m128i*)texels), shade, TintOf(tint));
    _mm_storeu_si128((__m128i*)out, pixels);
}

i32 Avx2LoopsBuilt(void) { return 1; }

#else

const SpanFillsAvx2 kSpanFillsAvx2[16] = {};

void ShadeEightAvx2(const u16 texels[8], const u8 rows[8], u8 tint, u16 out[8]) {
    (void)texels, (void)rows, (void)tint;
    for (i32 k = 0; k < 8; k++) out[k] = 0;
}

i32 Avx2LoopsBuilt(void) { return 0; }

#endif
