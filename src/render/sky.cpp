// The night sky drawn into the blocks that no occluder covers.
#include "render/sky.h"

#include <cmath>

#include "app/framebuffer.h"
#include "content/resources.h"
#include "game/state.h"
#include "render/camera.h"
#include "render/occlusion.h"
#include "render/render.h"

// Inlined into the pixel loop; SkyFace is the same choice for callers outside.
static inline i32 ChooseFace(f32 dx, f32 dy, f32 m, f32* a, f32* b) {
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

void DrawSky(void) { DrawSkyRows(0, FramebufferHeight, 0); }

void DrawSkyRows(i32 rowBegin, i32 rowEnd, i32 emptyOnly) {
    i32 cw = OcclusionCoarseWidth, ch = OcclusionCoarseHeight;
    if (ch <= 0 || !OcclusionCoarse) return;
    const Texture* faces[6];
    for (i32 f = 0; f < 6; f++) {
        ResourceHandle h = SkyTextures[f];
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

    if (rowBegin < 0) rowBegin = 0;
    for (i32 cr = rowBegin / 8; cr < ch && 8 * cr < rowEnd; cr++) {
        i32 yBegin = 8 * cr > rowBegin ? 8 * cr : rowBegin;
        i32 yEnd = 8 * cr + 8 < rowEnd ? 8 * cr + 8 : rowEnd;
        for (i32 cc = 0; cc < cw; cc++) {
            if (OcclusionCoarse[cr * cw + cc] != 0.0f) continue;
            for (i32 y = yBegin; y < yEnd; y++) {
                // The pitch terms depend on the row only.
                f32 ny = ((f32)y * invHeight - 0.5f) * fi;
                f32 t = cp - ny * sp;
                f32 dy = ny * cp + sp;
                u16* out = Framebuffer + (size_t)y * (size_t)width;
                const f32* depth = DepthBuffer + (size_t)y * (size_t)width;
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
