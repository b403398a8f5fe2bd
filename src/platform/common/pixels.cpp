// x1r5g5b5 to x8r8g8b8 conversion, and the nearest-pixel stretch.
#include "platform/common/pixels.h"

#include "platform/platform.h"

#include <stdlib.h>
#include <string.h>

// Shifts each field twice, once to the top of its byte and once to put its upper three bits into
// the gap below. A red of 16 (0x4000) gives 0x800000 | 0x040000, the byte 0x84.
static inline u32 ConvertPixel(u32 p) {
    return ((p << 9) & 0xF80000u) | ((p << 4) & 0x070000u)   // red, bits 10..14
           | ((p << 6) & 0x00F800u) | ((p << 1) & 0x000700u) // green, bits 5..9
           | ((p << 3) & 0x0000F8u) | ((p >> 2) & 0x000007u); // blue, bits 0..4
}

// Eight pixels at a time in 16-bit lanes: green and blue form the low half of each
// output pixel and red the high half, so two shuffles interleave them into x8r8g8b8.
// Plain vector arithmetic (no table look-ups) lets the compiler keep it in registers;
// it runs two to three times as fast as a byte-table conversion.
typedef u16 PixelLanes __attribute__((vector_size(16)));

void ConvertPixels(const u16* source, u32* destination, i32 count) {
    i32 i = 0;
    for (; i + 8 <= count; i += 8) {
        PixelLanes p;
        // Copying through memcpy means neither buffer has to be aligned to 16 bytes.
        memcpy(&p, source + i, sizeof p);
        PixelLanes low = ((p << 6) & 0xF800) | ((p << 1) & 0x0700) | ((p << 3) & 0x00F8) | ((p >> 2) & 0x0007);
        // Red lands in the low byte of its lane and the high byte stays 0, which becomes the
        // output's empty top byte. The masks also remove bit 15.
        PixelLanes high = ((p >> 7) & 0x00F8) | ((p >> 12) & 0x0007);
        // Indices 0 to 7 pick lanes of low and 8 to 15 lanes of high. The low lane comes first
        // because it is the lower half of a little-endian u32.
        PixelLanes first = __builtin_shufflevector(low, high, 0, 8, 1, 9, 2, 10, 3, 11);
        PixelLanes second = __builtin_shufflevector(low, high, 4, 12, 5, 13, 6, 14, 7, 15);
        memcpy(destination + i, &first, sizeof first);
        memcpy(destination + i + 4, &second, sizeof second);
    }
    // Handles the last zero to seven pixels, which do not fill a vector.
    for (; i < count; i++) destination[i] = ConvertPixel(source[i]);
}

// Stretching 2 pixels over 5 gives 0, 0, 1, 1, 1: for d = 2, 5 * 2 / 10 = 1. With d below destSize
// the result stays below sourceSize, and the 64-bit products keep large sizes from overflowing.
i32 NearestSource(i32 d, i32 sourceSize, i32 destSize) {
    // Centre of d in source units: (d + 0.5) * sourceSize / destSize, exactly, floored.
    return (i32)(((2 * (i64)d + 1) * (i64)sourceSize) / (2 * (i64)destSize));
}

static i32 Grow(void** block, i32* capacity, i32 count, size_t size) {
    if (count <= *capacity) return 1;
    void* grown = realloc(*block, (size_t)count * size);
    // A failed realloc leaves the old block valid, so pointer and capacity stay as they were and
    // still agree.
    if (!grown) return 0;
    *block = grown;
    *capacity = count;
    return 1;
}

static void ConvertRow(const u16* source, u32* destination, i32 count, u32 orMask) {
    ConvertPixels(source, destination, count);
    if (orMask)
        for (i32 i = 0; i < count; i++) destination[i] |= orMask;
}

