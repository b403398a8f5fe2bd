// The occlusion buffer: near clipping, the depth-only raster, the coarse reduction, the
// box test and the F6 view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "core/settings.h"
#include "game/state.h"
#include "occlusion_fixture.h"
#include "render/simd.h"
#include "view/view.h"

class Occlusion : public ::testing::Test {
  protected:
    // 64 x 64 pixels: a 32 x 32 raster and 8 x 8 coarse cells; the camera at the origin
    // looking along +z with focal 1, so a depth-z point at x shows at u = x / z.
    void SetUp() override {
        UseScreen(64, 64);
        AimCamera(0, 0, 0, 0, 0);
    }
    void TearDown() override {
        ResetTables();
        RestoreDefaults();
    }
    void Draw(ModelBuilder* walls, f32 x = 0, f32 y = 0, f32 z = 0) {
        Pose pose = PoseAt(x, y, z);
        DrawOccluders(FinishOccluder(walls), &pose);
    }
    // A wall far wider than the view at depth z, drawn and reduced.
    void BuildWithWallAt(f32 z) {
        ModelBuilder wall;
        AddWall(&wall, -100, -100, 100, 100, z);
        Draw(&wall);
        BuildOcclusionBuffer();
    }
    f32 Cell(i32 cx, i32 cy) { return OcclusionCoarse[cy * OcclusionCoarseWidth + cx]; }
    void FillCoarse(f32 value) {
        for (i32 i = 0; i < OcclusionCoarseWidth * OcclusionCoarseHeight; i++) OcclusionCoarse[i] = value;
    }
};

// ---- Near clipping of occluder triangles ----

TEST(ClipTriangleNear, KeepsDropsOrCutsByTheNearPlane) {
    struct Case {
        const char* name;
        f32 in[3][3];
        i32 count;
        f32 out[4][3];
    } cases[] = {
        {"all in front", {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}, 3, {{0, 0, 1}, {1, 0, 2}, {0, 1, 3}}},
        {"all behind", {{0, 0, -1}, {1, 0, -2}, {0, 1, 0}}, 0, {}},
        {"exactly on the plane is dropped", {{0, 0, 0.01f}, {1, 0, 0.01f}, {0, 1, 0.01f}}, 0, {}},
        {"one behind gives four", {{0, 0, 1}, {1, 0, 1}, {0, 1, -1}}, 4,
         {{0, 0, 1}, {1, 0, 1}, {0.505f, 0.495f, 0.01f}, {0, 0.495f, 0.01f}}},
        {"two behind gives three", {{0, 0, 1}, {1, 0, -1}, {0, 1, -1}}, 3,
         {{0, 0, 1}, {0.495f, 0, 0.01f}, {0, 0.495f, 0.01f}}},
    };
    for (const Case& c : cases) {
        f32 polygon[4][3] = {};
        memcpy(polygon, c.in, sizeof(c.in));
        ASSERT_EQ(ClipTriangleNear(polygon, 0.01f), c.count) << c.name;
        for (i32 i = 0; i < c.count; i++)
            for (i32 k = 0; k < 3; k++) EXPECT_NEAR(polygon[i][k], c.out[i][k], 1e-5f) << c.name << " point " << i;
    }
}

// ---- The depth-only raster triangle ----

TEST(RasterOccluderTriangle, RowsTopInclusiveBottomExclusiveSpansBothEndsInclusive) {
    // A rectangle x 0.5..3.5, y 1.5..4.5 at depth 2: rows 1..3 (centre 4.5 is the bottom
    // edge) and columns 0..3 (centres 0.5 and 3.5 lie on the ends).
    std::vector<f32> raster(8 * 8, 0.0f);
    f32 a[3] = {0.5f, 1.5f, 2}, b[3] = {3.5f, 1.5f, 2}, c[3] = {3.5f, 4.5f, 2}, d[3] = {0.5f, 4.5f, 2};
    RasterOccluderTriangle(raster.data(), 8, 8, a, b, c);
    RasterOccluderTriangle(raster.data(), 8, 8, a, c, d);
    for (i32 y = 0; y < 8; y++)
        for (i32 x = 0; x < 8; x++) {
            bool inside = y >= 1 && y <= 3 && x <= 3;
            EXPECT_EQ(raster[y * 8 + x], inside ? 0.5f : 0.0f) << x << "," << y;
        }
}

