// Textures: PNG decoding into x1r5g5b5 with the opaque bit and the blend map, the flags a
// texture's name carries, the checkered fallback, and loading through the texture table.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "content/records.h"

// Largest width or height accepted from an image file.
constexpr i32 kMaxImageSide = 8192;

// Decodes an image file into the record's size fields, pixels and (withBlendMap) blend
// map, dithered when Settings.textureDithering is on. 1, or 0 (nothing of the record kept)
// when the file cannot be read or decoded or a side is not a power of two. Flags, level
// and fixed light value are not touched. Writes no message.
i32 DecodeImage(Texture* record, const char* path, i32 withBlendMap);

// The same decode from PNG bytes in memory.
i32 DecodeImageBytes(Texture* record, const u8* bytes, size_t size, i32 withBlendMap);

// Sets flags, translucency level and fixed light from the name ("env_" prefix; after the
// first '@' up to the next '.': a, d, e<digit>, t<digit>). 0 when e or t lack their digit.
i32 ParseTextureFlags(Texture* record, const char* name);

// Allocates the pixels and fills a checkerboard: colour b where (x / cell + y / cell) is
// odd, else a. 1, or 0 when the pixels cannot be allocated.
i32 MakeCheckerTexture(Texture* record, i32 width, i32 height, i32 cell, u16 a, u16 b);

// Frees the blend map and the pixels; width, height and the pointers become 0. 1.
i32 FreeTexturePixels(Texture* record);

// Decodes every named texture again (the texture-dithering switch has changed). Returns
// the message to show: "Texture reload complete: %d successful, %d failed\n" (kept in a
// static 100-byte buffer until the next call).
const char* ReloadTextures(void);

// Reads "gloamwick_data/textures/<name>" into a new slot (no lookup first) and registers
// the name. The handle, or -1 ("Failed to load texture \"<name>\"" when the file cannot
// be read; a malformed flag suffix fails without a message).
ResourceHandle LoadTexture(const char* name);

// FindByName(texture, name), else LoadTexture(name).
ResourceHandle FindOrLoadTexture(const char* name);
