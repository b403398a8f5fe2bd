// The night sky in eight lanes, for processors with AVX2: one 8-pixel row of a coarse block
// at a time. Lane by lane these are DrawSkyRows's scalar expressions (the same products,
// sums and comparisons, one division for the across and one for the down coordinate; vdivps
// rounds as divss does, and nothing here is fused), so every pixel is the one the scalar and
// SSE2 loops paint.
#include "render/sky_avx2.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "render/lanes_avx2.h"

namespace {

// The x terms of a block row, the same for all eight rows of the block.
struct BlockColumns {
    __m256 ncy, nsy;  // nx * cy and nx * sy per lane
};

// The terms of one screen row.
struct RowTerms {
    f32 tsy, tcy, dy;
};

// Per face, gathered into lanes by the face number.
struct FaceTables {
    __m256 widthF, heightF;
    __m256i widthMask, heightMask, width;
    const u16* pixels[6];
};


static inline __m256 Ints8(i32 v) { return _mm256_castsi256_ps(_mm256_set1_epi32(v)); }

// The texel index of each lane on its face, as the scalar loop: s and r from the across and
// down coordinates over the divisor, then (i32)(s * widthF) & widthMask, the same for rows,
// row * width + column.
static inline __m256i TexelIndex8(__m256 across, __m256 down, __m256 divisor, __m256 widthF, __m256 heightF,
                                  __m256i widthMask, __m256i heightMask, __m256i width) {
    const __m256 half = _mm256_set1_ps(0.5f), one = _mm256_set1_ps(1.0f);
    __m256 s = _mm256_mul_ps(_mm256_add_ps(_mm256_div_ps(across, divisor), one), half);
    __m256 r = _mm256_mul_ps(_mm256_add_ps(_mm256_div_ps(down, divisor), one), half);
    __m256i column = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(s, widthF)), widthMask);
    __m256i texRow = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(r, heightF)), heightMask);
    return _mm256_add_epi32(_mm256_mullo_epi32(texRow, width), column);
}

