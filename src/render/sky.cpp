// The night sky drawn into the blocks that no occluder covers.
#include "render/sky.h"

#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "content/resources.h"
#include "core/framebuffer.h"
#include "render/camera.h"
#include "render/occlusion.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/sky_avx2.h"

// Inlined into the pixel loop; SkyFace is the same choice for callers outside.
static inline i32 ChooseFace(f32 dx, f32 dy, f32 m, f32* a, f32* b) {
    // The component with the largest magnitude picks the face and becomes the divisor. For dx = 1,
    // dy = -2, m = 0.5 the y test holds, so a = 1 / 2 = 0.5, b = -0.5 / 2 = -0.25 and the face is
    // 3. The order of the tests settles ties: x beats y and z, y beats z. The vector loops build
    // their masks to the same order.
    f32 ax = fabsf(dx), ay = fabsf(dy), am = fabsf(m);
    if (ax >= ay && ax >= am) {
        *a = (dx > 0 ? m : -m) / ax;
        *b = dy / ax;
        return dx > 0 ? 0 : 1;
    }
    if (ay >= ax && ay >= am) {
        *a = dx / ay;
        *b = (dy > 0 ? m : -m) / ay;
        return dy > 0 ? 2 : 3;
    }
    *a = (m > 0 ? -dx : dx) / am;
    *b = dy / am;
    return m > 0 ? 4 : 5;
}

i32 SkyFace(f32 dx, f32 dy, f32 m, f32* a, f32* b) { return ChooseFace(dx, dy, m, a, b); }

#if defined(__SSE2__)
// Each mask lane must be all ones or all zeros, as the comparisons leave it: SSE2 has no blend
// instruction, so the two sides are masked and merged.
static inline __m128 Select4(__m128 mask, __m128 yes, __m128 no) {
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
#endif
// Four pixels of a sky row at a time, lane by lane the scalar expressions: the same
// products, sums and comparisons, one divps for the four across divisions and one for the
// four down divisions (divps rounds as divss does); the face, and so the texture, is then
// taken per pixel.
static void SkyRow4(u16* out, const f32* depth, i32 x, i32 emptyOnly, const Texture* const faces[6], f32 invWidth,
             f32 fx, f32 cy, f32 sy, f32 t, f32 dy) {
    // -0.0f has only the sign bit set, so andnot with it gives fabsf and xor with it negates.
    const __m128 sign = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f),
                 one = _mm_set1_ps(1.0f);
    // Leaves before the divisions when none of the four depths is 0; a mixed group goes on and is
    // sorted out pixel by pixel at the end.
    if (emptyOnly && !_mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(depth + x), zero))) return;
    // The column numbers are added as integers and then converted, so each lane holds exactly the
    // scalar (f32)x.
    __m128 xs = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3)));
    __m128 nx = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(xs, _mm_set1_ps(invWidth)), half), _mm_set1_ps(fx));
    __m128 tsy = _mm_set1_ps(t * sy), tcy = _mm_set1_ps(t * cy);
    __m128 dx = _mm_add_ps(_mm_mul_ps(nx, _mm_set1_ps(cy)), tsy);
    __m128 m = _mm_sub_ps(_mm_mul_ps(nx, _mm_set1_ps(sy)), tcy);
    __m128 dyv = _mm_set1_ps(dy);
    __m128 ax = _mm_andnot_ps(sign, dx), ay = _mm_andnot_ps(sign, dyv), am = _mm_andnot_ps(sign, m);
    // onX, onY and onZ are made exclusive: exactly one is set in a lane, which lets the selections
    // below simply OR their masked candidates. Taking onX out of onY repeats the scalar code's
    // early return on a tie.
    __m128 onX = _mm_and_ps(_mm_cmpge_ps(ax, ay), _mm_cmpge_ps(ax, am));
    __m128 onY = _mm_andnot_ps(onX, _mm_and_ps(_mm_cmpge_ps(ay, ax), _mm_cmpge_ps(ay, am)));
    __m128 onZ = _mm_andnot_ps(_mm_or_ps(onX, onY), _mm_castsi128_ps(_mm_set1_epi32(-1)));
    __m128 dxPos = _mm_cmpgt_ps(dx, zero), dyPos = _mm_cmpgt_ps(dyv, zero), mPos = _mm_cmpgt_ps(m, zero);
    __m128 negM = _mm_xor_ps(m, sign), negDx = _mm_xor_ps(dx, sign);
    __m128 acrossX = Select4(dxPos, m, negM), acrossZ = Select4(mPos, negDx, dx);
    __m128 downY = Select4(dyPos, m, negM);
    __m128 across = _mm_or_ps(_mm_and_ps(onX, acrossX), _mm_or_ps(_mm_and_ps(onY, dx), _mm_and_ps(onZ, acrossZ)));
    // Only the y faces take their down coordinate from m; the x and z faces both use dy.
    __m128 down = _mm_or_ps(_mm_and_ps(onY, downY), _mm_andnot_ps(onY, dyv));
    __m128 divisor = _mm_or_ps(_mm_and_ps(onX, ax), _mm_or_ps(_mm_and_ps(onY, ay), _mm_and_ps(onZ, am)));
    alignas(16) f32 s[4], r[4];
    _mm_store_ps(s, _mm_mul_ps(_mm_add_ps(_mm_div_ps(across, divisor), one), half));
    _mm_store_ps(r, _mm_mul_ps(_mm_add_ps(_mm_div_ps(down, divisor), one), half));
    i32 xMask = _mm_movemask_ps(onX), yMask = _mm_movemask_ps(onY);
    i32 dxMask = _mm_movemask_ps(dxPos), dyMask = _mm_movemask_ps(dyPos), mMask = _mm_movemask_ps(mPos);
    // The four pixels may look at different faces, whose textures may differ in size, so the
    // lookup leaves the lanes here.
    for (i32 k = 0; k < 4; k++) {
        if (emptyOnly && depth[x + k] != 0.0f) continue;
        i32 face = (xMask >> k & 1) ? ((dxMask >> k & 1) ? 0 : 1)
                   : (yMask >> k & 1) ? ((dyMask >> k & 1) ? 2 : 3)
                                      : ((mMask >> k & 1) ? 4 : 5);
        const Texture* tex = faces[face];
        // s can reach exactly 1, which scales to one past the last column; the mask wraps it. With
        // a width of 256 and a mask of 255, s = 1 gives 256 & 255 = 0.
        i32 column = (i32)(s[k] * tex->widthF) & tex->widthMask;
        i32 row = (i32)(r[k] * tex->heightF) & tex->heightMask;
        out[x + k] = tex->pixels[row * tex->width + column];
    }
}


