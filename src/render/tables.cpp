// The four shading and blending tables, built once at start-up.
#include "render/tables.h"

// Computes the shading and blending tables in two stages: the four byte tables first, then the
// shaded ones out of Dim, TmpR and TmpB, whose temperature rows must be complete by then.
u8 Dim[64][32];
u8 Lum[64][32];
u8 TmpR[64][32];
u8 TmpB[64][32];
u16 ShadedRed[64][64][32];
u16 ShadedGreen[64][32];
u16 ShadedBlue[64][64][32];

void BuildLightTables(void) {
    for (i32 r = 0; r < 64; r++) {
        for (i32 c = 0; c < 32; c++) {
            i32 lum = (c * r + 32) >> 6;
            Lum[r][c] = (u8)lum;
            Dim[r][c] = (u8)(c - (c * r + 32) / 64);
            // C++ division truncates toward zero, as the temperature rows need.
            i32 q = ((r - 32) * c + 16) / 32;
            // Just the top needs a clamp: row 0 with c = 31 gives q = -30, so red is 1 and blue is
            // 61, stored as 31.
            i32 red = c + q, blue = c - q;
            TmpR[r][c] = (u8)(red < 31 ? red : 31);
            TmpB[r][c] = (u8)(blue < 31 ? blue : 31);
        }
    }
    for (i32 r = 0; r < 64; r++)
        for (i32 c = 0; c < 32; c++) ShadedGreen[r][c] = (u16)(Dim[r][c] << 5);
    for (i32 tint = 0; tint < 64; tint++)
        for (i32 r = 0; r < 64; r++)
            for (i32 c = 0; c < 32; c++) {
                ShadedRed[tint][r][c] = (u16)(0x8000 | TmpR[tint][Dim[r][c]] << 10);
                ShadedBlue[tint][r][c] = TmpB[tint][Dim[r][c]];
            }
}