// The eight texels of one block row. With kSameSize every face has the same size and the
// tables hold it in every lane.
template <bool kSameSize>
static inline __m128i SkyTexels8(const FaceTables* ft, const BlockColumns* bc, const RowTerms* row) {
    const __m256 sign = _mm256_set1_ps(-0.0f), zero = _mm256_setzero_ps();
    __m256 dx = _mm256_add_ps(bc->ncy, _mm256_set1_ps(row->tsy));
    __m256 m = _mm256_sub_ps(bc->nsy, _mm256_set1_ps(row->tcy));
    __m256 dyv = _mm256_set1_ps(row->dy);
    __m256 ax = _mm256_andnot_ps(sign, dx), ay = _mm256_andnot_ps(sign, dyv), am = _mm256_andnot_ps(sign, m);
    // x wins ties with y and z, y wins ties with z: each choice below takes x where onX,
    // else y where yWins, else z.
    __m256 onX = _mm256_and_ps(_mm256_cmp_ps(ax, ay, _CMP_GE_OQ), _mm256_cmp_ps(ax, am, _CMP_GE_OQ));
    __m256 yWins = _mm256_and_ps(_mm256_cmp_ps(ay, ax, _CMP_GE_OQ), _mm256_cmp_ps(ay, am, _CMP_GE_OQ));
    __m256 onY = _mm256_andnot_ps(onX, yWins);
    __m256 dxPos = _mm256_cmp_ps(dx, zero, _CMP_GT_OQ), dyPos = _mm256_cmp_ps(dyv, zero, _CMP_GT_OQ),
           mPos = _mm256_cmp_ps(m, zero, _CMP_GT_OQ);
    __m256 negM = _mm256_xor_ps(m, sign), negDx = _mm256_xor_ps(dx, sign);
    if (kSameSize) {
        // Nearly always all eight look at one face from the same side: its own across, down
        // and divisor, the very values the selections below would take lane by lane.
        const i32 xs = _mm256_movemask_ps(onX), ys = _mm256_movemask_ps(yWins);
        const i32 dxs = _mm256_movemask_ps(dxPos), ms = _mm256_movemask_ps(mPos);
        i32 face = -1;
        __m256 across = dx, down = dyv, divisor = am;
        if (xs == 0xFF && (dxs == 0xFF || dxs == 0)) {
            face = dxs ? 0 : 1, across = dxs ? m : negM, divisor = ax;
        } else if (!xs && ys == 0xFF) {
            const i32 up = row->dy > 0.0f;
            face = up ? 2 : 3, down = up ? m : negM, divisor = ay;
        } else if (!xs && !ys && (ms == 0xFF || ms == 0)) {
            face = ms ? 4 : 5, across = ms ? negDx : dx;
        }
        if (face >= 0)
            return LoadTexels8(ft->pixels[face], TexelIndex8(across, down, divisor, ft->widthF, ft->heightF,
                                                             ft->widthMask, ft->heightMask, ft->width));
    }
    __m256 acrossX = Select8(dxPos, m, negM), acrossZ = Select8(mPos, negDx, dx);
    __m256 downY = Select8(dyPos, m, negM);
    __m256 across = Select8(onX, acrossX, Select8(yWins, dx, acrossZ));
    __m256 down = Select8(onY, downY, dyv);
    __m256 divisor = Select8(onX, ax, Select8(yWins, ay, am));

    // Face: x 0/1, y 2/3, z 4/5, the lower number where the axis component is positive.
    __m256i positive = _mm256_castps_si256(Select8(onX, dxPos, Select8(yWins, dyPos, mPos)));
    __m256i odd = _mm256_castps_si256(Select8(onX, Ints8(1), Select8(yWins, Ints8(3), Ints8(5))));
    __m256i face = _mm256_add_epi32(odd, positive);

    __m256 widthF = ft->widthF, heightF = ft->heightF;
    __m256i widthMask = ft->widthMask, heightMask = ft->heightMask, width = ft->width;
    if (!kSameSize) {
        widthF = _mm256_permutevar8x32_ps(widthF, face);
        heightF = _mm256_permutevar8x32_ps(heightF, face);
        widthMask = _mm256_permutevar8x32_epi32(widthMask, face);
        heightMask = _mm256_permutevar8x32_epi32(heightMask, face);
        width = _mm256_permutevar8x32_epi32(width, face);
    }
    __m256i index = TexelIndex8(across, down, divisor, widthF, heightF, widthMask, heightMask, width);

    // The fetch, one texel a lane: from one face when all eight look at it (nearly
    // always), else each from its own. (A hardware gather measured slower here.)
    __m256i sameFace = _mm256_cmpeq_epi32(face, _mm256_permutevar8x32_epi32(face, _mm256_setzero_si256()));
    if (_mm256_movemask_epi8(sameFace) == -1) return LoadTexels8(ft->pixels[_mm256_cvtsi256_si32(face)], index);
    alignas(32) i32 indices[8], faces[8];
    _mm256_store_si256((__m256i*)indices, index);
    _mm256_store_si256((__m256i*)faces, face);
    alignas(16) u16 texels[8];
    for (i32 k = 0; k < 8; k++) texels[k] = ft->pixels[faces[k]][indices[k]];
    return _mm_load_si128((const __m128i*)texels);
}

