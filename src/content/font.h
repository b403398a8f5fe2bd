// Bitmap fonts: the .fnt text file and its atlas image.
#pragma once

#include "base/types.h"
#include "content/records.h"

// The largest SIZE (line height) a font may give; 0 is the smallest. Every real font fits,
// and text placed by it stays far from the i32 range.
constexpr i32 kLargestLineHeight = 4096;

// Reads a font file (path as given) and decodes its atlas from gloamwick_data/fonts/ with
// a blend map. 1, or 0 (the record then holds no image) with one logged line naming the
// file and the reason.
i32 LoadFont(Font* font, const char* path);

// LoadFont with the atlas given instead of decoded from the IMAGE line's file (the font
// then shares the atlas's pixels). atlas null: as LoadFont.
i32 ReadFontFile(Font* font, const char* path, const Texture* atlas);