void DrawSky(void) { DrawSkyRows(0, FramebufferHeight, 0); }

void DrawSkyRows(i32 rowBegin, i32 rowEnd, i32 emptyOnly) {
    i32 cw = OcclusionCoarseWidth, ch = OcclusionCoarseHeight;
    // Without a coarse buffer there is nothing to say which blocks are open, so no sky is drawn.
    if (ch <= 0 || !OcclusionCoarse) return;
    const Texture* faces[6];
    for (i32 f = 0; f < 6; f++) {
        ResourceHandle h = Assets.skyTextures[f];
        // One handle out of range drops the whole sky, so the loops can index any of the six faces
        // unchecked.
        if (h < 0 || h >= Textures.count) return;
        faces[f] = &Textures.records[h];
    }
    i32 width = FramebufferWidth;
    f32 fi = 1.0f / Camera.focal;
    f32 fx = fi * Camera.aspectX;
    f32 invWidth = 1.0f / (f32)width;
    f32 invHeight = 1.0f / (f32)FramebufferHeight;
    f32 sy = Camera.pose.sinYaw, cy = Camera.pose.cosYaw;
    f32 sp = Camera.pose.sinPitch, cp = Camera.pose.cosPitch;

    // Must come before the block arithmetic and the AVX2 call, which both need a row that is not
    // negative.
    if (rowBegin < 0) rowBegin = 0;
    if (RenderSimd == kSimdAvx2) {
        SkyView view = {{faces[0], faces[1], faces[2], faces[3], faces[4], faces[5]},
                        fi, fx, invWidth, invHeight, sy, cy, sp, cp, OcclusionCoarse, cw, ch,
                        Framebuffer, DepthBuffer, width};
        // A return of 0 means nothing was drawn, and the loop below then does the work.
        if (DrawSkyRowsAvx2(&view, rowBegin, rowEnd, emptyOnly)) return;
    }
    // Bands need not start or end on a block edge. Rows 12 to 20 visit block row 1 for y = 12..15
    // and block row 2 for y = 16..19, so adjoining bands neither overlap nor leave a gap.
    for (i32 cr = rowBegin / 8; cr < ch && 8 * cr < rowEnd; cr++) {
        i32 yBegin = 8 * cr > rowBegin ? 8 * cr : rowBegin;
        i32 yEnd = 8 * cr + 8 < rowEnd ? 8 * cr + 8 : rowEnd;
        for (i32 cc = 0; cc < cw; cc++) {
            if (OcclusionCoarse[cr * cw + cc] != 0.0f) continue;
            for (i32 y = yBegin; y < yEnd; y++) {
                // The pitch terms depend on the row only.
                f32 ny = ((f32)y * invHeight - 0.5f) * fi;
                // Pitch turns the view ray (nx, ny, 1 forward) first: t is what remains forward
                // and dy the vertical part. Yaw then turns nx and t into dx and m. With both
                // angles 0, the ray at the screen's centre has dx = 0, dy = 0, m = -1: the middle
                // of face 5.
                f32 t = cp - ny * sp;
                f32 dy = ny * cp + sp;
                u16* out = Framebuffer + (size_t)y * (size_t)width;
                const f32* depth = DepthBuffer + (size_t)y * (size_t)width;
#if defined(__SSE2__)
                SkyRow4(out, depth, 8 * cc, emptyOnly, faces, invWidth, fx, cy, sy, t, dy);
                SkyRow4(out, depth, 8 * cc + 4, emptyOnly, faces, invWidth, fx, cy, sy, t, dy);
                // The scalar loop below runs only in builds without SSE2. A change to its formulas
                // must be repeated in SkyRow4 and in the AVX2 loop, or the levels stop matching.
                continue;
#endif
                for (i32 x = 8 * cc; x < 8 * cc + 8; x++) {
                    // After the opaque models: only where none of them wrote.
                    if (emptyOnly && depth[x] != 0.0f) continue;
                    f32 nx = ((f32)x * invWidth - 0.5f) * fx;
                    f32 dx = nx * cy + t * sy;
                    f32 m = nx * sy - t * cy;
                    f32 a, b;
                    const Texture* tex = faces[ChooseFace(dx, dy, m, &a, &b)];
                    // a and b lie in [-1, 1] (the divisor is the largest magnitude), so s
                    // and r are never negative and truncation is the floor.
                    f32 s = (a + 1.0f) * 0.5f;
                    f32 r = (b + 1.0f) * 0.5f;
                    i32 column = (i32)(s * tex->widthF) & tex->widthMask;
                    i32 row = (i32)(r * tex->heightF) & tex->heightMask;
                    out[x] = tex->pixels[row * tex->width + column];
                }
            }
        }
    }
}
