// x1r5g5b5 to x8r8g8b8 through two 256-entry tables.
#include "platform/common/pixels.h"

void BuildPixelTables(PixelTables* tables) {
    for (u32 b = 0; b < 256; b++) {
        // Low byte: blue in bits 0..4, the low three bits of green in bits 5..7.
        u32 blue = b & 31;
        u32 greenLow = b >> 5;
        // High byte: the top two bits of green in bits 0..1, red in bits 2..6.
        u32 greenHigh = b & 3;
        u32 red = (b >> 2) & 31;
        // Green g = (h << 3) | l expands to (h << 6) | (l << 3) | (h << 1) | (l >> 2).
        u32 greenFromLow = (greenLow << 3) | (greenLow >> 2);
        u32 greenFromHigh = (greenHigh << 6) | (greenHigh << 1);
        tables->low[b] = (greenFromLow << 8) | (blue << 3) | (blue >> 2);
        tables->high[b] = (((red << 3) | (red >> 2)) << 16) | (greenFromHigh << 8);
    }
}

void ConvertPixels(const PixelTables* tables, const u16* source, u32* destination, i32 count) {
    for (i32 i = 0; i < count; i++) {
        u16 p = source[i];
        destination[i] = tables->low[p & 0xFF] | tables->high[p >> 8];
    }
}