TEST(RasterOccluderTriangle, KeepsTheNearestDepthAndStaysInsideTheRaster) {
    std::vector<f32> raster(8 * 8, 0.0f);
    // Far beyond every edge of the raster: fills it all, nothing written outside.
    f32 far[3][3] = {{-100, -100, 4}, {300, -100, 4}, {-100, 300, 4}};
    f32 nearer[3][3] = {{-100, -100, 1}, {300, -100, 1}, {-100, 300, 1}};
    RasterOccluderTriangle(raster.data(), 8, 8, far[0], far[1], far[2]);
    RasterOccluderTriangle(raster.data(), 8, 8, nearer[0], nearer[1], nearer[2]);
    RasterOccluderTriangle(raster.data(), 8, 8, far[0], far[1], far[2]);
    for (f32 v : raster) EXPECT_EQ(v, 1.0f);
}

TEST(RasterOccluderTriangle, EveryVectorLevelFillsTheSameSamples) {
    if (BestRenderSimd() < kSimdAvx2) GTEST_SKIP() << "no AVX2 on this processor";
    const i32 saved = RenderSimd;
    // Not a multiple of eight either way: rows and batches end part-way. Overlapping, so that
    // the nearer value is kept; far past the sides; thin; a horizontal top edge; a NaN point.
    constexpr i32 kW = 37, kH = 29;
    const f32 kTriangles[][3][3] = {
        {{-3.0f, -2.0f, 2.0f}, {40.0f, 3.3f, 5.0f}, {11.0f, 31.7f, 3.0f}},
        {{5.5f, 2.2f, 1.5f}, {30.1f, 2.2f, 1.5f}, {17.0f, 20.1f, 0.8f}},
        {{-4.0e5f, 0.2f, 4.0f}, {4.0e5f, 5.9f, 4.0f}, {10.0f, 28.8f, 0.7f}},
        {{20.0f, 0.5f, 0.3f}, {20.9f, 28.0f, 0.3f}, {19.2f, 28.5f, 0.4f}},
        {{12.0f, 1.0f, 1.0f}, {NAN, 14.0f, 1.0f}, {25.0f, 20.0f, 1.0f}},
        {{0.5f, 10.5f, 1.2f}, {36.5f, 10.5f, 2.5f}, {0.5f, 18.5f, 0.9f}},
    };
    std::vector<f32> raster[2];
    for (i32 level = 0; level < 2; level++) {
        RenderSimd = level ? kSimdAvx2 : kSimdBaseline;
        raster[level].assign(kW * kH, 0.0f);
        for (const auto& t : kTriangles) RasterOccluderTriangle(raster[level].data(), kW, kH, t[0], t[1], t[2]);
    }
    RenderSimd = saved;
    i32 filled = 0;
    for (f32 v : raster[0]) filled += v != 0.0f;
    EXPECT_GT(filled, kW * kH / 2) << "too little filled to compare";
    EXPECT_EQ(std::memcmp(raster[0].data(), raster[1].data(), sizeof(f32) * raster[0].size()), 0);
}

// ---- Occluders drawn from models ----

TEST_F(Occlusion, OnlyOneWindingIsRasterized) {
    for (bool reversed : {false, true}) {
        ModelBuilder wall;
        AddWall(&wall, -100, -100, 100, 100, 5, reversed);
        Draw(&wall);
        i32 written = 0;
        for (i32 i = 0; i < 32 * 32; i++) written += DepthBuffer[i] != 0.0f;
        EXPECT_EQ(written, reversed ? 0 : 32 * 32) << (reversed ? "reversed" : "drawn");
        BuildOcclusionBuffer();
    }
}

TEST_F(Occlusion, AnOccluderBehindTheEyeIsClippedAway) {
    ModelBuilder wall;
    AddWall(&wall, -100, -100, 100, 100, -5);
    Draw(&wall);
    for (i32 i = 0; i < 32 * 32; i++) ASSERT_EQ(DepthBuffer[i], 0.0f);
}

