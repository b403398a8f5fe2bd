// The occlusion buffer: near clipping, the depth-only raster, the coarse reduction, the
// box test and the F6 view.
#include <gtest/gtest.h>

#include "app/clock.h"
#include "game/player.h"
#include "game/state.h"
#include "occlusion_fixture.h"

class Occlusion : public ::testing::Test {
  protected:
    // 64 x 64 pixels: a 32 x 32 raster and 8 x 8 coarse cells; the camera at the origin
    // looking along +z with focal 1, so a depth-z point at x shows at u = x / z.
    void SetUp() override {
        ResetTables();
        screen.Open(64, 64);
        AimCamera(0, 0, 0, 0, 0);
    }
    void TearDown() override {
        screen.Close();
        ResetTables();
    }
    void Draw(OccluderModel& model, f32 x = 0, f32 y = 0, f32 z = 0) {
        Pose pose = PoseAt(x, y, z);
        DrawOccluders(model.Register(), &pose);
    }
    f32 Cell(i32 cx, i32 cy) { return OcclusionCoarse[cy * OcclusionCoarseWidth + cx]; }
    void FillCoarse(f32 value) {
        for (i32 i = 0; i < OcclusionCoarseWidth * OcclusionCoarseHeight; i++) OcclusionCoarse[i] = value;
    }
    TestScreen screen;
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

// ---- Occluders drawn from models ----

TEST_F(Occlusion, OnlyOneWindingIsRasterized) {
    for (bool reversed : {false, true}) {
        OccluderModel wall;
        wall.AddQuad(-100, -100, 100, 100, 5, reversed);
        Draw(wall);
        i32 written = 0;
        for (i32 i = 0; i < 32 * 32; i++) written += DepthBuffer[i] != 0.0f;
        EXPECT_EQ(written, reversed ? 0 : 32 * 32) << (reversed ? "reversed" : "drawn");
        BuildOcclusionBuffer();
    }
}

TEST_F(Occlusion, AnOccluderBehindTheEyeIsClippedAway) {
    OccluderModel wall;
    wall.AddQuad(-100, -100, 100, 100, -5);
    Draw(wall);
    for (i32 i = 0; i < 32 * 32; i++) ASSERT_EQ(DepthBuffer[i], 0.0f);
}

TEST_F(Occlusion, TheModelIsPlacedByItsPose) {
    // The same wall at depth 1 in model space, carried 3 units forward.
    OccluderModel wall;
    wall.AddQuad(-100, -100, 100, 100, 1);
    Draw(wall, 0, 0, 3);
    BuildOcclusionBuffer();
    EXPECT_FLOAT_EQ(Cell(0, 0), 0.25f);
    EXPECT_FLOAT_EQ(Cell(7, 7), 0.25f);
}

// ---- The coarse buffer ----

TEST_F(Occlusion, AFullyCoveredCellHoldsTheFarthestDepthAPartlyCoveredOneZero) {
    // The wall ends at u = 0.03: raster X 16.96, so raster column 16 is covered and 17 is
    // not. Cell 4 (raster columns 16..19) is partly covered.
    OccluderModel wall;
    wall.AddQuad(-100, -100, 0.15f, 100, 5);
    Draw(wall);
    ASSERT_EQ(DepthBuffer[5 * 32 + 16], 0.2f);
    ASSERT_EQ(DepthBuffer[5 * 32 + 17], 0.0f);
    BuildOcclusionBuffer();
    for (i32 cy = 0; cy < 8; cy++)
        for (i32 cx = 0; cx < 8; cx++) EXPECT_EQ(Cell(cx, cy), cx <= 3 ? 0.2f : 0.0f) << cx << "," << cy;
}

TEST_F(Occlusion, TheFarthestOfTwoOccludersInACellIsKept) {
    // Depth 2 up to raster X 18, depth 4 from there: cell 4 (raster columns 16..19) holds
    // both and keeps the farther.
    OccluderModel walls;
    walls.AddQuad(-100, -100, 0.125f, 100, 2);
    walls.AddQuad(0.25f, -100, 100, 100, 4);
    Draw(walls);
    ASSERT_EQ(DepthBuffer[17], 0.5f);
    ASSERT_EQ(DepthBuffer[18], 0.25f);
    BuildOcclusionBuffer();
    EXPECT_EQ(Cell(3, 2), 0.5f);
    EXPECT_EQ(Cell(4, 2), 0.25f);
    EXPECT_EQ(Cell(5, 2), 0.25f);
}

TEST_F(Occlusion, TheDepthBufferIsAllZeroAfterBuilding) {
    OccluderModel wall;
    wall.AddQuad(-100, -100, 100, 100, 5);
    Draw(wall);
    ASSERT_NE(DepthBuffer[0], 0.0f);
    BuildOcclusionBuffer();
    for (size_t i = 0; i < screen.depth.size(); i++) ASSERT_EQ(screen.depth[i], 0.0f) << i;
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
    OccluderModel wall;
    wall.AddQuad(-100, -100, 100, 100, 5);
    Draw(wall);
    BuildOcclusionBuffer();
    f32 wallBox[6] = {-100, -100, 5, 100, 100, 5};
    f32 behind[6] = {-1, -1, 10, 1, 1, 12};
    EXPECT_EQ(IsOccluded(wallBox), 0);
    EXPECT_EQ(IsOccluded(behind), 1);
}

TEST_F(Occlusion, OneUncoveredCellOfTheBoxRectangleLetsItThrough) {
    // The box spans u and v from -0.1 to 0.1: coarse cells 3..4 on both axes.
    OccluderModel wall;
    wall.AddQuad(-100, -100, 100, 100, 5);
    Draw(wall);
    BuildOcclusionBuffer();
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
    OccluderModel wall;
    wall.AddQuad(-100, -100, 100, 100, 20);
    Draw(wall);
    BuildOcclusionBuffer();
    f32 box[6] = {-1, -1, 10, 1, 1, 12};
    EXPECT_EQ(IsOccluded(box), 0);
}

TEST_F(Occlusion, ABoxWhollyBesideTheBufferHasNoCellsAndCountsAsHidden) {
    f32 box[6] = {-100, -1, 10, -90, 1, 12};
    EXPECT_EQ(IsOccluded(box), 1);
}

// ---- The F6 view ----

TEST_F(Occlusion, TheViewPaintsOccupiedCellsInBlueByDepth) {
    for (u16& p : screen.pixels) p = 0x1234;
    OcclusionCoarse[0] = 0.25f;       // sqrt 0.5 -> level 15
    OcclusionCoarse[1] = 4.0f;        // sqrt 2 -> capped at 31
    OcclusionCoarse[9] = 1e-6f;       // level 0, still painted
    DrawOcclusionView();
    EXPECT_EQ(screen.At(0, 0), 0x800F);
    EXPECT_EQ(screen.At(7, 7), 0x800F);
    EXPECT_EQ(screen.At(8, 0), 0x801F);
    EXPECT_EQ(screen.At(15, 7), 0x801F);
    EXPECT_EQ(screen.At(8, 8), 0x8000);
    EXPECT_EQ(screen.At(16, 0), 0x1234);
    EXPECT_EQ(screen.At(0, 8), 0x1234);
}

// ---- In the frame ----

// The player at the origin looking along +z through a 64 x 64 screen at 90 degrees; the
// objects are unassigned, so they are listed whatever the areas.
class OcclusionInTheFrame : public Occlusion {
  protected:
    void SetUp() override {
        Occlusion::SetUp();
        AllocateModel();  // the empty model
        Player.entity = AllocateEntity();
        Player.cameraHeight = Player.previousCameraHeight = 0;
        CurrentFov = 1.5707964f;
        RenderAlpha = 1;
        LightingEnabled = 0;
        white = AllocateTexture();
        Texture* t = &Textures.records[white];
        t->width = t->height = 1;
        t->widthF = t->heightF = 1;
        t->pixels = &whiteTexel;
        t->flags = kTextureTwoSided;
        for (u16& p : screen.pixels) p = kSentinel;
    }
    void TearDown() override {
        LightingEnabled = 1;
        Player = {};
        Occlusion::TearDown();
    }
    void Place(OccluderModel& model, ResourceHandle texture) {
        i32 e = AllocateEntity();
        Entities.records[e].model = model.Register(texture);
        AddUnassignedObject(e);
    }
    static constexpr u16 kSentinel = 0x1234;
    u16 whiteTexel = 0xFFFF;
    ResourceHandle white = -1;
};

TEST_F(OcclusionInTheFrame, AnObjectBehindAnOccluderIsNotDrawn) {
    // An invisible occluder filling the view at depth 5, a white panel at depth 10 behind
    // it: the panel is skipped, so its pixels keep what they held.
    OccluderModel wall, panel;
    wall.AddQuad(-100, -100, 100, 100, 5);
    wall.Register();
    panel.AddQuad(-1, -1, 1, 1, 10);
    Place(panel, white);
    i32 e = AllocateEntity();
    Entities.records[e].model = wall.handle;
    AddUnassignedObject(e);
    RenderFrame();
    EXPECT_EQ(screen.At(32, 32), kSentinel);
    for (f32 d : screen.depth) ASSERT_EQ(d, 0.0f);
}

TEST_F(OcclusionInTheFrame, TheSameObjectIsDrawnWithoutTheOccluder) {
    OccluderModel panel;
    panel.AddQuad(-1, -1, 1, 1, 10);
    Place(panel, white);
    RenderFrame();
    EXPECT_NE(screen.At(32, 32), kSentinel);
    EXPECT_EQ(screen.depth[32 * 64 + 32], 0.1f);
}
