// x1r5g5b5 to x8r8g8b8 conversion for presenting on renderers without a 16-bit format.
#pragma once

#include "platform/types.h"

// One table per byte of a pixel: x8r8g8b8 = low[p & 0xFF] | high[p >> 8]. The fields of
// the two bytes land on disjoint output bits, so one OR joins them. Each 5-bit field v
// becomes (v << 3) | (v >> 2), so 0 stays 0 and 31 becomes 255; bit 15 is dropped.
struct PixelTables {
    u32 low[256];
    u32 high[256];
};

void BuildPixelTables(PixelTables* tables);

// Converts count pixels.
void ConvertPixels(const PixelTables* tables, const u16* source, u32* destination, i32 count);
