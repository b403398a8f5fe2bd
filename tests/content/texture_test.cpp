// Textures: decoding, power-of-two sizes, opaque bit, blend map, dithering, name flags,
// the checkerboard, reload and table loading.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "data_dir.h"

namespace {

using Textures_ = DataDir;

// --- Decoding -----------------------------------------------------------------------------

TEST_F(Textures_, PowerOfTwoSizesSetMasksAndShift) {
    WriteFlatPng("textures/wide.png", 256, 128, 255, 0, 0, 255);
    WriteFlatPng("textures/odd.png", 100, 64, 255, 0, 0, 255);
    Texture t = {};
    ASSERT_EQ(DecodeImage(&t, "gloamwick_data/textures/wide.png", 0), 1);
    EXPECT_EQ(t.width, 256);
    EXPECT_EQ(t.height, 128);
    EXPECT_EQ(t.widthMask, 255);
    EXPECT_EQ(t.heightMask, 127);
    EXPECT_EQ(t.widthShift, 8);
    EXPECT_EQ(t.widthF, 256.0f);
    EXPECT_EQ(t.heightF, 128.0f);
    EXPECT_EQ(t.blendMap, nullptr);
    EXPECT_EQ(t.pixels[0], 0x8000 | (31 << 10));
    FreeTexturePixels(&t);
    EXPECT_EQ(t.width, 0);
    EXPECT_EQ(t.pixels, nullptr);

    Texture odd = {};
    EXPECT_EQ(DecodeImage(&odd, "gloamwick_data/textures/odd.png", 0), 0);
    EXPECT_EQ(odd.pixels, nullptr);
    EXPECT_EQ(odd.width, 0);
}

TEST_F(Textures_, OpaqueBitAndBlendMapFromAlpha) {
    // Alpha 0, 127, 128, 255 in a 4 x 1 image; colours reduce 8 to 5 bits by truncation.
    std::vector<uint8_t> rgba = {8, 16, 24, 0, 255, 255, 255, 127, 0, 0, 255, 128, 7, 7, 7, 255};
    WritePng("textures/glass@a.png", 4, 1, rgba);
    Texture t = {};
    ASSERT_EQ(DecodeImage(&t, "gloamwick_data/textures/glass@a.png", 1), 1);
    EXPECT_EQ(t.pixels[0], (1 << 10) | (2 << 5) | 3);
    EXPECT_EQ(t.pixels[1], 0x7FFF);
    EXPECT_EQ(t.pixels[2], 0x8000 | 31);
    EXPECT_EQ(t.pixels[3], 0x8000);
    ASSERT_NE(t.blendMap, nullptr);
    EXPECT_EQ(t.blendMap[0], 0);
    EXPECT_EQ(t.blendMap[1], 31);
    EXPECT_EQ(t.blendMap[2], 32);
    EXPECT_EQ(t.blendMap[3], 63);
    FreeTexturePixels(&t);
}

TEST_F(Textures_, DitheringKeepsTheAverageOfAnInBetweenShade) {
    // 4 is half a 5-bit step: undithered it truncates to 0 everywhere; dithered, about
    // half of each 4 x 4 cell rounds up to 1.
    WriteFlatPng("textures/grey.png", 4, 4, 4, 4, 4, 255);
    Texture plain = {}, dithered = {};
    ASSERT_EQ(DecodeImage(&plain, "gloamwick_data/textures/grey.png", 0), 1);
    Settings.textureDithering = 1;
    ASSERT_EQ(DecodeImage(&dithered, "gloamwick_data/textures/grey.png", 0), 1);
    int plainOnes = 0, ditheredOnes = 0;
    for (int i = 0; i < 16; i++) {
        plainOnes += plain.pixels[i] & 31;
        ditheredOnes += dithered.pixels[i] & 31;
    }
    EXPECT_EQ(plainOnes, 0);
    EXPECT_EQ(ditheredOnes, 8);
    FreeTexturePixels(&plain);
    FreeTexturePixels(&dithered);
}

TEST_F(Textures_, NotAPngFails) {
    Write("textures/junk.png", "this is not an image");
    Texture t = {};
    EXPECT_EQ(DecodeImage(&t, "gloamwick_data/textures/junk.png", 0), 0);
    const u8 bytes[] = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(DecodeImageBytes(&t, bytes, sizeof bytes, 1), 0);
}

// --- Name flags ---------------------------------------------------------------------------

TEST_F(Textures_, FlagsFromTheName) {
    struct Case {
        const char* name;
        i32 ok;
        u8 flags;
        u8 level;
        f32 light;
    } cases[] = {
        {"corona@a.png", 1, kTextureBlendMap, 0, 0.0f},
        {"env_metal.png", 1, kTextureEnvironment, 0, 0.0f},
        {"grate@dt3.png", 1, kTextureTwoSided | kTextureTranslucent, 20, 0.0f},
        {"lamp@e0.png", 1, kTextureFixedLight, 0, 1.0f},
        {"lamp@e9.png", 1, kTextureFixedLight, 0, 0.1f},
        {"glow@t9e3.png", 1, kTextureTranslucent | kTextureFixedLight, 56, 0.7f},
        {"bad@t.png", 0, 0, 0, 0.0f},
        {"bad@ex.png", 0, 0, 0, 0.0f},
        {"sky.night@a.png", 1, 0, 0, 0.0f},
        {"plain.png", 1, 0, 0, 0.0f},
        {"odd@A1x.png", 1, 0, 0, 0.0f},
        {"env_glass@a", 1, kTextureEnvironment | kTextureBlendMap, 0, 0.0f},
    };
    for (const Case& c : cases) {
        Texture t = {};
        EXPECT_EQ(ParseTextureFlags(&t, c.name), c.ok) << c.name;
        if (!c.ok) continue;
        EXPECT_EQ(t.flags, c.flags) << c.name;
        EXPECT_EQ(t.translucency, c.level) << c.name;
        EXPECT_EQ(t.fixedLight, c.light) << c.name;
    }
}

// --- Checkerboard -------------------------------------------------------------------------

TEST_F(Textures_, FallbackCheckerboard) {
    Texture t = {};
    ASSERT_EQ(MakeCheckerTexture(&t, 64, 64, 8, 0x8000, 0xF81F), 1);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) EXPECT_EQ(t.pixels[y * 64 + x], 0x8000);
    EXPECT_EQ(t.pixels[8], 0xF81F);
    EXPECT_EQ(t.pixels[8 * 64 + 8], 0x8000);
    EXPECT_EQ(t.pixels[8 * 64 + 16], 0xF81F);
    EXPECT_EQ(t.widthShift, 6);
    EXPECT_EQ(t.blendMap, nullptr);
    FreeTexturePixels(&t);
}

