// 2D primitives and text written straight into the Framebuffer.
#include "render/draw2d.h"

#include <cmath>

#include "base/scalar.h"
#include "core/framebuffer.h"
#include "render/bands.h"
#include "render/render.h"

namespace {

// Rounds a product to the nearest integer, halves away from zero.
inline f32 RoundAway(f32 x) { return roundf(x); }


}  // namespace

// Narrows the visible part t0..t1 of the line against the left, right, top and bottom limits in
// turn. A negative p means the line enters across that limit, a positive p that it leaves. From x
// = -10 to 30 with xmin 0, r = -10 / -40 = 0.25, and the start moves to -10 + 10 = 0. The limits
// are inclusive, and a rejected line leaves the caller's end points unchanged.
i32 ClipLine(i32* x0, i32* y0, i32* x1, i32* y1, i32 xmin, i32 ymin, i32 xmax, i32 ymax) {
    f32 fx0 = (f32)*x0, fy0 = (f32)*y0;
    f32 dx = (f32)*x1 - fx0, dy = (f32)*y1 - fy0;
    f32 t0 = 0.0f, t1 = 1.0f;
    const f32 p[4] = {-dx, dx, -dy, dy};
    const f32 q[4] = {fx0 - (f32)xmin, (f32)xmax - fx0, fy0 - (f32)ymin, (f32)ymax - fy0};
    for (i32 k = 0; k < 4; k++) {
        // The line runs parallel to this limit, so there is no crossing to divide for: it is
        // wholly outside or not cut here. A single point takes this branch four times.
        if (p[k] == 0.0f) {
            if (q[k] < 0.0f) return 0;
            continue;
        }
        f32 r = q[k] / p[k];
        if (p[k] < 0.0f) {
            if (r > t1) return 0;
            if (r > t0) t0 = r;
        } else {
            if (r < t0) return 0;
            if (r < t1) t1 = r;
        }
    }
    // Both new ends are worked out from the original start and full length, so trimming one does
    // not shift the other. Floats near 1e9 are 64 apart, so a rounded end can miss the edge; the
    // clamp below brings it back into the range that DrawLine needs.
    f32 nx0 = fx0, ny0 = fy0, nx1 = (f32)*x1, ny1 = (f32)*y1;
    if (t1 < 1.0f) {
        nx1 = fx0 + RoundAway(t1 * dx);
        ny1 = fy0 + RoundAway(t1 * dy);
    }
    if (t0 > 0.0f) {
        nx0 = fx0 + RoundAway(t0 * dx);
        ny0 = fy0 + RoundAway(t0 * dy);
    }
    *x0 = (i32)ClampF(nx0, (f32)xmin, (f32)xmax);
    *y0 = (i32)ClampF(ny0, (f32)ymin, (f32)ymax);
    *x1 = (i32)ClampF(nx1, (f32)xmin, (f32)xmax);
    *y1 = (i32)ClampF(ny1, (f32)ymin, (f32)ymax);
    return 1;
}

void DrawLine(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour) {
    // The wire frame draws three lines per triangle among the triangles: noting them keeps
    // the bands from being flushed, and the workers woken, once per line.
    if (BandsRecording() && RecordBandLine(x0, y0, x1, y1, colour)) return;
    FlushBands();  // over the triangles noted before it
    DrawLineRows(x0, y0, x1, y1, colour, 0, FramebufferHeight);
}

void DrawLineRows(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour, i32 rowBegin, i32 rowEnd) {
    const i32 width = FramebufferWidth;
    i32 dx = x1 > x0 ? x1 - x0 : x0 - x1;
    i32 dy = -(y1 > y0 ? y1 - y0 : y0 - y1);
    i32 error = dx + dy;
    i32 sx = x0 < x1 ? 1 : -1;
    i32 sy = y0 < y1 ? 1 : -1;
    // y only moves towards y1: once past the rows asked for, nothing more lands in them.
    if (sy > 0 ? y0 >= rowEnd : y0 < rowBegin) return;
    for (;;) {
        if (y0 >= rowBegin && y0 < rowEnd) {
            size_t index = (size_t)y0 * (size_t)width + (size_t)x0;
            Framebuffer[index] = colour;
            DepthBuffer[index] = 3.4028235e38f;
        }
        if (x0 == x1 && y0 == y1) break;
        i32 e2 = 2 * error;
        if (e2 >= dy) {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            error += dx;
            y0 += sy;
            if (sy > 0 ? y0 >= rowEnd : y0 < rowBegin) break;
        }
    }
}

