// Light flares: which static lights get a corona, and the blended corona sprite.
#include "render/flares.h"

#include <cmath>

#include "content/resources.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "render/camera.h"
#include "render/render.h"
#include "render/tables.h"

void DrawFlare(ResourceHandle texture, f32 cx, f32 cy, i32 size) {
    if (size < 1 || texture < 0 || texture >= Textures.count) return;
    const Texture* tex = &Textures.records[texture];
    if (!tex->blendMap || tex->width < 1 || tex->height < 1) return;
    i32 tw = tex->width, th = tex->height;
    // 64-bit products: a light right in front of the eye asks for a huge sprite.
    i64 w = ((i64)size * tw) / th;
    if (w < 1) return;
    i64 x0 = (i64)(cx - (f32)(w / 2));
    i64 y0 = (i64)(cy - (f32)(size / 2));
    i32 width = FramebufferWidth, height = FramebufferHeight;
    // Only the rows and columns that land inside the Framebuffer are visited.
    i64 iBegin = y0 < 0 ? -y0 : 0;
    i64 iEnd = (i64)height - y0 < size ? (i64)height - y0 : size;
    i64 jBegin = x0 < 0 ? -x0 : 0;
    i64 jEnd = (i64)width - x0 < w ? (i64)width - x0 : w;
    for (i64 i = iBegin; i < iEnd; i++) {
        i64 ty = (i * th) / size;
        u16* out = Framebuffer + (size_t)(y0 + i) * (size_t)width;
        for (i64 j = jBegin; j < jEnd; j++) {
            i64 tx = ((i64)tw * j) / w;
            i64 k = tx + (i64)tw * ty;
            u8 a = tex->blendMap[k];
            u16 src = tex->pixels[k];
            u16* dst = &out[x0 + j];
            u16 d = *dst;
            i32 r = Dim[a][(d >> 10) & 31] + Lum[a][(src >> 10) & 31];
            i32 g = Dim[a][(d >> 5) & 31] + Lum[a][(src >> 5) & 31];
            i32 b = Dim[a][d & 31] + Lum[a][src & 31];
            *dst = (u16)(0x8000 | r << 10 | g << 5 | b);
        }
    }
}

void DrawFlares(void) {
    if (!Settings.lightFlares || StaticLights.count <= 0 || !DepthBuffer) return;
    i32 width = FramebufferWidth, height = FramebufferHeight;
    for (i32 i = 0; i < StaticLights.count; i++) {
        const Light* light = &StaticLights.records[i];
        if (!light->flare) continue;
        f32 p[3] = {light->position[0], light->position[1], light->position[2]};
        if (!ProjectPoint(p)) continue;
        // Truncation toward zero: a centre at -0.5 still counts as column 0.
        if (!(p[0] > -1.0f && p[0] < (f32)width && p[1] > -1.0f && p[1] < (f32)height)) continue;
        i32 px = (i32)p[0], py = (i32)p[1];
        if (px < 0 || px >= width || py < 0 || py >= height) continue;
        f32 dx = light->position[0] - Camera.position[0];
        f32 dy = light->position[1] - Camera.position[1];
        f32 dz = light->position[2] - Camera.position[2];
        f32 inv = 1.0f / sqrtf(dx * dx + dy * dy + dz * dz);
        if (DepthBuffer[py * width + px] > inv) continue;
        f32 sizeF = (f32)width * 0.5f * Camera.focal * 10.0f * inv;
        // Truncation gives 0 below 1; the upper bound keeps the conversion defined.
        if (!(sizeF >= 1.0f)) continue;
        i32 size = sizeF < 2147483520.0f ? (i32)sizeF : 2147483520;
        DrawFlare(Assets.coronaTexture, p[0], p[1], size);
    }
}
