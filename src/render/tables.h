// The byte look-up tables that replace multiplication in shading and blending.
#pragma once

#include "platform/types.h"

// Each 64 rows x 32 channel values, addressed [row][c].
// Lum[r][c] = (c r + 32) >> 6; Dim[r][c] = c - Lum[r][c]: Dim[a][dst] + Lum[a][src] blends
// src over dst at a/64 and never exceeds 31. Dim[r] also shades at darkness r/63.
// TmpR/TmpB: colour temperature rows (31 and 32 neutral, higher warmer).
extern u8 Dim[64][32];
extern u8 Lum[64][32];
extern u8 TmpR[64][32];
extern u8 TmpB[64][32];

// Fills the four tables. Called once at start-up before anything is drawn.
void BuildLightTables(void);
