// x1r5g5b5 to x8r8g8b8 conversion and the nearest-pixel stretch used to present frames.
#pragma once

#include "base/types.h"

// Converts count pixels: each 5-bit field v becomes the byte (v << 3) | (v >> 2), so 0
// stays 0 and 31 becomes 255; bit 15 is dropped and the top byte is 0.
void ConvertPixels(const u16* source, u32* destination, i32 count);

// The source index for destination index d when sourceSize pixels are stretched over
// destSize: the source pixel whose centre is nearest the centre of d (0 <= d < destSize).
i32 NearestSource(i32 d, i32 sourceSize, i32 destSize);

// Scratch of the stretch, kept between frames: the source column of each destination
// column and one converted source row. Zero-filled is empty; grown on demand.
struct StretchScratch {
    i32 sourceWidth;  // the column map below is for these two widths
    i32 destWidth;
    i32 columnCapacity;
    i32 rowCapacity;
    i32* columns;
    u32* row;
};

// Where a stretched frame goes: x8r8g8b8 rows pitch bytes apart. The frame is stretched
// to width x height; only its top-left clipWidth x clipHeight part is written (a window
// smaller than the picture). Every pixel written is ORed with orMask (0xFF000000 for
// formats that carry alpha).
struct StretchTarget {
    u32* pixels;
    i32 pitch;
    i32 width;
    i32 height;
    i32 clipWidth;
    i32 clipHeight;
    u32 orMask;
};

// Converts a sourceWidth x sourceHeight frame and stretches it with nearest sampling
// into the target. Returns 0 without writing when the scratch cannot be grown.
i32 ConvertStretched(StretchScratch* scratch, const u16* source,
                     i32 sourceWidth, i32 sourceHeight, const StretchTarget* target);

// Frees the scratch and zero-fills it.
void FreeStretchScratch(StretchScratch* scratch);