// --- Table loading and reload -------------------------------------------------------------

TEST_F(Textures_, LoadTextureRegistersAndReportsTheBareName) {
    WriteFlatPng("textures/wall.png", 8, 8, 0, 255, 0, 255);
    ResourceHandle wall = LoadTexture("wall.png");
    ASSERT_EQ(wall, 0);
    EXPECT_EQ(FindByName(kKindTexture, "wall.png"), 0);
    EXPECT_EQ(FindOrLoadTexture("wall.png"), 0);
    EXPECT_EQ(LoadTexture("wall.png"), 1);  // no lookup first

    EXPECT_EQ(LoadTexture("sky_night01.png"), -1);
    EXPECT_EQ(Errors(), "Failed to load texture \"sky_night01.png\"\n");
    // The failed slot is given back and taken by the next load.
    EXPECT_EQ(Textures.inUse[2], 0);
    EXPECT_EQ(LoadTexture("wall.png"), 2);
}

TEST_F(Textures_, MalformedSuffixFailsWithoutMessage) {
    EXPECT_EQ(LoadTexture("bad@t.png"), -1);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(Textures.inUse[0], 0);
}

TEST_F(Textures_, NamesLeavingTheDataDirectoryAreMissing) {
    WriteFlatPng("wall.png", 8, 8, 0, 255, 0, 255);
    EXPECT_EQ(LoadTexture("../wall.png"), -1);
    EXPECT_EQ(Errors(), "Failed to load texture \"../wall.png\"\n");
}

#ifndef _WIN32  // FIFOs are a POSIX thing
// A FIFO (or any file that is not a regular one) in place of a texture neither blocks the
// start nor loads: it fails as a missing texture does.
TEST_F(Textures_, AFifoInPlaceOfATextureIsMissing) {
    alarm(20);  // an open that blocks ends the binary instead of hanging the run
    ASSERT_EQ(mkfifo("gloamwick_data/textures/wall.png", 0600), 0);
    EXPECT_EQ(LoadTexture("wall.png"), -1);
    EXPECT_EQ(Errors(), "Failed to load texture \"wall.png\"\n");
    alarm(0);
}
#endif

#ifdef _WIN32
// Device names are no files: in place of a texture they fail as missing ones do, without
// reading an empty device or waiting for the console.
TEST_F(Textures_, DeviceNamesAreMissingTextures) {
    for (const char* name : {"nul", "NUL.png", "con.png", "aux", "com1.png"}) {
        LastErrorText[0] = 0;
        EXPECT_EQ(LoadTexture(name), -1) << name;
        EXPECT_EQ(Errors(), std::string("Failed to load texture \"") + name + "\"\n");
    }
}
#endif

TEST_F(Textures_, LongNameLoadsButCannotBeFound) {
    std::string name = std::string(36, 'n') + ".png";  // 40 characters
    WriteFlatPng("textures/" + name, 8, 8, 0, 0, 0, 255);
    EXPECT_EQ(FindOrLoadTexture(name.c_str()), 0);
    EXPECT_EQ(FindOrLoadTexture(name.c_str()), 1);
}

TEST_F(Textures_, LoadKeepsNameFlagsAndBlendMap) {
    WriteFlatPng("textures/corona@a.png", 16, 16, 255, 255, 255, 200);
    ResourceHandle h = LoadTexture("corona@a.png");
    ASSERT_GE(h, 0);
    EXPECT_EQ(Textures.records[h].flags, kTextureBlendMap);
    ASSERT_NE(Textures.records[h].blendMap, nullptr);
    EXPECT_EQ(Textures.records[h].blendMap[0], 50);
}

TEST_F(Textures_, ReloadCountsEveryNamedTextureAndKeepsFlags) {
    ReserveStartupSlots();
    for (int i = 0; i < 10; i++) {
        std::string name = "tex" + std::to_string(i) + "@d.png";
        WriteFlatPng("textures/" + name, 4, 4, 4, 4, 4, 255);
        ASSERT_GE(LoadTexture(name.c_str()), 1);
    }
    Settings.textureDithering = 1;
    EXPECT_STREQ(ReloadTextures(), "Texture reload complete: 10 successful, 1 failed\n");
    // The fallback keeps its checkerboard; the others are now dithered.
    EXPECT_EQ(Textures.records[0].pixels[8], 0xF81F);
    EXPECT_EQ(Textures.records[0].flags, kTextureFixedLight);
    EXPECT_EQ(Textures.records[1].flags, kTextureTwoSided);
    int ones = 0;
    for (int i = 0; i < 16; i++) ones += Textures.records[1].pixels[i] & 31;
    EXPECT_EQ(ones, 8);
}

}  // namespace
