// PNG through the browser's decoder: the page decodes every PNG of its file system to RGBA
// before the game starts (web_pre.js), and a decode here finds the image by its bytes.
#include <stdlib.h>

#include "platform/platform.h"
#include "platform/web/web_internal.h"

i32 PlatformDecodePng(const u8* bytes, size_t size, u32 maxSide, u8** rgba, u32* width,
                      u32* height) {
    if (!bytes || size == 0 || size > 0x7FFFFFFF) return 0;
    u32 w = 0, h = 0;
    i32 index = gw_png_find(bytes, (i32)size, &w, &h);
    if (index < 0 || w == 0 || h == 0 || w > maxSide || h > maxSide) return 0;
    u8* pixels = (u8*)malloc((size_t)w * h * 4);
    if (!pixels) return 0;
    gw_png_copy(index, pixels);
    *rgba = pixels;
    *width = w;
    *height = h;
    return 1;
}
