// The triangle rasterizer: scan conversion, perspective-correct texturing, shading and
// blending through the look-up tables.
//
// Conventions
//   Pixel centres sit at (x + 0.5, y + 0.5). A row is drawn when top.y <= y + 0.5 <
//   bottom.y (top inclusive, bottom exclusive), so triangles sharing a horizontal edge
//   never both draw its row. Within a row a column is drawn when A.x <= x + 0.5 <= B.x
//   (both ends inclusive), so triangles sharing a vertical edge both draw it.
//   Edge points are recomputed from the vertices for every row; along a row w, u w, v w
//   and darkness w are stepped by addition, and one division per pixel (z = 1/w) gives
//   perspective-correct u, v and darkness.
//   Depth: the DepthBuffer holds 1/z, 0 empty; a pixel is drawn only when its w is
//   strictly greater. The depth test comes before any texture access.
//   Texels: x1r5g5b5 with bit 15 = opaque; a texel with bit 15 clear is skipped entirely
//   (no colour, no depth). Textures are powers of two and repeat by masking.
//   Shading: row r = darkness * 63 selects a Dim row; red and blue then pass through the
//   tint row of TmpR / TmpB. Translucent triangles blend through Dim and Lum and never
//   write depth.
// Traps
//   Everything is single-precision and evaluated in the written order: the golden images
//   depend on it, so do not reassociate or fuse. A darkness outside [0, 1] (a light with a
//   negative or large brightness) is clamped to rows 0..63 instead of indexing past the
//   tables. Screen coordinates far outside the screen are clamped in floating point before
//   conversion to integers.
#include "render/rasterizer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/scalar.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "render/bands.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/span.h"
#include "render/tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const f32 LightDitherMatrix[4][4] = {
    {0.0f / 16, 8.0f / 16, 2.0f / 16, 10.0f / 16},
    {12.0f / 16, 4.0f / 16, 14.0f / 16, 6.0f / 16},
    {3.0f / 16, 11.0f / 16, 1.0f / 16, 9.0f / 16},
    {15.0f / 16, 7.0f / 16, 13.0f / 16, 5.0f / 16},
};

u16* DrawOrderTags;  // one per pixel, read only where the depth is not 0