void DrawClippedLine(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour) {
    if (ClipLine(&x0, &y0, &x1, &y1, 0, 0, FramebufferWidth - 1, FramebufferHeight - 1))
        DrawLine(x0, y0, x1, y1, colour);
}

void FillRect(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour) {
    FlushBands();  // over the triangles noted before it
    // x1 and y1 are exclusive, so an empty or reversed rectangle draws nothing.
    if (x1 - x0 < 1 || y0 >= y1) return;
    for (i32 y = y0; y < y1; y++) {
        u16* row = Framebuffer + (size_t)y * (size_t)FramebufferWidth;
        for (i32 x = x0; x < x1; x++) row[x] = colour;
    }
}

void FillRectClipped(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour) {
    // A rectangle wholly to one side collapses to nothing: at width 320, x from 400 to 500 becomes
    // 319 to 319, which FillRect rejects.
    x0 = ClampInt(x0, 0, FramebufferWidth - 1);
    x1 = ClampInt(x1, 0, FramebufferWidth - 1);
    y0 = ClampInt(y0, 0, FramebufferHeight - 1);
    y1 = ClampInt(y1, 0, FramebufferHeight - 1);
    FillRect(x0, y0, x1, y1, colour);
}

void DrawRectOutline(i32 x0, i32 y0, i32 x1, i32 y1, u16 colour) {
    FlushBands();  // over the triangles noted before it
    const i32 width = FramebufferWidth;
    // Both corners are included, unlike in FillRect, and must lie on the screen. Reversed corners
    // skip the loop for that axis.
    for (i32 x = x0; x <= x1; x++) {
        Framebuffer[(size_t)y0 * (size_t)width + (size_t)x] = colour;
        Framebuffer[(size_t)y1 * (size_t)width + (size_t)x] = colour;
    }
    for (i32 y = y0; y <= y1; y++) {
        Framebuffer[(size_t)y * (size_t)width + (size_t)x0] = colour;
        Framebuffer[(size_t)y * (size_t)width + (size_t)x1] = colour;
    }
}

void BlitGlyph(const Font* atlas, i32 sx, i32 sy, i32 w, i32 h, i32 dx, i32 dy, u16 colour) {
    FlushBands();  // over the triangles noted before it
    if (!atlas->pixels) return;
    // The bounds in i64, so that a pen far off the screen cannot overflow them; the row
    // pointers start at the first column kept, never left of the screen or the atlas.
    i64 i0 = 0, j0 = 0;
    if (-(i64)dx > i0) i0 = -(i64)dx;
    if (-(i64)sx > i0) i0 = -(i64)sx;
    if (-(i64)dy > j0) j0 = -(i64)dy;
    if (-(i64)sy > j0) j0 = -(i64)sy;
    i64 i1 = w, j1 = h;
    if ((i64)FramebufferWidth - dx < i1) i1 = (i64)FramebufferWidth - dx;
    if ((i64)atlas->width - sx < i1) i1 = (i64)atlas->width - sx;
    if ((i64)FramebufferHeight - dy < j1) j1 = (i64)FramebufferHeight - dy;
    if ((i64)atlas->height - sy < j1) j1 = (i64)atlas->height - sy;
    if (i0 >= i1 || j0 >= j1) return;
    const i32 columns = (i32)(i1 - i0);
    for (i64 j = j0; j < j1; j++) {
        const u16* source = atlas->pixels + (size_t)(sy + j) * (size_t)atlas->width + (size_t)(sx + i0);
        u16* target = Framebuffer + (size_t)(dy + j) * (size_t)FramebufferWidth + (size_t)(dx + i0);
        for (i32 i = 0; i < columns; i++)
            if (source[i] & 0x8000) target[i] = colour;
    }
}

