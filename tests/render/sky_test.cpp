// The night sky: the face choice, where each pixel looks, and which blocks get sky.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "occlusion_fixture.h"
#include "render/render.h"
#include "render/simd.h"
#include "render/sky.h"

// Six 64 x 64 faces whose texels name themselves: face << 12 | row << 6 | column.
class Sky : public ::testing::Test {
  protected:
    void SetUp() override { Open(64, 64); }
    void TearDown() override {
        RestoreDefaults();
        ResetTables();
    }
    void Open(i32 w, i32 h) {
        UseScreen(w, h);
        for (i32 f = 0; f < 6; f++) {
            Assets.skyTextures[f] = MakeTexture(64, 64, [](i32 x, i32 y) -> u16 { return (u16)(y << 6 | x); });
            u16* texels = Textures.records[Assets.skyTextures[f]].pixels;
            for (i32 i = 0; i < 64 * 64; i++) texels[i] |= (u16)(f << 12);
        }
        for (i32 i = 0; i < w * h; i++) Framebuffer[i] = kUntouched;
        AimCamera(0, 0, 0, 0, 0);
    }
    static i32 Face(u16 texel) { return texel >> 12; }
    static constexpr u16 kUntouched = 0xFFFF;
};

// ---- The face choice ----

TEST(SkyFace, PicksTheDominantAxisWithTiesToTheEarlierFace) {
    struct Case {
        f32 dx, dy, m;
        i32 face;
        f32 a, b;
    } cases[] = {
        {1, 0, 0, 0, 0, 0},         {-1, 0, 0, 1, 0, 0},       {0, 1, 0, 2, 0, 0},
        {0, -1, 0, 3, 0, 0},        {0, 0, 1, 4, 0, 0},        {0, 0, -1, 5, 0, 0},
        {2, 1, -0.5f, 0, -0.25f, 0.5f},   // a = m / |dx|, b = dy / |dx|
        {-2, 1, -0.5f, 1, 0.25f, 0.5f},   // a = -m / |dx|
        {0.5f, 2, 1, 2, 0.25f, 0.5f},     // a = dx / |dy|, b = m / |dy|
        {0.5f, -2, 1, 3, 0.25f, -0.5f},   // b = -m / |dy|
        {0.5f, 1, 2, 4, -0.25f, 0.5f},    // a = -dx / |m|, b = dy / |m|
        {0.5f, 1, -2, 5, 0.25f, 0.5f},    // a = dx / |m|
        {1, 1, 1, 0, 1, 1},               // three-way tie: the x faces win
        {0, 1, 1, 2, 0, 1},               // y beats z on a tie
    };
    for (const Case& c : cases) {
        f32 a = 99, b = 99;
        EXPECT_EQ(SkyFace(c.dx, c.dy, c.m, &a, &b), c.face) << c.dx << " " << c.dy << " " << c.m;
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

// ---- Where the screen looks ----

TEST_F(Sky, TheScreenCentreAtYawAndPitchZeroSamplesTheCentreOfFaceFive) {
    DrawSky();
    EXPECT_EQ(PixelAt(32, 32), 5 << 12 | 32 << 6 | 32);
}

TEST_F(Sky, EachWayOfLookingSamplesItsFace) {
    struct Case {
        const char* name;
        f32 yaw, pitch;
        i32 face;
    } cases[] = {
        {"ahead", 0, 0, 5},
        {"straight up", 0, -1.5707964f, 3},
        {"straight down", 0, 1.5707964f, 2},
        {"right", 1.5707964f, 0, 0},
        {"left", -1.5707964f, 0, 1},
        {"behind", 3.1415927f, 0, 4},
    };
    for (const Case& c : cases) {
        AimCamera(0, 0, 0, c.yaw, c.pitch);
        DrawSky();
        EXPECT_EQ(Face(PixelAt(32, 32)), c.face) << c.name;
    }
}

TEST_F(Sky, MovingWithoutTurningLeavesTheSkyUnchanged) {
    AimCamera(0, 0, 0, 0.3f, -0.2f);
    DrawSky();
    std::vector<u16> before(Framebuffer, Framebuffer + 64 * 64);
    AimCamera(120, -35, 7, 0.3f, -0.2f);
    DrawSky();
    EXPECT_EQ(std::vector<u16>(Framebuffer, Framebuffer + 64 * 64), before);
    AimCamera(120, -35, 7, 0.35f, -0.2f);
    DrawSky();
    EXPECT_NE(std::vector<u16>(Framebuffer, Framebuffer + 64 * 64), before);
}

TEST_F(Sky, PixelsLookThroughTheirTopLeftCorners) {
    // At focal 0.25 one pixel turns the view by two texels of face 5: the centre pixel's
    // top-left corner is the exact view axis (texel 32), its centre would give texel 33.
    AimCamera(0, 0, 0, 0, 0, 0.25f);
    DrawSky();
    EXPECT_EQ(PixelAt(32, 32), 5 << 12 | 32 << 6 | 32);
    EXPECT_EQ(PixelAt(33, 32), 5 << 12 | 32 << 6 | 34);
    EXPECT_EQ(PixelAt(32, 33), 5 << 12 | 34 << 6 | 32);
}

// ---- Which blocks get sky ----

TEST_F(Sky, OnlyBlocksWithoutFullCoverageAreFilled) {
    OcclusionCoarse[0] = 0.25f;                  // covered: keeps the old pixels
    OcclusionCoarse[1] = __builtin_nanf("");     // not exactly 0 either
    DrawSky();
    for (i32 y = 0; y < 8; y++)
        for (i32 x = 0; x < 24; x++) {
            if (x < 16) EXPECT_EQ(PixelAt(x, y), kUntouched) << x << "," << y;
            else EXPECT_NE(PixelAt(x, y), kUntouched) << x << "," << y;
        }
    EXPECT_NE(PixelAt(0, 8), kUntouched);
}

TEST_F(Sky, TheRightAndBottomRemaindersNeverGetSky) {
    Open(70, 52);  // 8 x 6 cells: columns 64..69 and rows 48..51 lie outside them
    DrawSky();
    for (i32 y = 0; y < 52; y++)
        for (i32 x = 0; x < 70; x++) {
            bool inCells = x < 64 && y < 48;
            EXPECT_EQ(PixelAt(x, y) != kUntouched, inCells) << x << "," << y;
        }
}

TEST_F(Sky, TheDepthBufferIsNotTouched) {
    DrawSky();
    for (i32 i = 0; i < 64 * 64; i++) ASSERT_EQ(DepthBuffer[i], 0.0f);
}

// ---- The eight-lane loop ----

// Every vector level paints the same bytes: the sky drawn at the baseline and with AVX2
// over camera poses on and off the face boundaries (straight up and down, the diagonals),
// screen sizes with remainders, faces of different sizes (one of a single texel), bands
// that split the 8-row blocks, and after models (emptyOnly) over a depth pattern with
// zero, negative zero, NaN and ordinary depths.
TEST_F(Sky, EveryVectorLevelPaintsTheSameBytes) {
    if (BestRenderSimd() < kSimdAvx2) GTEST_SKIP() << "no AVX2 on this processor or in this build";
    const i32 savedSimd = RenderSimd;
    struct Size {
        i32 w, h;
    } sizes[] = {{64, 64}, {70, 52}, {101, 83}, {8, 8}, {7, 9}, {24, 200}};
    struct FaceSizes {
        const char* name;
        i32 w[6], h[6];
    } faceSets[] = {
        {"equal", {64, 64, 64, 64, 64, 64}, {64, 64, 64, 64, 64, 64}},
        {"mixed", {128, 32, 16, 256, 64, 8}, {16, 64, 128, 8, 32, 256}},
        {"one texel", {32, 32, 1, 32, 32, 32}, {32, 32, 1, 32, 32, 32}},
    };
    const f32 kPi = 3.14159265f;
    const f32 yaws[] = {0, 0.3f, kPi / 4, kPi / 2, -kPi / 2, 3 * kPi / 4, kPi, -2.2f};
    const f32 pitches[] = {0, 0.5f, -0.5f, kPi / 4, -kPi / 4, 1.5707964f, -1.5707964f, 1.2f, -1.3f};
    const f32 focals[] = {1.0f, 0.25f, 3.0f};
    const i32 bandRows[] = {0, 5, 13};  // 0: one call for the whole screen
    i32 compared = 0;
    for (const Size& size : sizes)
        for (const FaceSizes& set : faceSets) {
            Open(size.w, size.h);
            for (i32 f = 0; f < 6; f++) {
                Assets.skyTextures[f] = MakeTexture(set.w[f], set.h[f], [](i32, i32) -> u16 { return 0; });
                Texture* tex = &Textures.records[Assets.skyTextures[f]];
                for (i32 i = 0; i < tex->width * tex->height; i++)
                    tex->pixels[i] = (u16)((f << 13) ^ (u32)(i * 2654435761u >> 19));
            }
            i32 n = size.w * size.h;
            // Covered cells in a pattern, so that some blocks keep their pixels.
            for (i32 c = 0; c < OcclusionCoarseWidth * OcclusionCoarseHeight; c++)
                OcclusionCoarse[c] = c % 7 == 3 ? 0.5f : 0.0f;
            // Depths: whole empty block rows, whole written ones, and mixed ones.
            std::vector<f32> depth(n);
            for (i32 i = 0; i < n; i++) {
                i32 x = i % size.w, y = i / size.w;
                i32 kind = (x / 8 + 3 * y) % 5;
                f32 d = kind == 0 ? 0.0f : kind == 1 ? 0.25f : kind == 2 ? ((x * 7 + y) % 3 == 0 ? 0.0f : 0.125f)
                      : kind == 3 ? ((x + y) % 4 == 0 ? -0.0f : __builtin_nanf("")) : ((x ^ y) & 1 ? 0.0f : 1e-30f);
                depth[i] = d;
            }
            for (f32 yaw : yaws)
                for (f32 pitch : pitches)
                    for (f32 focal : focals)
                        for (i32 rows : bandRows)
                            for (i32 emptyOnly = 0; emptyOnly < 2; emptyOnly++) {
                                std::vector<u16> painted[2];
                                for (i32 level = 0; level < 2; level++) {
                                    RenderSimd = level == 0 ? kSimdBaseline : kSimdAvx2;
                                    for (i32 i = 0; i < n; i++) Framebuffer[i] = (u16)(i * 40503u);
                                    std::copy(depth.begin(), depth.end(), DepthBuffer);
                                    AimCamera(0, 0, 0, yaw, pitch, focal);
                                    if (rows == 0) DrawSkyRows(0, size.h, emptyOnly);
                                    else
                                        for (i32 y = -rows / 2; y < size.h; y += rows) DrawSkyRows(y, y + rows, emptyOnly);
                                    painted[level].assign(Framebuffer, Framebuffer + n);
                                }
                                RenderSimd = savedSimd;
                                bool hasCells = OcclusionCoarseWidth > 0 && OcclusionCoarseHeight > 0, changed = false;
                                for (i32 i = 0; i < n; i++) changed |= painted[0][i] != (u16)(i * 40503u);
                                ASSERT_EQ(changed, hasCells) << size.w << "x" << size.h;
                                ASSERT_TRUE(painted[0] == painted[1])
                                    << size.w << "x" << size.h << " faces " << set.name << " yaw " << yaw << " pitch "
                                    << pitch << " focal " << focal << " band rows " << rows << " emptyOnly " << emptyOnly;
                                compared++;
                            }
        }
    RenderSimd = savedSimd;
    EXPECT_EQ(compared, 6 * 3 * 8 * 9 * 3 * 3 * 2);
}