namespace {

size_t DrawOrderCapacity;
i32 CurrentDrawOrder = -1;

// Truncation toward zero; out-of-range values give INT_MIN instead of undefined behaviour.
inline i32 TruncToInt(f32 x) {
#if defined(__SSE2__)
    return _mm_cvtt_ss2si(_mm_set_ss(x));
#else
    return (x > -2147483648.0f && x < 2147483648.0f) ? (i32)x : (i32)0x80000000;
#endif
}

// floor without a library call (the baseline instruction set has no rounding instruction).
inline i32 FloorToInt(f32 x) {
    i32 i = TruncToInt(x);
    // Unsigned step: below the i32 range TruncToInt gives INT_MIN and the minus one wraps
    // (coordinates that far out only pick a wrapped texel) instead of overflowing.
    return (i32)((u32)i - ((f32)i > x ? 1u : 0u));
}

// trunc as a float, exact for every finite value.
inline f32 TruncF(f32 x) { return fabsf(x) < 8388608.0f ? (f32)(i32)x : x; }


// (i32)ClampF(ceilf(v), 0, limit) without the rounding library call: at or below 0 (and for
// a NaN) 0, at or above the limit the limit, between them truncation plus one where that
// went down. The limit is a screen side, far inside the exact integer range of a float.
inline i32 CeilClamped(f32 v, i32 limit) {
    if (!(v > 0.0f)) return 0;
    if (v >= (f32)limit) return limit;
    i32 i = (i32)v;
    return i + ((f32)i < v ? 1 : 0);
}

// (i32)ClampF(floorf(v) + 1, 0, limit) likewise: below 0 (and for a NaN) 0, from limit - 1
// on the limit, between them truncation (the floor of a positive value) plus one.
inline i32 FloorPlusOneClamped(f32 v, i32 limit) {
    if (!(v >= 0.0f)) return 0;
    if (v >= (f32)limit - 1.0f) return limit;
    return (i32)v + 1;
}

// Row of the shading tables for a darkness; 0..63 whatever the darkness (NaN gives 0).
inline i32 ShadeRow(f32 d) {
    f32 s = d * 63.0f;
    return s > 0.0f ? (s < 63.0f ? (i32)s : 63) : 0;
}

inline u16 Texel(const Texture* t, i32 column, i32 row) {
    return t->pixels[((row & t->heightMask) << t->widthShift) | (column & t->widthMask)];
}

inline u16 Filtered(const Texture* texture, f32 u, f32 v) {
    f32 fu = u - TruncF(u);
    if (fu < 0.0f) fu += 1.0f;
    f32 fv = v - TruncF(v);
    if (fv < 0.0f) fv += 1.0f;
    f32 tu = fu * texture->widthF;
    f32 tv = fv * texture->heightF;
    if (!(Texel(texture, TruncToInt(tu), TruncToInt(tv)) & 0x8000)) return 0;
    i32 i = FloorToInt(tu - 0.5f);
    i32 j = FloorToInt(tv - 0.5f);
    f32 fx = (tu - 0.5f) - (f32)i;
    f32 fy = (tv - 0.5f) - (f32)j;
    i32 x0 = i & texture->widthMask, y0 = j & texture->heightMask;
    i32 x1 = (x0 + 1) & texture->widthMask, y1 = (y0 + 1) & texture->heightMask;
    u16 p, q, r;
    f32 wp, wq, wr;
    if (fx + fy <= 1.0f) {
        p = Texel(texture, x1, y0);
        q = Texel(texture, x0, y1);
        r = Texel(texture, x0, y0);
        wp = fx;
        wq = fy;
        wr = 1.0f - fx - fy;
    } else {
        p = Texel(texture, x1, y0);
        q = Texel(texture, x0, y1);
        r = Texel(texture, x1, y1);
        wp = 1.0f - fy;
        wq = 1.0f - fx;
        wr = 1.0f - wp - wq;
    }
    u32 channels[3];
    for (i32 k = 0; k < 3; k++) {
        i32 s = 10 - 5 * k;
        f32 value = (f32)((q >> s) & 31) * wq + (f32)((p >> s) & 31) * wp + (f32)((r >> s) & 31) * wr;
        channels[k] = (u32)TruncToInt(value);
    }
    return (u16)(0x8000 | channels[0] << 10 | channels[1] << 5 | channels[2]);
}

template <bool kFiltered, bool kDither, bool kBlend, bool kOrdered = false>
void FillSpan(i32 y, i32 x, i32 end, const Texture* texture, u8 tint, u8 blend, u16 order, f32 w, f32 uw,
              f32 vw, f32 dw, f32 sw, f32 su, f32 sv, f32 sd) {
    const i32 width = FramebufferWidth;
    u16* colour = Framebuffer + (size_t)y * (size_t)width;
    f32* depth = DepthBuffer + (size_t)y * (size_t)width;
    u16* tags = kOrdered ? DrawOrderTags + (size_t)y * (size_t)width : nullptr;
    const u16* pixels = texture->pixels;
    const f32 texW = texture->widthF, texH = texture->heightF;
    const i32 maskW = texture->widthMask, maskH = texture->heightMask, shift = texture->widthShift;
    const u8* tintR = TmpR[tint];
    const u8* tintB = TmpB[tint];
    const u8* dimBlend = Dim[blend];
    const u8* lumBlend = Lum[blend];
    const f32* dither = LightDitherMatrix[y & 3];
    for (; x < end; x++) {
        f32 stored = depth[x];
        // Ordered: an exactly equal depth is won by the lower order (never an empty pixel).
        if (stored >= w && !(kOrdered && w == stored && stored != 0.0f && order < tags[x])) {
            w += sw;
            uw += su;
            vw += sv;
            dw += sd;
            continue;
        }
        f32 z = 1.0f / w;
        f32 u = uw * z;
        f32 v = vw * z;
        u16 texel;
        if (kFiltered) {
            texel = Filtered(texture, u, v);
        } else {
            i32 column = FloorToInt(u * texW) & maskW;
            i32 row = FloorToInt(v * texH) & maskH;
            texel = pixels[(row << shift) | column];
        }
        if (texel & 0x8000) {
            f32 d = dw * z;
            if (kDither) d = ClampF(d + dither[x & 3] * 0.03125f, 0.0f, 1.0f);
            const u8* dim = Dim[ShadeRow(d)];
            u32 red = tintR[dim[(texel >> 10) & 31]];
            u32 green = dim[(texel >> 5) & 31];
            u32 blue = tintB[dim[texel & 31]];
            if (kBlend) {
                u32 dst = colour[x];
                u32 r = dimBlend[(dst >> 10) & 31] + lumBlend[red];
                u32 g = dimBlend[(dst >> 5) & 31] + lumBlend[green];
                u32 b = dimBlend[dst & 31] + lumBlend[blue];
                colour[x] = (u16)(0x8000 | r << 10 | g << 5 | b);
            } else {
                colour[x] = (u16)(0x8000 | red << 10 | green << 5 | blue);
                depth[x] = w;
                if (kOrdered) tags[x] = order;
            }
        }
        w += sw;
        uw += su;
        vw += sv;
        dw += sd;
    }
}

#if defined(__SSE2__)
// Floor of four floats to integers exactly as FloorToInt does one: truncation, minus one
// where that went up; out of range the truncation gives INT_MIN and the minus one wraps.
inline __m128i FloorToInt4(__m128 x) {
    __m128i i = _mm_cvttps_epi32(x);
    __m128 up = _mm_cmpgt_ps(_mm_cvtepi32_ps(i), x);
    return _mm_add_epi32(i, _mm_castps_si128(up));
}

inline __m128 Select4(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

inline __m128i Select4i(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// The opaque unfiltered span, four pixels at a time, with the same results as FillSpan bit
// for bit. The four stepped values of one pixel sit in the lanes of one register, stepped
// by one addition per pixel in the written order, so every pixel sees the very sums the
// scalar loop makes; the four pixels are then turned into lanes for the division (divps
// rounds as divss does), the products, the floors and the shading row, each done as the
// scalar code does it. Texels are fetched for all four (the masked index stays inside the
// texture) and only the pixels that pass the depth test and have bit 15 are written.
template <bool kDither, bool kOrdered = false>
void FillSpanOpaque4(i32 y, i32 x, i32 end, const Texture* texture, u8 tint, u8 /*blend*/, u16 order, f32 w,
                     f32 uw, f32 vw, f32 dw, f32 sw, f32 su, f32 sv, f32 sd) {
    const i32 width = FramebufferWidth;
    u16* colour = Framebuffer + (size_t)y * (size_t)width;
    f32* depth = DepthBuffer + (size_t)y * (size_t)width;
    u16* tags = kOrdered ? DrawOrderTags + (size_t)y * (size_t)width : nullptr;
    const __m128i orderLanes = _mm_set1_epi32(order);
    const u16* pixels = texture->pixels;
    const __m128 texW = _mm_set1_ps(texture->widthF), texH = _mm_set1_ps(texture->heightF);
    const __m128i maskW = _mm_set1_epi32(texture->widthMask), maskH = _mm_set1_epi32(texture->heightMask);
    const __m128i shift = _mm_cvtsi32_si128(texture->widthShift);
    const u16* red = &ShadedRed[tint][0][0];
    const u16* green = &ShadedGreen[0][0];
    const u16* blue = &ShadedBlue[tint][0][0];
    const f32* ditherRow = LightDitherMatrix[y & 3];
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), rows = _mm_set1_ps(63.0f);
    const __m128i lastRow = _mm_set1_epi32(63);
    const __m128 step = _mm_setr_ps(sw, su, sv, sd);
    __m128 q = _mm_setr_ps(w, uw, vw, dw);
    for (; x < end; x += 4) {
        __m128 q0 = q;
        __m128 q1 = _mm_add_ps(q0, step);
        __m128 q2 = _mm_add_ps(q1, step);
        __m128 q3 = _mm_add_ps(q2, step);
        q = _mm_add_ps(q3, step);
        _MM_TRANSPOSE4_PS(q0, q1, q2, q3);  // now w, u w, v w and darkness w of the four
        const __m128 ws = q0;
        // !(depth >= w), as the scalar test; at the span's end only the lanes before it.
        __m128 draw, stored;
        __m128i storedTags = _mm_setzero_si128();
        i32 valid = end - x;
        if (valid >= 4) {
            stored = _mm_loadu_ps(depth + x);
            draw = _mm_cmpnge_ps(stored, ws);
            if (kOrdered)
                storedTags = _mm_unpacklo_epi16(_mm_loadl_epi64((const __m128i*)(tags + x)), _mm_setzero_si128());
        } else {
            alignas(16) f32 lanes[4];
            alignas(16) i32 inside[4], laneTags[4];
            for (i32 k = 0; k < 4; k++) {
                lanes[k] = k < valid ? depth[x + k] : 0.0f;
                inside[k] = k < valid ? -1 : 0;
                laneTags[k] = kOrdered && k < valid ? tags[x + k] : 0;
            }
            stored = _mm_load_ps(lanes);
            draw = _mm_and_ps(_mm_cmpnge_ps(stored, ws), _mm_load_ps((const f32*)inside));
            if (kOrdered) storedTags = _mm_load_si128((const __m128i*)laneTags);
        }
        if (kOrdered) {
            // Lanes past the span's end hold tag 0, which no order is below.
            __m128 tie = _mm_and_ps(_mm_cmpeq_ps(ws, stored), _mm_cmpneq_ps(stored, _mm_setzero_ps()));
            tie = _mm_and_ps(tie, _mm_castsi128_ps(_mm_cmplt_epi32(orderLanes, storedTags)));
            draw = _mm_or_ps(draw, tie);
        }
        if (!_mm_movemask_ps(draw)) continue;
        __m128 z = _mm_div_ps(one, ws);
        __m128i column = _mm_and_si128(FloorToInt4(_mm_mul_ps(_mm_mul_ps(q1, z), texW)), maskW);
        __m128i row = _mm_and_si128(FloorToInt4(_mm_mul_ps(_mm_mul_ps(q2, z), texH)), maskH);
        alignas(16) i32 index[4];
        _mm_store_si128((__m128i*)index, _mm_or_si128(_mm_sll_epi32(row, shift), column));
        __m128 d = _mm_mul_ps(q3, z);
        if (kDither) {
            __m128 offset = _mm_setr_ps(ditherRow[x & 3], ditherRow[(x + 1) & 3], ditherRow[(x + 2) & 3],
                                        ditherRow[(x + 3) & 3]);
            d = _mm_add_ps(d, _mm_mul_ps(offset, _mm_set1_ps(0.03125f)));
            // ClampF(d, 0, 1): a NaN or anything below 0 gives 0.
            d = Select4(_mm_cmpge_ps(d, zero), Select4(_mm_cmpgt_ps(d, one), one, d), zero);
        }
        // ShadeRow: truncation of d * 63 inside (0, 63), 63 above, 0 below and for a NaN.
        __m128 s = _mm_mul_ps(d, rows);
        __m128i shade = Select4i(_mm_castps_si128(_mm_cmplt_ps(s, rows)), _mm_cvttps_epi32(s), lastRow);
        shade = _mm_and_si128(shade, _mm_castps_si128(_mm_cmpgt_ps(s, zero)));
        // The four texels, then the three table indices of each: shading row * 32 + channel.
        __m128i texels = _mm_setr_epi32(pixels[index[0]], pixels[index[1]], pixels[index[2]], pixels[index[3]]);
        __m128i rowBase = _mm_slli_epi32(shade, 5);
        const __m128i channel = _mm_set1_epi32(31);
        alignas(16) i32 redIndex[4], greenIndex[4], blueIndex[4];
        _mm_store_si128((__m128i*)redIndex, _mm_add_epi32(rowBase, _mm_and_si128(_mm_srli_epi32(texels, 10), channel)));
        _mm_store_si128((__m128i*)greenIndex, _mm_add_epi32(rowBase, _mm_and_si128(_mm_srli_epi32(texels, 5), channel)));
        _mm_store_si128((__m128i*)blueIndex, _mm_add_epi32(rowBase, _mm_and_si128(texels, channel)));
        // Drawn: passed the depth test and the texel has bit 15.
        __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(texels, _mm_set1_epi32(0x8000)), _mm_set1_epi32(0x8000));
        alignas(16) f32 wLanes[4];
        _mm_store_ps(wLanes, ws);
        i32 lanes = _mm_movemask_ps(_mm_and_ps(draw, _mm_castsi128_ps(opaque)));
        for (i32 k = 0; k < 4; k++) {
            if (!(lanes >> k & 1)) continue;
            colour[x + k] = (u16)(red[redIndex[k]] | green[greenIndex[k]] | blue[blueIndex[k]]);
            depth[x + k] = wLanes[k];
            if (kOrdered) tags[x + k] = order;
        }
    }
}
#endif

// Indexed by SpanVariant: 8 ordered, 4 filtered, 2 dithered, 1 blended (never ordered).
#if defined(__SSE2__)
const SpanFiller kSpanFillers[16] = {
    FillSpanOpaque4<false>,             FillSpan<false, false, true>,       FillSpanOpaque4<true>,
    FillSpan<false, true, true>,        FillSpan<true, false, false>,       FillSpan<true, false, true>,
    FillSpan<true, true, false>,        FillSpan<true, true, true>,         FillSpanOpaque4<false, true>,
    FillSpan<false, false, true>,       FillSpanOpaque4<true, true>,        FillSpan<false, true, true>,
    FillSpan<true, false, false, true>, FillSpan<true, false, true>,        FillSpan<true, true, false, true>,
    FillSpan<true, true, true>,
};
#else
const SpanFiller kSpanFillers[16] = {
    FillSpan<false, false, false>,       FillSpan<false, false, true>,       FillSpan<false, true, false>,
    FillSpan<false, true, true>,         FillSpan<true, false, false>,       FillSpan<true, false, true>,
    FillSpan<true, true, false>,         FillSpan<true, true, true>,         FillSpan<false, false, false, true>,
    FillSpan<false, false, true>,        FillSpan<false, true, false, true>, FillSpan<false, true, true>,
    FillSpan<true, false, false, true>,  FillSpan<true, false, true>,        FillSpan<true, true, false, true>,
    FillSpan<true, true, true>,
};
#endif

inline void EdgeAt(const EdgePoint* from, const EdgePoint* to, f32 t, EdgePoint* out) {
    out->x = from->x + (to->x - from->x) * t;
#if defined(__SSE2__)
    // The four screen-linear values side by side, each lane the scalar expression.
    __m128 a = _mm_loadu_ps(&from->w), b = _mm_loadu_ps(&to->w);
    _mm_storeu_ps(&out->w, _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t))));
