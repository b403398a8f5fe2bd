// The debug views the frame draws over everything after the HUD: areas and portals (F4),
// the contacts of the player's last move (F3), the debug text (F1) and the look-up tables
// (F7). The frame calls each while its switch is on.
#pragma once

#include "base/types.h"

// The build's date as the compiler writes it: three-letter month, day (padded with a blank
// below 10) and four-digit year, "Dec 18 2026". Tests that compare pictures set a fixed
// text here and put it back.
extern const char* BuildDate;

// Boxes of the visible areas from index 1 in 0x0AFA; the four edges of every portal of every
// visible area (area 0 included) in 0xF81F; while VisibilityUpdate is 1, the screen rectangle
// of each visible area other than the camera's in 0x9FE6.
void DrawAreasView(void);

// For each contact of the player's last move whose point lies in front of the camera: a disc
// in 0xFC00 ringed in 0xFFE0, the normal (0.1 long) in 0xFFE0, and four lines of text.
void DrawContactsView(void);

// The player's state and the function keys with their switches, at the top left in the
// system font, and the build line at the bottom right.
void DrawDebugText(void);

// The Lum, Dim, Tmp R and Tmp B tables as four 32 x 64 grey tiles at the top right, with
// their labels below.
void DrawTablesView(void);
