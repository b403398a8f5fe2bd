// 2D drawing over the scene: lines, rectangles, glyphs and text.
// Coordinates are Framebuffer pixels, x right, y down; colours are Framebuffer values.
#pragma once

#include "base/types.h"
#include "content/records.h"

// Liang-Barsky clip to the inclusive bounds. 1 with the end points rewritten when something
// remains, 0 (end points untouched) when nothing does.
i32 ClipLine(i32* x0, i32* y0, i32* x1, i32* y1, i32 xmin, i32 ymin, i32 xmax, i32 ymax);
// Bresenham line, both ends plotted; also writes the largest float as depth under every
// pixel so that later 3D drawing never covers it. End points must be on screen.
// Inside a banded pass the line is noted in order with the triangles and drawn by the bands.
void DrawLine(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour);
// The pixels of DrawLine that lie in rows rowBegin <= y < rowEnd, the same whichever rows
// are asked for, so that a line drawn band by band is the line drawn whole.
void DrawLineRows(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour, i32 rowBegin, i32 rowEnd);
// ClipLine against the screen, then DrawLine when something remains.
void DrawClippedLine(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour);
// Fills x0 <= x < x1, y0 <= y < y1 with no checks.
void FillRect(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour);
// Clamps the corners to [0, W - 1] x [0, H - 1] first, then fills like FillRect.
void FillRectClipped(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour);
// The border of x0..x1 by y0..y1, ends included, no checks.
void DrawRectOutline(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour);
// Writes colour wherever the atlas pixel has bit 15 set, clipped to the screen and atlas.
void BlitGlyph(const Font* atlas, i32 sx, i32 sy, i32 w, i32 h, i32 dx, i32 dy, u16 colour);

// Glyph code at text[*position], advancing over one byte, or two for bytes above 0x80
// (the two-byte Cyrillic sequences, mapped to the 1251 layout of the font).
u8 DecodeChar(const char* text, i32* position);
// Draws glyphs starting before byteLimit (-1: to the end); returns the pen x after them.
i32 DrawText(i32 x, i32 y, const char* text, i32 byteLimit, const Font* font, u16 colour);
// Word-wrapped drawing between leftX and rightLimit; returns the y of the last line.
i32 DrawTextWrapped(i32 leftX, i32 topY, i32 rightLimit, const char* text, i32 byteLimit,
                    const Font* font, i32 lineStep, u16 colour);
// The sum of the advances of the glyphs DrawText would draw.
i32 MeasureText(const char* text, i32 byteLimit, const Font* font);

// Grey with bit 15 set: black at level 0, white at 31.
inline u16 FadeColour(i32 level) { return (u16)(0x8000 + level * 0x0421); }