TEST_F(Occlusion, TheModelIsPlacedByItsPose) {
    // The same wall at depth 1 in model space, carried 3 units forward.
    ModelBuilder wall;
    AddWall(&wall, -100, -100, 100, 100, 1);
    Draw(&wall, 0, 0, 3);
    BuildOcclusionBuffer();
    EXPECT_FLOAT_EQ(Cell(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(Cell(7, 7), 0.25f);
}

// ---- The coarse buffer ----

TEST_F(Occlusion, AFullyCoveredCellHoldsTheFarthestDepthAPartlyCoveredOneZero) {
    // The wall ends at u = 0.03: raster X 16.96, so raster column 16 is covered and 17 is
    // not. Cell 4 (raster columns 16..19) is partly covered.
    ModelBuilder wall;
    AddWall(&wall, -100, -100, 0.15f, 100, 5);
    Draw(&wall);
    ASSERT_EQ(DepthBuffer[5 * 32 + 16], 0.2f);
    ASSERT_EQ(DepthBuffer[5 * 32 + 17], 0.0f);
    BuildOcclusionBuffer();
    for (i32 cy = 0; cy < 8; cy++)
        for (i32 cx = 0; cx < 8; cx++) EXPECT_EQ(Cell(cx, cy), cx <= 3 ? 0.2f : 0.0f) << cx << "," << cy;
}

TEST_F(Occlusion, TheFarthestOfTwoOccludersInACellIsKept) {
    // Depth 2 up to raster X 18, depth 4 from there: cell 4 (raster columns 16..19) holds
    // both and keeps the farther.
    ModelBuilder walls;
    AddWall(&walls, -100, -100, 0.125f, 100, 2);
    AddWall(&walls, 0.25f, -100, 100, 100, 4);
    Draw(&walls);
    ASSERT_EQ(DepthBuffer[17], 0.5f);
    ASSERT_EQ(DepthBuffer[18], 0.25f);
    BuildOcclusionBuffer();
    EXPECT_EQ(Cell(3, 2), 0.5f);
    EXPECT_EQ(Cell(4, 2), 0.25f);
    EXPECT_EQ(Cell(5, 2), 0.25f);
}

TEST_F(Occlusion, TheDepthBufferIsAllZeroAfterBuilding) {
    ModelBuilder wall;
    AddWall(&wall, -100, -100, 100, 100, 5);
    Draw(&wall);
    ASSERT_NE(DepthBuffer[0], 0.0f);
    BuildOcclusionBuffer();
    for (i32 i = 0; i < 64 * 64; i++) ASSERT_EQ(DepthBuffer[i], 0.0f) << i;
    EXPECT_EQ(Cell(3, 3), 0.2f);
}

// ---- The box test ----

TEST_F(Occlusion, ABoxWithACornerNearerThanTheLimitIsNeverHidden) {
    FillCoarse(1e30f);
    struct Case {
        const char* name;
        f32 box[6];
        i32 hidden;
    } cases[] = {
        {"corner at depth 0.005", {-0.1f, -0.1f, 0.005f, 0.1f, 0.1f, 2}, 0},
        {"corner behind the eye", {-0.1f, -0.1f, -1, 0.1f, 0.1f, 3}, 0},
        {"nearest corner exactly at 0.01", {-0.1f, -0.1f, 0.01f, 0.1f, 0.1f, 2}, 1},
        {"well in front", {-0.1f, -0.1f, 1, 0.1f, 0.1f, 2}, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(IsOccluded(c.box), c.hidden) << c.name;
}

TEST_F(Occlusion, AnObjectIsNotHiddenByItsOwnOccluders) {
    // A wall filling the screen; its own box is the wall itself, at exactly the depth of
    // every coarse cell. Something behind it is hidden.
    BuildWithWallAt(5);
    f32 wallBox[6] = {-100, -100, 5, 100, 100, 5};
    f32 behind[6] = {-1, -1, 10, 1, 1, 12};
    EXPECT_EQ(IsOccluded(wallBox), 0);
    EXPECT_EQ(IsOccluded(behind), 1);
}

TEST_F(Occlusion, OneUncoveredCellOfTheBoxRectangleLetsItThrough) {
    // The box spans u and v from -0.1 to 0.1: coarse cells 3..4 on both axes.
    BuildWithWallAt(5);
    f32 box[6] = {-1, -1, 10, 1, 1, 12};
    ASSERT_EQ(IsOccluded(box), 1);
    struct Case {
        i32 cx, cy, hidden;
    } cases[] = {{3, 3, 0}, {4, 3, 0}, {3, 4, 0}, {4, 4, 0}, {2, 3, 1}, {5, 4, 1}, {3, 2, 1}, {4, 5, 1}};
    for (const Case& c : cases) {
        f32 saved = Cell(c.cx, c.cy);
        OcclusionCoarse[c.cy * 8 + c.cx] = 0.0f;
        EXPECT_EQ(IsOccluded(box), c.hidden) << c.cx << "," << c.cy;
        OcclusionCoarse[c.cy * 8 + c.cx] = saved;
    }
}

TEST_F(Occlusion, AnOccluderBehindTheBoxDoesNotHideIt) {
    BuildWithWallAt(20);
    f32 box[6] = {-1, -1, 10, 1, 1, 12};
    EXPECT_EQ(IsOccluded(box), 0);
}

TEST_F(Occlusion, ABoxWhollyBesideTheBufferHasNoCellsAndCountsAsHidden) {
    f32 box[6] = {-100, -1, 10, -90, 1, 12};
    EXPECT_EQ(IsOccluded(box), 1);
}

// ---- The F6 view ----

TEST_F(Occlusion, TheViewPaintsOccupiedCellsInBlueByDepth) {
    for (i32 i = 0; i < 64 * 64; i++) Framebuffer[i] = 0x1234;
    OcclusionCoarse[0] = 0.25f;       // sqrt 0.5 -> level 15
    OcclusionCoarse[1] = 4.0f;        // sqrt 2 -> capped at 31
    OcclusionCoarse[9] = 1e-6f;       // level 0, still painted
    DrawOcclusionView();
    EXPECT_EQ(PixelAt(0, 0), 0x800F);
    EXPECT_EQ(PixelAt(7, 7), 0x800F);
    EXPECT_EQ(PixelAt(8, 0), 0x801F);
    EXPECT_EQ(PixelAt(15, 7), 0x801F);
    EXPECT_EQ(PixelAt(8, 8), 0x8000);
    EXPECT_EQ(PixelAt(16, 0), 0x1234);
    EXPECT_EQ(PixelAt(0, 8), 0x1234);
}

// ---- In the frame ----

// The player's eye at the origin looking along +z through the 64 x 64 screen at 90
// degrees, fully lit; the objects are unassigned, so they are listed whatever the areas.
class OcclusionInTheFrame : public Occlusion {
  protected:
    void SetUp() override {
        Occlusion::SetUp();
        PlacePlayer(0, 1.75f, 0, 0, 0);
        LightingEnabled = 0;
        white = MakeTexture(1, 1, [](i32, i32) -> u16 { return 0xFFFF; });
        for (i32 i = 0; i < 64 * 64; i++) Framebuffer[i] = kSentinel;
    }
    static constexpr u16 kSentinel = 0x1234;
    ResourceHandle white = -1;
};

TEST_F(OcclusionInTheFrame, AnObjectBehindAnOccluderIsNotDrawn) {
    // An unseen occluder filling the view at depth 5 and a white panel at depth 10 behind
    // it: the panel is skipped, so its pixels keep what they held.
    ModelBuilder panel, wall;
    panel.UseTexture(white);
    AddWall(&panel, -1, -1, 1, 1, 10);
    AddUnassignedObject(AddEntity(FinishOccluder(&panel, true), 0, 0, 0));
    AddWall(&wall, -100, -100, 100, 100, 5);
    AddUnassignedObject(AddEntity(FinishOccluder(&wall), 0, 0, 0));
    RenderFrame();
    EXPECT_EQ(PixelAt(32, 32), kSentinel);
    for (i32 i = 0; i < 64 * 64; i++) ASSERT_EQ(DepthBuffer[i], 0.0f);
}

TEST_F(OcclusionInTheFrame, TheSameObjectIsDrawnWithoutTheOccluder) {
    // Its own occluders do not hide it either.
    ModelBuilder panel;
    panel.UseTexture(white);
    AddWall(&panel, -1, -1, 1, 1, 10);
    AddUnassignedObject(AddEntity(FinishOccluder(&panel, true), 0, 0, 0));
    RenderFrame();
    EXPECT_NE(PixelAt(32, 32), kSentinel);
    EXPECT_EQ(DepthAt(32, 32), 0.1f);
}

TEST_F(OcclusionInTheFrame, TheCoarseBufferIsTheSameOnAnyNumberOfThreads) {
    // Walls of different sizes and depths, overlapping, listed as objects of their own, so
    // that with several threads they are noted by several runs.
    for (i32 k = 0; k < 7; k++) {
        ModelBuilder wall;
        const f32 z = 7.2f - 0.7f * (f32)k, u = 0.07f * (f32)k;  // the nearest listed last, each in view
        AddWall(&wall, (-0.45f + u) * z, (-0.4f + 0.5f * u) * z, (0.05f + u) * z, (0.3f + 0.5f * u) * z, z);
        AddUnassignedObject(AddEntity(FinishOccluder(&wall), 0, 0, 0));
    }
    std::vector<f32> coarse[3];
    const i32 counts[3] = {1, 2, 4};
    for (i32 k = 0; k < 3; k++) {
        Settings.renderThreads = counts[k];
        RenderFrame();
        coarse[k].assign(OcclusionCoarse, OcclusionCoarse + OcclusionCoarseWidth * OcclusionCoarseHeight);
    }
    std::set<f32> depths(coarse[0].begin(), coarse[0].end());
    EXPECT_GE(depths.size(), 4u) << "too few occluders to compare";
    EXPECT_TRUE(coarse[1] == coarse[0]);
    EXPECT_TRUE(coarse[2] == coarse[0]);
}