// Returns the glyph index at the position and moves past it by one or two bytes; 0 means the text
// has ended. Bytes up to 0x80 stand for themselves, higher ones start a pair.
u8 DecodeChar(const char* text, i32* position) {
    u8 b0 = (u8)text[*position];
    if (b0 <= 0x80) {
        *position += 1;
        return b0;
    }
    u8 b1 = (u8)text[*position + 1];
    // A lead byte right before the end of the text must not step over the terminating 0.
    if (b1 == 0) {
        *position += 1;
        return 0;
    }
    *position += 2;
    // The lowest bit of the lead byte picks the mapping. UTF-8 Russian letters land on their
    // Windows-1251 codes: 0xD0 0x90 gives 0x90 + 0x30 = 0xC0 and 0xD1 0x80 gives 0xF0. The pairs
    // 0xD0 0x81 and 0xD1 0x91 lie outside the regular runs and get their own codes.
    if ((b0 & 1) == 0) return b1 == 0x81 ? 0xA8 : (u8)(b1 + 0x30);
    return b1 == 0x91 ? 0xB8 : (u8)(0xF0 + (b1 & 0x0F));
}

// A byteLimit of -1 draws up to the terminating 0. The limit is tested before each letter, so one
// that falls inside a two-byte letter still draws it whole. The returned pen lets a caller
// continue on the same row.
i32 DrawText(i32 x, i32 y, const char* text, i32 byteLimit, const Font* font, u16 colour) {
    i32 pen = x, position = 0;
    while (byteLimit == -1 || position < byteLimit) {
        u8 g = DecodeChar(text, &position);
        if (g == 0) break;
        const FontGlyph* glyph = &font->glyphs[g];
        BlitGlyph(font, glyph->atlasX, glyph->atlasY, glyph->width, glyph->height, pen, y + glyph->yOffset, colour);
        pen += glyph->advance;
    }
    return pen;
}

// Walks the text exactly as DrawText does, so the result equals that function's return value minus
// its x; a change to one loop must be made in the other.
i32 MeasureText(const char* text, i32 byteLimit, const Font* font) {
    i32 width = 0, position = 0;
    while (byteLimit == -1 || position < byteLimit) {
        u8 g = DecodeChar(text, &position);
        if (g == 0) break;
        width += font->glyphs[g].advance;
    }
    return width;
}

i32 DrawTextWrapped(i32 leftX, i32 topY, i32 rightLimit, const char* text, i32 byteLimit,
                    const Font* font, i32 lineStep, u16 colour) {
    i32 penX = leftX, penY = topY, read = 0;
    while (byteLimit == -1 || read < byteLimit) {
        i32 drawFrom = read;
        i32 wordWidth = 0;
        u8 ending;
        // The whole word is measured even past the byte limit, so that a word being typed
        // out does not jump to the next line when it grows.
        for (;;) {
            ending = DecodeChar(text, &read);
            if (ending == 0 || ending == 0x20 || ending == 0x09 || ending == 0x0A) break;
            wordWidth += font->glyphs[ending].advance;
        }
        // The separator is not part of wordWidth, though its advance is added when drawn. With
        // rightLimit 100 and the pen at 70, a word 30 wide stays and one 31 wide wraps.
        if (penX + wordWidth > rightLimit) {
            penX = leftX;
            penY += lineStep;
        }
        i32 position = drawFrom;
        while (position < read && (byteLimit == -1 || position < byteLimit)) {
            u8 g = DecodeChar(text, &position);
            if (g == 0) break;
            const FontGlyph* glyph = &font->glyphs[g];
            BlitGlyph(font, glyph->atlasX, glyph->atlasY, glyph->width, glyph->height, penX,
                      penY + glyph->yOffset, colour);
            penX += glyph->advance;
        }
        // The measuring loop has already moved read past the terminating 0, so another round would
        // read beyond the text.
        if (ending == 0) break;
    }
    // This is the top of the last row used, not of the next free one.
    return penY;
}
