// The HUD and dialogue fonts: 256 glyph codes in the code page 1251 layout, rendered
// one bit deep with FreeType into a power-of-two atlas.
#include <ft2build.h>
#include FT_FREETYPE_H

#include "worldgen.h"

// Unicode of each code page 1251 byte from 0x80 on (0 where the code page has none).
static const u16 kCp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457};

static u32 UnicodeOf(i32 code) {
    if (code < 0x80) return code >= 0x20 ? (u32)code : 0;
    if (code >= 0xC0) return 0x0410 + (code - 0xC0);
    return kCp1251High[code - 0x80];
}

struct GlyphCell {
    i32 code;
    i32 width, height;   // cell size in the atlas
    i32 yOffset, advance;
    std::vector<u8> ink;  // width x height, 1 = ink
    i32 x, y;             // placed position
};

static void BuildFont(const BuildPaths& paths, FT_Library library, const char* fontFile, i32 pixels,
                      const char* name) {
    std::string fontPath = paths.fonts + "/" + fontFile;
    FT_Face face;
    if (FT_New_Face(library, fontPath.c_str(), 0, &face)) Fail("cannot open font %s", fontPath.c_str());
    if (FT_Set_Pixel_Sizes(face, 0, pixels)) Fail("cannot size font %s", fontPath.c_str());
    i32 ascender = (i32)((face->size->metrics.ascender + 63) >> 6);
    i32 lineHeight = (i32)((face->size->metrics.height + 63) >> 6);

    std::vector<GlyphCell> cells;
    i32 spaceAdvance = 0;
    for (i32 code = 1; code < 256; code++) {
        u32 unicode = UnicodeOf(code);
        if (code == 0x20 || code == 0xA0 || code == 0x09 || code == 0x0A) unicode = 0x20;
        if (!unicode || !FT_Get_Char_Index(face, unicode)) continue;
        if (FT_Load_Char(face, unicode, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) continue;
        FT_GlyphSlot slot = face->glyph;
        GlyphCell cell{};
        cell.code = code;
        cell.advance = (i32)((slot->advance.x + 32) >> 6);
        if (code == 0x20) spaceAdvance = cell.advance;
        // The text drawer ignores the x offset, so the left bearing is kept inside the
        // cell; the y offset places the glyph's top below the line's top.
        i32 left = slot->bitmap_left > 0 ? slot->bitmap_left : 0;
        const FT_Bitmap& bitmap = slot->bitmap;
        bool blank = unicode == 0x20;
        if (!blank && bitmap.width > 0 && bitmap.rows > 0) {
            cell.width = left + (i32)bitmap.width;
            cell.height = (i32)bitmap.rows;
            cell.yOffset = ascender - slot->bitmap_top;
            if (cell.yOffset < 0) cell.yOffset = 0;
            cell.ink.assign((size_t)cell.width * cell.height, 0);
            for (i32 y = 0; y < cell.height; y++)
                for (i32 x = 0; x < (i32)bitmap.width; x++) {
                    const u8* row = bitmap.buffer + y * bitmap.pitch;
                    if (row[x >> 3] & (0x80 >> (x & 7))) cell.ink[(size_t)y * cell.width + left + x] = 1;
                }
        }
        cells.push_back(cell);
    }
    // Tab and line feed carry no ink; they are drawn as glyphs, so they advance like a space.
    for (GlyphCell& cell : cells)
        if (cell.code == 0x09 || cell.code == 0x0A) cell.advance = spaceAdvance;

    // Shelf packing into a 256- or 512-wide atlas, rows of the tallest glyph.
    i32 atlasWidth = pixels > 14 ? 512 : 256;
    i32 x = 1, y = 1, shelf = 0;
    for (GlyphCell& cell : cells) {
        if (!cell.width) continue;
        if (x + cell.width + 1 > atlasWidth) {
            x = 1;
            y += shelf + 1;
            shelf = 0;
        }
        cell.x = x;
        cell.y = y;
        x += cell.width + 1;
        if (cell.height > shelf) shelf = cell.height;
    }
    i32 atlasHeight = 1;
    while (atlasHeight < y + shelf + 1) atlasHeight *= 2;

    Image atlas = MakeImage(atlasWidth, atlasHeight);
    for (const GlyphCell& cell : cells)
        for (i32 cy = 0; cy < cell.height; cy++)
            for (i32 cx = 0; cx < cell.width; cx++)
                if (cell.ink[(size_t)cy * cell.width + cx]) SetPixel(&atlas, cell.x + cx, cell.y + cy, 1, 1, 1, 1);
    std::string imageName = std::string(name) + ".png";
    WritePng(paths, "fonts/" + imageName, atlas);

    TextFile file;
    AddLine(&file, "# %s %d px: code, atlas x, y, width, height, x offset, y offset, advance", fontFile, pixels);
    AddLine(&file, "IMAGE %s", imageName.c_str());
    AddLine(&file, "SIZE %d", lineHeight);
    for (const GlyphCell& cell : cells)
        AddLine(&file, "%d %d %d %d %d 0 %d %d", cell.code, cell.x, cell.y, cell.width, cell.height, cell.yOffset,
                cell.advance);
    WriteTextFile(paths, std::string("fonts/") + name + ".fnt", file);
    FT_Done_Face(face);
}

void BuildFonts(const BuildPaths& paths) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) Fail("FreeType did not start");
    BuildFont(paths, library, "DejaVuSans.ttf", 11, "font_system");
    BuildFont(paths, library, "DejaVuSerif.ttf", 18, "font_dialogue");
    FT_Done_FreeType(library);
}