template <bool kSameSize>
static void DrawRows(const SkyView* v, const FaceTables* ft, i32 rowBegin, i32 rowEnd, i32 emptyOnly) {
    const __m256 zero = _mm256_setzero_ps();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 invWidth = _mm256_set1_ps(v->invWidth), fx = _mm256_set1_ps(v->fx), half = _mm256_set1_ps(0.5f);
    const __m256 cy = _mm256_set1_ps(v->cy), sy = _mm256_set1_ps(v->sy);
    i32 cw = v->cw, ch = v->ch;
    size_t w = (size_t)v->width;
    for (i32 cr = rowBegin / 8; cr < ch && 8 * cr < rowEnd; cr++) {
        i32 yBegin = 8 * cr > rowBegin ? 8 * cr : rowBegin;
        i32 yEnd = 8 * cr + 8 < rowEnd ? 8 * cr + 8 : rowEnd;
        // The pitch terms depend on the row only: the scalar expressions, once per row.
        RowTerms rows[8];
        for (i32 y = yBegin; y < yEnd; y++) {
            f32 ny = ((f32)y * v->invHeight - 0.5f) * v->fi;
            f32 t = v->cp - ny * v->sp;
            RowTerms* rt = &rows[y - yBegin];
            rt->dy = ny * v->cp + v->sp;
            rt->tsy = t * v->sy;
            rt->tcy = t * v->cy;
        }
        const f32* coarse = v->coarse + (size_t)cr * (size_t)cw;
        for (i32 cc = 0; cc < cw; cc++) {
            if (coarse[cc] != 0.0f) continue;
            i32 x = 8 * cc;
            __m256 xs = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), lanes));
            __m256 nx = _mm256_mul_ps(_mm256_sub_ps(_mm256_mul_ps(xs, invWidth), half), fx);
            BlockColumns bc = {_mm256_mul_ps(nx, cy), _mm256_mul_ps(nx, sy)};
            for (i32 y = yBegin; y < yEnd; y++) {
                u16* out = v->framebuffer + (size_t)y * w + x;
                __m128i empty16 = _mm_setzero_si128();
                i32 bits = -1;
                if (emptyOnly) {
                    // After the opaque models: only where none of them wrote.
                    __m256i empty = _mm256_castps_si256(_mm256_cmp_ps(_mm256_loadu_ps(v->depth + (size_t)y * w + x), zero, _CMP_EQ_OQ));
                    bits = _mm256_movemask_epi8(empty);
                    if (bits == 0) continue;
                    if (bits != -1)
                        empty16 = _mm_packs_epi32(_mm256_castsi256_si128(empty), _mm256_extracti128_si256(empty, 1));
                }
                __m128i texels = SkyTexels8<kSameSize>(ft, &bc, &rows[y - yBegin]);
                // Pixels with a depth keep theirs; the band owns the whole row, so writing
                // them back unchanged is safe.
                if (bits != -1) texels = _mm_blendv_epi8(_mm_loadu_si128((const __m128i*)out), texels, empty16);
                _mm_storeu_si128((__m128i*)out, texels);
            }
        }
    }
}

}  // namespace

i32 DrawSkyRowsAvx2(const SkyView* v, i32 rowBegin, i32 rowEnd, i32 emptyOnly) {
    FaceTables ft;
    alignas(32) f32 widthF[8], heightF[8];
    alignas(32) i32 widthMask[8], heightMask[8], width[8];
    i32 sameSize = 1;
    for (i32 f = 0; f < 8; f++) {
        // Lanes 6 and 7 repeat face 0; no face number selects them.
        const Texture* tex = v->faces[f < 6 ? f : 0];
        widthF[f] = tex->widthF;
        heightF[f] = tex->heightF;
        widthMask[f] = tex->widthMask;
        heightMask[f] = tex->heightMask;
        width[f] = tex->width;
        if (f < 6) ft.pixels[f] = tex->pixels;
        const Texture* first = v->faces[0];
        if (tex->widthF != first->widthF || tex->heightF != first->heightF || tex->widthMask != first->widthMask ||
            tex->heightMask != first->heightMask || tex->width != first->width)
            sameSize = 0;
    }
    ft.widthF = _mm256_load_ps(widthF);
    ft.heightF = _mm256_load_ps(heightF);
    ft.widthMask = _mm256_load_si256((const __m256i*)widthMask);
    ft.heightMask = _mm256_load_si256((const __m256i*)heightMask);
    ft.width = _mm256_load_si256((const __m256i*)width);
    if (sameSize) DrawRows<true>(v, &ft, rowBegin, rowEnd, emptyOnly);
    else DrawRows<false>(v, &ft, rowBegin, rowEnd, emptyOnly);
    return 1;
}

#else

i32 DrawSkyRowsAvx2(const SkyView*, i32, i32, i32) { return 0; }

#endif
