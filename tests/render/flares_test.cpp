// Light flares: the corona sprite and which lights get one.
#include <gtest/gtest.h>

#include "core/settings.h"
#include "occlusion_fixture.h"
#include "render/flares.h"
#include "render/render.h"

// dst (1 - a/64) + src a/64 per channel, rounded the way the tables round.
static u16 Blend(u16 dst, u16 src, i32 a) {
    u16 out = 0x8000;
    for (i32 shift : {10, 5, 0}) {
        i32 d = dst >> shift & 31, s = src >> shift & 31;
        out |= (u16)((d - (d * a + 32) / 64 + ((s * a + 32) >> 6)) << shift);
    }
    return out;
}

class Flares : public ::testing::Test {
  protected:
    void SetUp() override {
        UseScreen(64, 64);
        for (i32 i = 0; i < 64 * 64; i++) Framebuffer[i] = kBackground;
        AimCamera(0, 0, 0, 0, 0);
        corona = MakeCorona(64, 64, 0x7FFF, 63);
        Assets.coronaTexture = corona;
        Settings.lightFlares = 1;
    }
    void TearDown() override {
        RestoreDefaults();
        ResetTables();
    }
    // A texture of one colour and one blend value, with a blend map.
    ResourceHandle MakeCorona(i32 w, i32 h, u16 colour, u8 blend) {
        ResourceHandle handle = MakeTexture(w, h, [](i32, i32) -> u16 { return 0; }, kTextureBlendMap);
        Texture* t = &Textures.records[handle];
        t->blendMap = (u8*)FixtureAlloc((size_t)w * h);
        for (i32 i = 0; i < w * h; i++) t->pixels[i] = colour, t->blendMap[i] = blend;
        return handle;
    }
    void AddFlareLight(f32 x, f32 y, f32 z, i32 flare = 1) {
        i32 light = AddLight(x, y, z, 5, 1, 0);
        StaticLights.records[light].flare = flare;
    }
    i32 Changed() {
        i32 n = 0;
        for (i32 i = 0; i < 64 * 64; i++) n += Framebuffer[i] != kBackground;
        return n;
    }
    // A dark grey with bit 15 set, as every shaded pixel has it: a blend of 0 keeps it.
    static constexpr u16 kBackground = 0x8000 | 0x0421 * 8;
    ResourceHandle corona = -1;
};

// ---- The sprite ----

TEST_F(Flares, ASizeOneSpriteCoversOnePixelWithTheFirstTexel) {
    // Texel (0, 0) differs from the rest in colour and blend value.
    Texture* t = &Textures.records[corona];
    t->pixels[0] = 0x7C00;
    t->blendMap[0] = 40;
    DrawFlare(corona, 10.7f, 5.2f, 1);
    EXPECT_EQ(Changed(), 1);
    EXPECT_EQ(PixelAt(10, 5), Blend(kBackground, 0x7C00, 40));
}

TEST_F(Flares, BlendZeroLeavesThePixelAndBitFifteenOfTheTexelIsIgnored) {
    ResourceHandle clear = MakeCorona(16, 16, 0xFFFF, 0);
    DrawFlare(clear, 32, 32, 16);
    EXPECT_EQ(Changed(), 0);
    ResourceHandle unflagged = MakeCorona(16, 16, 0x7FFF, 63);
    DrawFlare(unflagged, 32, 32, 2);
    EXPECT_EQ(PixelAt(32, 32), Blend(kBackground, 0x7FFF, 63));
}

TEST_F(Flares, ASpriteNearAnEdgeIsCutNotWrapped) {
    // 16 x 16 centred on (2, 3): x0 = -6, y0 = -5, so columns 0..9 and rows 0..10 are drawn.
    DrawFlare(corona, 2.0f, 3.0f, 16);
    for (i32 y = 0; y < 64; y++)
        for (i32 x = 0; x < 64; x++)
            EXPECT_EQ(PixelAt(x, y) != kBackground, x <= 9 && y <= 10) << x << "," << y;
}

