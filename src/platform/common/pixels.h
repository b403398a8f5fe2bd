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

// Where the picture goes in the window: its top-left corner and its size there.
struct PictureRect {
    i32 x;
    i32 y;
    i32 width;
    i32 height;
};

// The size the game asks for at a scale: one-to-one at exactly 1, otherwise each side
// times the scale, truncated.
void ScaledPictureSize(i32 width, i32 height, f32 scale, i32* destWidth, i32* destHeight);

// Fits a pictureWidth x pictureHeight picture into a window. A window of exactly the
// size asked for at scale shows it as asked, at the top left. Any other size shows it at
// the largest whole scale that fits, centred; a window smaller than the picture shows
// the largest stretch that keeps its aspect, centred. Sides below one count as one.
PictureRect FitPicture(i32 windowWidth, i32 windowHeight, i32 pictureWidth, i32 pictureHeight,
                       f32 scale);

// The picture pixel under a window pixel, by the same nearest rule the stretch uses;
// outside the picture the same rule goes on (negative, or past the picture's side).
void WindowToPicture(const PictureRect* rect, i32 pictureWidth, i32 pictureHeight, i32 windowX,
                     i32 windowY, i32* pictureX, i32* pictureY);
