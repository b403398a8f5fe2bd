// Fuzz target: the font file with a 64 x 64 stand-in atlas (its IMAGE file is not read);
// a font that loads is then drawn, every glyph code, onto a small screen, so glyphs that
// reach past the atlas or the screen must be clipped, never read or written outside.
#include <stdint.h>
#include <stdlib.h>

#include "content/font.h"
#include "core/framebuffer.h"
#include "render/draw2d.h"
#include "support/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = FuzzWriteFile("font", data, size);
    if (!path) return 0;
    static u16 atlasPixels[64 * 64];
    static u16 screen[48 * 32];
    Texture atlas = {};
    atlas.width = 64;
    atlas.height = 64;
    atlas.pixels = atlasPixels;
    for (u16& p : atlasPixels) p = 0x8000;
    static Font font;
    if (!ReadFontFile(&font, path, &atlas)) return 0;
    for (const FontGlyph& g : font.glyphs)
        if (g.advance < -65535 || g.advance > 65535) __builtin_trap();
    Framebuffer = screen;
    FramebufferWidth = 48;
    FramebufferHeight = 32;
    char text[257];
    for (int i = 0; i < 256; i++) text[i] = (char)(i == 0 ? ' ' : i);
    text[256] = 0;
    DrawText(-5, -3, text, 256, &font, 0x7FFF);
    DrawText(40, 28, text, 256, &font, 0x7FFF);
    DrawTextWrapped(0, 0, 47, text, 256, &font, 9, 0x7FFF);
    return 0;
}