TEST_F(Flares, TheSpriteKeepsTheTextureProportionsAndSamplesNearest) {
    // A 4 x 2 texture whose columns differ, drawn 4 high: 8 wide, two pixels per texel.
    ResourceHandle strip = MakeCorona(4, 2, 0, 63);
    Texture* t = &Textures.records[strip];
    const u16 colours[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
    for (i32 i = 0; i < 8; i++) t->pixels[i] = colours[i & 3];
    DrawFlare(strip, 20, 20, 4);
    EXPECT_EQ(Changed(), 32);
    for (i32 j = 0; j < 8; j++) EXPECT_EQ(PixelAt(16 + j, 18), Blend(kBackground, colours[j / 2], 63)) << j;
}

// ---- Which lights get a flare ----

TEST_F(Flares, AVisibleLightGetsASpriteSizedByItsDistance) {
    // Ten units ahead: size 64 * 0.5 * 10 / 10 = 32 pixels, centred on the screen.
    AddFlareLight(0, 0, 10);
    DrawFlares();
    EXPECT_EQ(Changed(), 32 * 32);
    EXPECT_NE(PixelAt(16, 16), kBackground);
    EXPECT_EQ(PixelAt(15, 16), kBackground);
    EXPECT_NE(PixelAt(47, 47), kBackground);
    EXPECT_EQ(PixelAt(48, 47), kBackground);
}

TEST_F(Flares, LightsThatGetNoFlare) {
    struct Case {
        const char* name;
        f32 x, y, z;
        i32 flareFlag;
        i32 lightFlares;
    } cases[] = {
        {"flare flag clear", 0, 0, 10, 0, 1},
        {"LIGHT_FLARES off", 0, 0, 10, 1, 0},
        {"at the camera", 0, 0, 0, 1, 1},
        {"behind the eye", 0, 0, -10, 1, 1},
        {"so far that the size truncates to 0", 0, 0, 400, 1, 1},
        {"projected to x = -1.0", -4.125f, 0, 8, 1, 1},
        {"projected to x = 64.0", 4.0f, 0, 8, 1, 1},
    };
    for (const Case& c : cases) {
        StaticLights.count = 0;
        AddFlareLight(c.x, c.y, c.z, c.flareFlag);
        Settings.lightFlares = c.lightFlares;
        DrawFlares();
        EXPECT_EQ(Changed(), 0) << c.name;
    }
}

TEST_F(Flares, ACentreProjectedToMinusHalfStillPasses) {
    // x / z = -0.5078125 at depth 8: screen x (-0.0078125) * 64 = -0.5, truncated to 0.
    AddFlareLight(-4.0625f, 0, 8);
    DrawFlares();
    EXPECT_NE(PixelAt(0, 32), kBackground);
}

TEST_F(Flares, OnlyTheDepthAtTheProjectedCentreHidesALight) {
    AddFlareLight(0, 0, 10);
    struct Case {
        const char* name;
        f32 depthAtCentre;
        f32 depthElsewhere;
        bool drawn;
    } cases[] = {
        {"nearer surface at the centre", 0.2f, 0, false},
        {"surface at exactly the light", 0.1f, 0, true},
        {"surface behind the light", 0.05f, 0, true},
        {"nearer surface beside the centre only", 0, 1e30f, true},
    };
    for (const Case& c : cases) {
        for (i32 i = 0; i < 64 * 64; i++) DepthBuffer[i] = c.depthElsewhere, Framebuffer[i] = kBackground;
        DepthAt(32, 32) = c.depthAtCentre;
        DrawFlares();
        EXPECT_EQ(Changed() > 0, c.drawn) << c.name;
    }
}

TEST_F(Flares, ALightRightAtTheEyeDoesNotAskForAnEndlessSprite) {
    // 1e-9 ahead: the size overflows any integer; the sprite simply fills the screen.
    AddFlareLight(0, 0, 1e-9f);
    DrawFlares();
    EXPECT_EQ(Changed(), 64 * 64);
}