#else
    out->w = from->w + (to->w - from->w) * t;
    out->uw = from->uw + (to->uw - from->uw) * t;
    out->vw = from->vw + (to->vw - from->vw) * t;
    out->dw = from->dw + (to->dw - from->dw) * t;
#endif
}

}  // namespace

u16 SampleFiltered(const Texture* texture, f32 u, f32 v) { return Filtered(texture, u, v); }

i32 PrepareDrawOrder(size_t pixels) {
    if (pixels > DrawOrderCapacity) {
        u16* grown = (u16*)realloc(DrawOrderTags, sizeof(u16) * pixels);
        if (!grown) return 0;
        // Zero, so that no tag is ever read before it is written.
        memset(grown, 0, sizeof(u16) * pixels);
        DrawOrderTags = grown;
        DrawOrderCapacity = pixels;
    }
    return 1;
}

void SetDrawOrder(i32 order) { CurrentDrawOrder = order >= 0 && order <= kMaxDrawOrder ? order : -1; }

namespace {

// A w beyond any that the additions of a span with ends wa and wb over n columns reach, or
// 0 when none can be given (too long, too large, NaN). The pixel centres lie between the
// ends, so exactly their w lies between wa and wb; the start value and the step are rounded
// by a few units in the last place of the larger end, and each of the n additions is off by
// at most 2^-24 of its result (or 2^-150 below the normal range). The bound below allows
// more than twice all of that, in double, where its own rounding is far smaller; NaN and
// infinities fail the comparisons.
inline f32 SpanWall(f32 wa, f32 wb, i32 n) {
    if (n > 16384) return 0.0f;
    f64 bound = ((f64)wa > (f64)wb ? (f64)wa : (f64)wb) +
                (fabs((f64)wa) + fabs((f64)wb)) * (f64)(n + 16) * (1.0 / 4194304.0) + 1.0e-37;
    if (!(bound < 1.0e38)) return 0.0f;
    // Rounding to float loses at most half a unit, far less than the added 2^-20.
    return (f32)(bound + fabs(bound) * (1.0 / 1048576.0));
}

// Whether the AVX2 fills are in use.
inline i32 Avx2Fills(void) { return RenderSimd == kSimdAvx2; }

// Whether every stored depth in first <= x < end is beyond the wall (larger).
inline i32 RowBeyond(const f32* depth, i32 first, i32 end, f32 wall) {
    i32 x = first;
#if defined(__SSE2__)
    // Most spans are visible and show it within their first pixels: leave at the first
    // eight that hold a stored depth not beyond the wall.
    const __m128 walls = _mm_set1_ps(wall);
    for (; x + 8 <= end; x += 8) {
        __m128 nearer = _mm_or_ps(_mm_cmpngt_ps(_mm_loadu_ps(depth + x), walls),
                                  _mm_cmpngt_ps(_mm_loadu_ps(depth + x + 4), walls));
        if (_mm_movemask_ps(nearer)) return 0;
    }
    if (x + 4 <= end) {
        if (_mm_movemask_ps(_mm_cmpngt_ps(_mm_loadu_ps(depth + x), walls))) return 0;
        x += 4;
    }
#endif
    for (; x < end; x++)
        if (!(depth[x] > wall)) return 0;
    return 1;
}

// Whether no pixel of the span can pass the depth test: every stored depth is larger than
// any w the span's additions reach (so neither the strict test nor an ordered tie draws).
// Decided from the ends alone, before the divisions.
inline i32 SpanHidden(const f32* depth, i32 first, i32 end, f32 wa, f32 wb) {
    const f32 wall = SpanWall(wa, wb, end - first);
    return wall != 0.0f && RowBeyond(depth, first, end, wall);
}

// Whether no row of the triangle in begin <= y < end can draw a pixel: each of its spans
// would be dropped by SpanHidden. A span's ends are interpolated between the corners, so
// their w is at most the largest corner w, give or take a few units in its last place (here
// allowed 2^-20 of it), and their x lies within the corners' columns (here one column more
// on either side); SpanWall grows with its ends and its length, so the wall of the largest
// end over the widest span is beyond every span's own wall.
inline i32 TriangleHidden(const TriangleSetup* t, i32 begin, i32 end) {
    const f32 w0 = t->top.w, w1 = t->mid.w, w2 = t->bottom.w;
    if (!(w0 > 0.0f && w1 > 0.0f && w2 > 0.0f)) return 0;
    f32 largest = w0 > w1 ? w0 : w1;
    largest = largest > w2 ? largest : w2;
    const f32 x0 = t->top.x, x1 = t->mid.x, x2 = t->bottom.x;
    f32 left = x0 < x1 ? x0 : x1, right = x0 > x1 ? x0 : x1;
    left = left < x2 ? left : x2, right = right > x2 ? right : x2;
    if (!(left > -65536.0f && right < 65536.0f)) return 0;
    i32 first = (i32)floorf(left) - 1, last = (i32)ceilf(right) + 2;
    if (first < 0) first = 0;
    if (last > FramebufferWidth) last = FramebufferWidth;
    if (first >= last) return 1;  // no column on the screen
    // Large triangles are nearly always seen; looking through all of them costs more than
    // it saves.
    if ((i64)(last - first) * (end - begin) > 32768) return 0;
    const f32 endW = largest * (1.0f + 1.0f / 1048576.0f);
    const f32 wall = SpanWall(endW, endW, last - first);
    if (wall == 0.0f) return 0;
    if (Avx2Fills()) return RowsBeyondAvx2(DepthBuffer, FramebufferWidth, begin, end, first, last, wall);
    for (i32 y = begin; y < end; y++)
        if (!RowBeyond(DepthBuffer + (size_t)y * (size_t)FramebufferWidth, first, last, wall)) return 0;
    return 1;
}

// The fill of a span variant at the vector level in use.
inline SpanFiller ChooseFiller(i32 variant) {
    if (kSpanFillsAvx2[variant].one && Avx2Fills()) return kSpanFillsAvx2[variant].one;
    return kSpanFillers[variant];
}

// Orders the ends, finds the columns and computes the start values and steps of a span;
// 0 when no column is drawn or every one is hidden.
inline i32 SetUpSpan(i32 y, const EdgePoint* a, const EdgePoint* b, SpanJob* job) {
    if (a->x > b->x) {
        const EdgePoint* swap = a;
        a = b;
        b = swap;
    }
    f32 span = b->x - a->x;
    if (!(span > 0.0f)) return 0;
    i32 first = CeilClamped(a->x - 0.5f, FramebufferWidth);
    i32 end = FloorPlusOneClamped(b->x - 0.5f, FramebufferWidth);
    if (first >= end) return 0;
    if (SpanHidden(DepthBuffer + (size_t)y * (size_t)FramebufferWidth, first, end, a->w, b->w)) return 0;
    job->y = y, job->first = first, job->end = end;
    f32 f = ((f32)first + 0.5f - a->x) / span;
#if defined(__SSE2__)
    // Start values and steps of w, u w, v w and darkness w in one go, lane by lane the
    // scalar expressions (one divps for the four divisions).
    __m128 from = _mm_loadu_ps(&a->w);
    __m128 delta = _mm_sub_ps(_mm_loadu_ps(&b->w), from);
    _mm_storeu_ps(job->start, _mm_add_ps(from, _mm_mul_ps(delta, _mm_set1_ps(f))));
    _mm_storeu_ps(job->step, _mm_div_ps(delta, _mm_set1_ps(span)));
#else
    const f32* from = &a->w;
    const f32* to = &b->w;
    for (i32 k = 0; k < 4; k++) {
        job->start[k] = from[k] + (to[k] - from[k]) * f;
        job->step[k] = (to[k] - from[k]) / span;
    }
#endif
    return 1;
}

inline void FillJob(const SpanJob* job, const Texture* texture, u8 tint, u8 blend, i32 variant, u16 order) {
    ChooseFiller(variant)(job->y, job->first, job->end, texture, tint, blend, order, job->start[0], job->start[1],
                          job->start[2], job->start[3], job->step[0], job->step[1], job->step[2], job->step[3]);
}

// The span set-up and fill of DrawSpan; variant selects the filler (filtered, dithered,
// blended).
inline void SpanBetween(i32 y, const Texture* texture, u8 tint, u8 blend, i32 variant, u16 order,
                        const EdgePoint* a, const EdgePoint* b) {
    SpanJob job;
    if (SetUpSpan(y, a, b, &job)) FillJob(&job, texture, tint, blend, variant, order);
}

inline i32 SpanVariant(u8 blend, i32 drawOrder = CurrentDrawOrder) {
    i32 ordered = !blend && drawOrder >= 0 ? kOrderedVariant : 0;
    return ordered | (Settings.textureInterpolation ? 4 : 0) | (Settings.lightDithering ? 2 : 0) | (blend ? 1 : 0);
}

inline u16 OrderTag(i32 drawOrder = CurrentDrawOrder) { return (u16)(drawOrder >= 0 ? drawOrder : 0); }

}  // namespace

