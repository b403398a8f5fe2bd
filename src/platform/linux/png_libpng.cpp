// PNG decoding through libpng's simplified reader, to 8-bit RGBA whatever the file's own
// colour type and depth.
#include <png.h>

#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

// Reads the header first, so the sides are checked before the pixel block is allocated, then has
// libpng fill that block as RGBA. The outputs are written only on success, when the caller takes
// over the block.
i32 PlatformDecodePng(const u8* bytes, size_t size, u32 maxSide, u8** rgba, u32* width,
                      u32* height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!bytes || !png_image_begin_read_from_memory(&image, bytes, size)) return 0;
    u32 w = image.width, h = image.height;
    if (w == 0 || h == 0 || w > maxSide || h > maxSide) {
        png_image_free(&image);
        return 0;
    }
    image.format = PNG_FORMAT_RGBA;
    // The cast widens the product first: 40000 x 40000 x 4 would overflow 32 bits.
    u8* pixels = (u8*)malloc((size_t)w * h * 4);
    if (!pixels || !png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) {
        png_image_free(&image);
        free(pixels);
        return 0;
    }
    *rgba = pixels;
    *width = w;
    *height = h;
    return 1;
}
