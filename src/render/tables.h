// The byte look-up tables that replace multiplication in shading and blending.
#pragma once

#include "base/types.h"

// Each 64 rows x 32 channel values, addressed [row][c].
// Lum[r][c] = (c r + 32) >> 6; Dim[r][c] = c - Lum[r][c]: Dim[a][dst] + Lum[a][src] blends
// src over dst at a/64 and never exceeds 31. Dim[r] also shades at darkness r/63.
// TmpR/TmpB: colour temperature rows (31 and 32 neutral, higher warmer).
extern u8 Dim[64][32];
extern u8 Lum[64][32];
extern u8 TmpR[64][32];
extern u8 TmpB[64][32];

// The shading path folded into one look-up per channel, each already in its place in the
// pixel: ShadedRed[tint][r][c] = 0x8000 | TmpR[tint][Dim[r][c]] << 10, ShadedGreen[r][c] =
// Dim[r][c] << 5, ShadedBlue[tint][r][c] = TmpB[tint][Dim[r][c]]. Built from the four
// tables, so a shaded pixel is the OR of the three, exactly as through the four.
extern u16 ShadedRed[64][64][32];
extern u16 ShadedGreen[64][32];
extern u16 ShadedBlue[64][64][32];

// Fills the four tables and the shaded ones. Called once at start-up before anything is drawn.
void BuildLightTables(void);