f32 SpanWallOf(f32 wa, f32 wb, i32 n) { return SpanWall(wa, wb, n); }

void DrawSpan(i32 y, const Texture* texture, u8 tint, u8 blend, const EdgePoint* a, const EdgePoint* b) {
    if (tint > 63) tint = 63;  // the tint and blend tables have 64 rows
    if (blend > 63) blend = 63;
    SpanBetween(y, texture, tint, blend, SpanVariant(blend), OrderTag(), a, b);
}

i32 SetUpTriangle(const Texture* texture, u8 tint, u8 blend, const RasterVertex* a, const RasterVertex* b,
                  const RasterVertex* c, TriangleSetup* out) {
    return SetUpTriangleInOrder(texture, tint, blend, a, b, c, CurrentDrawOrder, out);
}

i32 SetUpTriangleInOrder(const Texture* texture, u8 tint, u8 blend, const RasterVertex* a, const RasterVertex* b,
                         const RasterVertex* c, i32 drawOrder, TriangleSetup* out) {
    if (drawOrder < 0 || drawOrder > kMaxDrawOrder) drawOrder = -1;  // as SetDrawOrder keeps it
    const RasterVertex* v0 = a;
    const RasterVertex* v1 = b;
    const RasterVertex* v2 = c;
    const RasterVertex* swap;
    if (v0->y > v1->y) { swap = v0; v0 = v1; v1 = swap; }
    if (v0->y > v2->y) { swap = v0; v0 = v2; v2 = swap; }
    if (v1->y > v2->y) { swap = v1; v1 = v2; v2 = swap; }

    i32 first = CeilClamped(v0->y - 0.5f, FramebufferHeight);
    i32 split = CeilClamped(v1->y - 0.5f, FramebufferHeight);
    i32 end = CeilClamped(v2->y - 0.5f, FramebufferHeight);
    if (first >= end) return 0;
    // Wholly beside the screen: every edge point of a row lies between the corners' x, but
    // for a few units of rounding in the last place, so no column of any row is drawn. The
    // slack is far wider than that rounding. An infinite corner gives infinite slack; a NaN
    // corner makes every span NaN, so that triangle draws nothing either way.
    f32 minX = a->x < b->x ? a->x : b->x, maxX = a->x < b->x ? b->x : a->x;
    minX = c->x < minX ? c->x : minX;
    maxX = c->x > maxX ? c->x : maxX;
    f32 slack = 1.0f + (fabsf(minX) + fabsf(maxX)) * (1.0f / 1048576.0f);
    if (maxX + slack < 0.5f || minX - slack > (f32)FramebufferWidth - 0.5f) return 0;

    out->texture = texture;
    out->tint = tint > 63 ? 63 : tint;  // the tint and blend tables have 64 rows
    out->blend = blend > 63 ? 63 : blend;
    out->variant = (u8)SpanVariant(blend, drawOrder);
    out->order = OrderTag(drawOrder);
    out->first = first;
    out->split = split;
    out->end = end;
    out->y0 = v0->y, out->y1 = v1->y, out->y2 = v2->y;
    const RasterVertex* corners[3] = {v0, v1, v2};
    EdgePoint* points[3] = {&out->top, &out->mid, &out->bottom};
    for (i32 k = 0; k < 3; k++) {
        f32 w = 1.0f / corners[k]->z;
        points[k]->x = corners[k]->x;
        points[k]->w = w;
        points[k]->uw = corners[k]->u * w;
        points[k]->vw = corners[k]->v * w;
        points[k]->dw = corners[k]->darkness * w;
    }
    return 1;
}

