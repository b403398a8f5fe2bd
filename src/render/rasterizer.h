// The textured, lit, depth-tested triangle filler that draws every 3D surface.
#pragma once

#include "base/types.h"
#include "content/records.h"

// One corner: screen x, y (pixels), camera depth z (> 0), texture u, v (1.0 = one texture
// size, repeating) and darkness (0 lit .. 1 black).
struct RasterVertex {
    f32 x, y, z;
    f32 u, v;
    f32 darkness;
};

// A point on a triangle edge at one row: x and the four screen-linear quantities
// w = 1/z, u w, v w and darkness w (side by side: the rasterizer loads the four at once).
struct EdgePoint {
    f32 x, w, uw, vw, dw;
};

// Fills the triangle into the Framebuffer. tint selects the TmpR/TmpB row (world 40,
// HUD model 31). blend 0 draws opaque and writes depth; 1..63 blends src at blend/64 over
// the Framebuffer without writing depth. Vertex order and winding do not matter.
void DrawTriangle(const Texture* texture, u8 tint, u8 blend, const RasterVertex* a,
                  const RasterVertex* b, const RasterVertex* c);

// The span variant's bit of ordered drawing (with 4 filtered, 2 dithered, 1 blended).
constexpr u8 kOrderedVariant = 8;

// A triangle made ready for its rows: the corners sorted by y, their row range (first to
// end, split where the short edge changes) and the screen-linear edge points.
struct TriangleSetup {
    const Texture* texture;
    u8 tint, blend, variant;
    u16 order;
    i32 first, split, end;
    f32 y0, y1, y2;
    EdgePoint top, mid, bottom;
};

// Sorts the corners and computes the row range and edge points; 0 when no row is drawn.
// The span variant follows TEXTURE_INTERPOLATION and LIGHT_DITHERING as they are now.
i32 SetUpTriangle(const Texture* texture, u8 tint, u8 blend, const RasterVertex* a, const RasterVertex* b,
                  const RasterVertex* c, TriangleSetup* out);
// SetUpTriangle as it does while SetDrawOrder(drawOrder) holds, whatever order is set now
// (it reads no order of the caller's thread, so set-ups can run on several threads).
i32 SetUpTriangleInOrder(const Texture* texture, u8 tint, u8 blend, const RasterVertex* a, const RasterVertex* b,
                         const RasterVertex* c, i32 drawOrder, TriangleSetup* out);
// Draws the rows of the triangle that lie in rowBegin <= y < rowEnd. Every row is computed
// from the corners alone, so drawing a triangle in several row ranges gives the same pixels
// as drawing it whole.
void DrawTriangleRows(const TriangleSetup* setup, i32 rowBegin, i32 rowEnd);

// Ordered drawing: while an order is set (0 .. kMaxDrawOrder), opaque triangles write it
// into a tag per pixel beside their depth, and an opaque pixel at exactly the stored depth
// is drawn over when its order is lower than the stored tag (never over an empty pixel).
// The pixels are then those of drawing the triangles sorted by order, with the strict depth
// test, whatever order they come in, as long as the triangles of one order keep theirs.
constexpr i32 kMaxDrawOrder = 65534;
// Makes the tags ready for a frame of the given pixel count; 0 when they cannot be had.
i32 PrepareDrawOrder(size_t pixels);
// The order of the triangles drawn from now on; -1 ends ordered drawing.
void SetDrawOrder(i32 order);

// Fills row y between two edge points (either order), both ends inclusive.
void DrawSpan(i32 y, const Texture* texture, u8 tint, u8 blend, const EdgePoint* a, const EdgePoint* b);

// Three-texel filtered sample with bit 15 set, or 0 where the nearest texel is transparent.
u16 SampleFiltered(const Texture* texture, f32 u, f32 v);

// The ordered light dither, in sixteenths, indexed [y & 3][x & 3].
extern const f32 LightDitherMatrix[4][4];
