// Bitmap fonts: "IMAGE <atlas file>", "SIZE <line height>", then glyph lines
// "code x y width height xoffset yoffset advance" to the end of the file. Each value is
// kept in its field's width (the low 16 or 8 bits); a glyph code outside 0..255 or an
// advance beyond +-65535 fails the font like a short line, and so does a SIZE outside 0 to
// kLargestLineHeight. A glyph rectangle reaching past the atlas is kept: drawing clips it
// to the atlas. A failure logs one line naming the file and the reason; start-up then fails.
#include "content/font.h"

#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "content/loading.h"
#include "content/resources.h"
#include "content/texture.h"
#include "core/textreader.h"

static i32 ReadGlyphs(FileReader* reader, FontGlyph glyphs[256], ReadFailure* failure) {
    char line[kLineCapacity];
    memset(glyphs, 0, sizeof(FontGlyph) * 256);
    for (i32 count = 0; ReadContentLine(reader, line, kLineCapacity); count++) {
        i32 v[8];
        if (ScanBounded(line, -1, "%d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7]) != 8)
            return Refuse(failure, "glyph line %d is not eight integers", count + 1);
        if (v[0] < 0 || v[0] > 255)
            return Refuse(failure, "glyph line %d has code %d (not 0 to 255)", count + 1, v[0]);
        // Text layout sums advances in i32: an absurd advance would overflow the pen.
        if (v[7] < -65535 || v[7] > 65535)
            return Refuse(failure, "glyph %d has advance %d (beyond 65535)", v[0], v[7]);
        FontGlyph g;
        g.atlasX = (u16)v[1];
        g.atlasY = (u16)v[2];
        g.width = (u8)v[3];
        g.height = (u8)v[4];
        g.xOffset = (u8)v[5];
        g.yOffset = (u8)v[6];
        g.advance = v[7];
        glyphs[v[0]] = g;
    }
    return 1;
}

// With atlas given, its size fields stand in for the IMAGE file, which is not read.
struct FontRead {
    Font* font;
    const Texture* given;
};

static i32 ReadFont(FileReader* reader, void* context, ReadFailure* failure) {
    Font* font = ((FontRead*)context)->font;
    const Texture* given = ((FontRead*)context)->given;
    char line[kLineCapacity];
    char image[100];
    i32 lineHeight = 0;
    if (!ReadContentLine(reader, line, kLineCapacity) ||
        ScanBounded(line, -1, "IMAGE %s", image, (int)sizeof image) != 1)
        return Refuse(failure, "no \"IMAGE name\" line first");
    if (!ReadSectionHeader(reader, line, kLineCapacity, "SIZE ", &lineHeight))
        return Refuse(failure, "no \"SIZE n\" line after IMAGE");
    // The text code adds line heights to screen rows: an absurd one would overflow them.
    if (lineHeight < 0 || lineHeight > kLargestLineHeight)
        return Refuse(failure, "SIZE %d is not 0 to %d", lineHeight, kLargestLineHeight);
    char path[kPathCapacity];
    BuildDataPath(path, "fonts", image);
    Texture atlas = {};
    if (given) {
        atlas = *given;
    } else if (!NameStaysInDataDirectory(image)) {
        return Refuse(failure, "atlas \"%s\" leaves the data directory", image);
    } else if (!DecodeImage(&atlas, path, 1)) {
        return Refuse(failure, "atlas \"%s\" cannot be read as an image", path);
    }
    FontGlyph glyphs[256];
    if (!ReadGlyphs(reader, glyphs, failure)) {
        if (!given) FreeTexturePixels(&atlas);
        return 0;
    }
    font->lineHeight = lineHeight;
    font->width = atlas.width;
    font->height = atlas.height;
    font->pixels = atlas.pixels;
    font->blendMap = atlas.blendMap;
    font->widthF = atlas.widthF;
    font->heightF = atlas.heightF;
    font->widthMask = atlas.widthMask;
    font->heightMask = atlas.heightMask;
    font->widthShift = atlas.widthShift;
    memcpy(font->glyphs, glyphs, sizeof glyphs);
    return 1;
}

i32 LoadFont(Font* font, const char* path) { return ReadFontFile(font, path, nullptr); }

i32 ReadFontFile(Font* font, const char* path, const Texture* atlas) {
    FontRead read = {font, atlas};
    return ReadTextFileNamingFailure("Font file", path, kReaderCapacityText, ReadFont, &read);
}