namespace {

// The two edge points of row y of the triangle (y inside its rows).
inline void RowEdges(const TriangleSetup* t, i32 y, EdgePoint* longEdge, EdgePoint* shortEdge) {
    f32 centre = (f32)y + 0.5f;
    EdgeAt(&t->top, &t->bottom, (centre - t->y0) / (t->y2 - t->y0), longEdge);
    if (y < t->split)
        EdgeAt(&t->top, &t->mid, (centre - t->y0) / (t->y1 - t->y0), shortEdge);
    else
        EdgeAt(&t->mid, &t->bottom, (centre - t->y1) / (t->y2 - t->y1), shortEdge);
}

}  // namespace

void DrawTriangleRows(const TriangleSetup* t, i32 rowBegin, i32 rowEnd) {
    i32 begin = t->first > rowBegin ? t->first : rowBegin;
    i32 end = t->end < rowEnd ? t->end : rowEnd;
    if (begin >= end || TriangleHidden(t, begin, end)) return;
    EdgePoint longEdge, shortEdge;
    // Where the fill has a form for several rows, a batch of rows is set up first and then
    // filled kSpansTogether at a time: the set-ups of neighbouring rows, each a long chain of
    // divisions, then overlap, and so do the fills. Rows share no pixel, so neither the
    // order between them nor setting one up before another is filled changes anything.
    SpanRowsFiller together = Avx2Fills() ? kSpanFillsAvx2[t->variant].rows : nullptr;
    if (!together) {
        SpanJob job;
        for (i32 y = begin; y < end; y++) {
            RowEdges(t, y, &longEdge, &shortEdge);
            if (SetUpSpan(y, &longEdge, &shortEdge, &job)) FillJob(&job, t->texture, t->tint, t->blend, t->variant, t->order);
        }
        return;
    }
    // The rows are set up eight at a time in lanes, and only those with a visible span kept.
    constexpr i32 kBatchRows = 16;
    SpanJob jobs[kBatchRows];
    for (i32 y = begin; y < end;) {
        i32 count = 0;
        while (y < end && count <= kBatchRows - 8) {
            const i32 rows = end - y < 8 ? end - y : 8;
            count += SetUpRowsAvx2(t, y, rows, DepthBuffer, FramebufferWidth, &jobs[count]);
            y += rows;
        }
        for (i32 i = 0; i < count; i += kSpansTogether) {
            const i32 n = count - i < kSpansTogether ? count - i : kSpansTogether;
            together(t->texture, t->tint, t->blend, t->order, &jobs[i], n);
        }
    }
}

void DrawTriangle(const Texture* texture, u8 tint, u8 blend, const RasterVertex* a,
                  const RasterVertex* b, const RasterVertex* c) {
    TriangleSetup setup;
    if (!SetUpTriangle(texture, tint, blend, a, b, c, &setup)) return;
    // Inside a banded pass the rows are drawn later, band by band, in the same order.
    if (BandsRecording()) {
        RecordBandTriangle(&setup);
        return;
    }
    DrawTriangleRows(&setup, 0, FramebufferHeight);
}