i32 ConvertStretched(StretchScratch* scratch, const u16* source,
                     i32 sourceWidth, i32 sourceHeight, const StretchTarget* target) {
    i32 destWidth = target->width, destHeight = target->height;
    i32 drawWidth = target->clipWidth < destWidth ? target->clipWidth : destWidth;
    i32 drawHeight = target->clipHeight < destHeight ? target->clipHeight : destHeight;
    // An empty picture or target is a success with nothing to draw; 0 is kept for failed
    // allocation.
    if (sourceWidth < 1 || sourceHeight < 1 || drawWidth < 1 || drawHeight < 1) return 1;
    i32 sameWidth = destWidth == sourceWidth;
    if (!sameWidth) {
        if (!Grow((void**)&scratch->columns, &scratch->columnCapacity, destWidth, sizeof(i32)) ||
            !Grow((void**)&scratch->row, &scratch->rowCapacity, sourceWidth, sizeof(u32)))
            return 0;
        // The map depends on these two widths alone and covers the full destWidth, so a change of
        // clipping needs no rebuild.
        if (scratch->sourceWidth != sourceWidth || scratch->destWidth != destWidth) {
            for (i32 x = 0; x < destWidth; x++)
                scratch->columns[x] = NearestSource(x, sourceWidth, destWidth);
            scratch->sourceWidth = sourceWidth;
            scratch->destWidth = destWidth;
        }
    }
    const u32* previous = NULL;
    // No source row is -1, so the first row is always converted and previous is not read while
    // null.
    i32 previousRow = -1;
    for (i32 y = 0; y < drawHeight; y++) {
        u32* out = (u32*)((u8*)target->pixels + (size_t)y * (size_t)target->pitch);
        i32 sourceRow = destHeight == sourceHeight ? y : NearestSource(y, sourceHeight, destHeight);
        const u16* in = source + (size_t)sourceRow * (size_t)sourceWidth;
        // Rows a stretch repeats are copied whole from the one above.
        if (sourceRow == previousRow) {
            // The copied row already carries orMask.
            memcpy(out, previous, (size_t)drawWidth * sizeof(u32));
        } else if (sameWidth) {
            ConvertRow(in, out, drawWidth, target->orMask);
        } else {
            u32* row = scratch->row;
            // Converts the source row once at its own width; the column map then only picks
            // finished pixels.
            ConvertRow(in, row, sourceWidth, target->orMask);
            const i32* columns = scratch->columns;
            for (i32 x = 0; x < drawWidth; x++) out[x] = row[columns[x]];
        }
        previous = out;
        previousRow = sourceRow;
    }
    return 1;
}

void FreeStretchScratch(StretchScratch* scratch) {
    free(scratch->columns);
    free(scratch->row);
    // Clearing the capacities and widths along with the pointers makes the next stretch allocate
    // and rebuild its map.
    memset(scratch, 0, sizeof(*scratch));
}

void ScaledPictureSize(i32 width, i32 height, f32 scale, i32* destWidth, i32* destHeight) {
    *destWidth = width;
    *destHeight = height;
    if (scale != 1.0f) {
        *destWidth = (i32)((f32)width * scale);
        *destHeight = (i32)((f32)height * scale);
    }
}

PictureRect FitPicture(i32 windowWidth, i32 windowHeight, i32 pictureWidth, i32 pictureHeight,
                       f32 scale) {
    i32 ww = windowWidth < 1 ? 1 : windowWidth, wh = windowHeight < 1 ? 1 : windowHeight;
    i32 pw = pictureWidth < 1 ? 1 : pictureWidth, ph = pictureHeight < 1 ? 1 : pictureHeight;
    PictureRect r = {0, 0, 0, 0};
    ScaledPictureSize(pw, ph, scale, &r.width, &r.height);
    if (r.width == ww && r.height == wh) return r;
    // The smaller whole ratio fits both sides. A 320x200 picture in a 1000x700 window gets 3, so
    // 960x600 at (20, 50).
    i32 whole = ww / pw < wh / ph ? ww / pw : wh / ph;
    if (whole >= 1) {
        r.width = pw * whole;
        r.height = ph * whole;
    } else if ((i64)ww * ph <= (i64)wh * pw) {
        // Narrower than the picture's aspect: the width decides.
        r.width = ww;
        r.height = (i32)((i64)ph * ww / pw);
    } else {
        // A 300x150 window for a 320x200 picture comes here (60000 > 48000): height 150, width 320
        // * 150 / 200 = 240.
        r.height = wh;
        r.width = (i32)((i64)pw * wh / ph);
    }
    // Truncation can reach 0 for very flat or narrow pictures: 1000x1 in a window 500 wide gives
    // height 0, raised to 1 here.
    if (r.width < 1) r.width = 1;
    if (r.height < 1) r.height = 1;
    r.x = (ww - r.width) / 2;
    r.y = (wh - r.height) / 2;
    return r;
}

// Floor of a / b for b > 0.
static i64 FloorDiv(i64 a, i64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void WindowToPicture(const PictureRect* rect, i32 pictureWidth, i32 pictureHeight, i32 windowX,
                     i32 windowY, i32* pictureX, i32* pictureY) {
    i64 w = rect->width < 1 ? 1 : rect->width, h = rect->height < 1 ? 1 : rect->height;
    // Left of or above the picture these are negative, and the division must round down. With 320
    // pixels shown 960 wide, dx = -1 gives -320 / 1920, floored to -1, where plain division would
    // give 0, a pixel inside.
    i64 dx = (i64)windowX - rect->x, dy = (i64)windowY - rect->y;
    *pictureX = (i32)FloorDiv((2 * dx + 1) * pictureWidth, 2 * w);
    *pictureY = (i32)FloorDiv((2 * dy + 1) * pictureHeight, 2 * h);
}

void PlatformClientToPicture(i32 clientWidth, i32 clientHeight, i32 pictureWidth,
                             i32 pictureHeight, f32 scale, i32 clientX, i32 clientY, i32* x,
                             i32* y) {
    // The result matches the screen only if the sizes and scale are those the frame was presented
    // with.
    PictureRect shown = FitPicture(clientWidth, clientHeight, pictureWidth, pictureHeight, scale);
    WindowToPicture(&shown, pictureWidth, pictureHeight, clientX, clientY, x, y);
}
