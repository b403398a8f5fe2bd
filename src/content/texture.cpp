// Textures: PNG decoding, name flags, the checkered fallback, reload and table loading.
//
// The platform decodes the PNG to 8-bit RGBA whatever the file's own format; from there
// the reduction is ours, so every platform yields the same texels. To x1r5g5b5: bit 15 set where alpha >= 128, each channel reduced 8 to 5
// bits by dropping the low 3 bits. With texture dithering on, an ordered 4x4 (Bayer)
// threshold of 0 to 7 is added to each channel first (clamped at 31), so flat gradients
// keep their average. The blend map is alpha >> 2 (0 to 63). Only power-of-two sides up to
// kMaxImageSide are accepted.
#include "content/texture.h"

#include <cstdlib>
#include <cstring>

#include "base/strings.h"
#include "content/loading.h"
#include "content/resources.h"
#include "core/diagnostics.h"
#include "core/settings.h"
#include "platform/platform.h"

// Turns texture names into filled records of the Textures table. LoadTexture takes a slot, reads
// the flags out of the name first because they decide whether a blend map is built, then decodes
// the file and registers the name. Both decode entry points end in one loop that packs RGBA texels
// and hands the new buffers to the record, which owns them until FreeTexturePixels. ReloadTextures
// walks the name table and repeats the decode in place, so handles keep their meaning. The
// dithering setting is read at each decode, so changing it affects only textures decoded
// afterwards.
static const u8 kBayer4[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// Clearing the lowest set bit leaves nothing when there was only one: 64 & 63 is 0, but 96 & 95 is
// 64. Zero passes as well.
static i32 IsPowerOfTwo(u32 x) { return (x & (x - 1)) == 0; }

// Rounds down: 256 gives 8, 100 gives 6, and both 0 and 1 give 0.
static i32 Log2(u32 x) {
    i32 shift = 0;
    while (x > 1) {
        x >>= 1;
        shift++;
    }
    return shift;
}

// Size fields as a texture of width x height holds them.
static void FillSizeFields(Texture* record, i32 width, i32 height, u16* pixels, u8* blendMap) {
    record->width = width;
    record->height = height;
    record->pixels = pixels;
    record->blendMap = blendMap;
    record->widthF = (f32)width;
    record->heightF = (f32)height;
    // Masks wrap a coordinate only when the side is a power of two: with width 64, -1 & 63 is 63.
    // The image decode checks this; MakeCheckerTexture leaves it to its caller.
    record->widthMask = width - 1;
    record->heightMask = height - 1;
    record->widthShift = Log2((u32)width);
}

static u16 ToPixel(const u8* rgba, i32 x, i32 y, i32 dither) {
    // Halving the 0 to 15 entries keeps the bias below one 5-bit step of 8. A channel of 100
    // becomes 13 in the eight cells whose bias is 4 or more and 12 in the others, averaging 12.5,
    // which is 100 / 8.
    i32 bias = dither ? kBayer4[y & 3][x & 3] >> 1 : 0;
    i32 r = (rgba[0] + bias) >> 3, g = (rgba[1] + bias) >> 3, b = (rgba[2] + bias) >> 3;
    // 255 + 7 shifts down to 32, which would spill into the neighbouring channel's bits.
    if (r > 31) r = 31;
    if (g > 31) g = 31;
    if (b > 31) b = 31;
    return (u16)((rgba[3] >= 128 ? 0x8000 : 0) | (r << 10) | (g << 5) | b);
}

i32 DecodeImageBytes(Texture* record, const u8* bytes, size_t size, i32 withBlendMap) {
    u8* rgba = nullptr;
    u32 width = 0, height = 0;
    if (!PlatformDecodePng(bytes, size, (u32)kMaxImageSide, &rgba, &width, &height)) return 0;
    size_t texels = (size_t)width * height;
    u16* pixels = nullptr;
    u8* blendMap = nullptr;
    // A rejected size leaves pixels null, so the test below handles it together with a failed
    // allocation.
    if (IsPowerOfTwo(width) && IsPowerOfTwo(height)) {
        pixels = (u16*)malloc(texels * 2);
        blendMap = withBlendMap ? (u8*)malloc(texels) : nullptr;
    }
    if (!pixels || (withBlendMap && !blendMap)) {
        free(rgba);
        free(pixels);
        free(blendMap);
        return 0;
    }
    i32 dither = Settings.textureDithering;
    for (u32 y = 0; y < height; y++) {
        for (u32 x = 0; x < width; x++) {
            size_t at = (size_t)y * width + x;
            pixels[at] = ToPixel(rgba + at * 4, (i32)x, (i32)y, dither);
            if (blendMap) blendMap[at] = (u8)(rgba[at * 4 + 3] >> 2);
        }
    }
    free(rgba);
    // The record is touched only here, after every failure exit. Buffers it already held are
    // overwritten, not freed, so the caller must release them first.
    FillSizeFields(record, (i32)width, (i32)height, pixels, blendMap);
    return 1;
}

i32 DecodeImage(Texture* record, const char* path, i32 withBlendMap) {
    u8* bytes = nullptr;
    u64 size = 0;
    if (!ReadWholeFile(path, &bytes, &size)) return 0;
    i32 ok = DecodeImageBytes(record, bytes, (size_t)size, withBlendMap);
    free(bytes);
    return ok;
}

// The 'e' digit's fixed light, as exact single-precision constants.
static const f32 kFixedLight[10] = {1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f, 0.2f, 0.1f};

i32 ParseTextureFlags(Texture* record, const char* name) {
    if (strncmp(name, "env_", 4) == 0) record->flags |= kTextureEnvironment;
    const char* at = name;
    while (*at && *at != '.' && *at != '@') at++;
    if (*at != '@') return 1;
    for (; *at && *at != '.'; at++) {
        char c = *at;
        if (c == 'a') {
            record->flags |= kTextureBlendMap;
        } else if (c == 'd') {
            record->flags |= kTextureTwoSided;
        } else if (c == 'e' || c == 't') {
            char digit = at[1];
            // At the end of the name this character is the terminator, which fails the range test,
            // so the scan cannot run past the string.
            if (digit < '0' || digit > '9') return 0;
            i32 d = digit - '0';
            if (c == 'e') {
                record->flags |= kTextureFixedLight;
                record->fixedLight = kFixedLight[d];
            } else {
                record->flags |= kTextureTranslucent;
                record->translucency = (u8)(2 + 6 * d);
            }
            at++;
        }
    }
    return 1;
}

// With a cell of 4, columns 0 to 3 of the first row get a, columns 4 to 7 get b, and the order
// flips from row 4.
i32 MakeCheckerTexture(Texture* record, i32 width, i32 height, i32 cell, u16 a, u16 b) {
    if (width <= 0 || height <= 0 || cell <= 0) return 0;
    u16* pixels = (u16*)malloc(sizeof(u16) * (size_t)width * (size_t)height);
    if (!pixels) return 0;
    FillSizeFields(record, width, height, pixels, nullptr);
    for (i32 y = 0; y < height; y++)
        for (i32 x = 0; x < width; x++)
            pixels[(size_t)y * width + x] = ((x / cell + y / cell) & 1) ? b : a;
    return 1;
}

i32 FreeTexturePixels(Texture* record) {
    free(record->blendMap);
    free(record->pixels);
    // Null pointers make a second call harmless, since free ignores null.
    record->blendMap = nullptr;
    record->pixels = nullptr;
    record->width = 0;
    record->height = 0;
    return 1;
}

const char* ReloadTextures(void) {
    static char message[100];
    i32 successes = 0, failures = 0;
    for (i32 i = 0; i < NameTable.count; i++) {
        const NameEntry* entry = &NameTable.records[i];
        if (entry->kind != kKindTexture) continue;
        ResourceHandle index = entry->index;
        if (index < 0 || index >= Textures.count) {
            failures++;
            continue;
        }
        Texture* texture = &Textures.records[index];
        char path[kPathCapacity];
        BuildDataPath(path, "textures", entry->name);
        // Decoding into a scratch record leaves the old pixels in place when the file fails.
        Texture scratch = {};
        if (!NameStaysInDataDirectory(entry->name) ||
            !DecodeImage(&scratch, path, texture->flags & kTextureBlendMap)) {
            failures++;
            continue;
        }
        FreeTexturePixels(texture);
        // Only size fields and buffers are replaced; the flags, translucency and fixed light
        // parsed at load time stay.
        FillSizeFields(texture, scratch.width, scratch.height, scratch.pixels, scratch.blendMap);
        successes++;
    }
    FormatBounded(message, sizeof message, "Texture reload complete: %d successful, %d failed\n",
                  successes, failures);
    return message;
}

ResourceHandle LoadTexture(const char* name) {
    ResourceHandle slot = AllocateTexture();
    if (slot < 0) return -1;
    if (!ParseTextureFlags(&Textures.records[slot], name)) {
        ReleaseTexture(slot);
        return -1;
    }
    char path[kPathCapacity];
    BuildDataPath(path, "textures", name);
    Texture* texture = &Textures.records[slot];
    if (!NameStaysInDataDirectory(name) ||
        !DecodeImage(texture, path, texture->flags & kTextureBlendMap)) {
        LogError("Failed to load %s \"%s\"", "texture", name);
        ReleaseTexture(slot);
        return -1;
    }
    RegisterName(kKindTexture, name, slot);
    return slot;
}

ResourceHandle FindOrLoadTexture(const char* name) {
    ResourceHandle found = FindByName(kKindTexture, name);
    if (found >= 0) return found;
    return LoadTexture(name);
}
