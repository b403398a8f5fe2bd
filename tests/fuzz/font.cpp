// Fuzz target: the font file with a 64 x 64 stand-in atlas (its IMAGE file is not read);
// a font that loads has every glyph inside the atlas.
#include <stdint.h>

#include "content/font.h"
#include "support/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = FuzzWriteFile("font", data, size);
    if (!path) return 0;
    Texture atlas = {};
    atlas.width = 64;
    atlas.height = 64;
    static Font font;
    if (ReadFontFile(&font, path, &atlas)) {
        for (const FontGlyph& g : font.glyphs)
            if (g.atlasX + g.width > 64 || g.atlasY + g.height > 64) __builtin_trap();
    }
    return 0;
}
