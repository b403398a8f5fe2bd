// The debug views: circles and discs, world lines and boxes, skeletons, contacts, the areas
// view, the debug text and the tables, and the order the frame draws them in.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/font.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/state.h"
#include "occlusion_fixture.h"
#include "platform/platform.h"
#include "render/bands.h"
#include "render/camera.h"
#include "render/debug_draw.h"
#include "render/draw2d.h"
#include "render/render.h"
#include "render/tables.h"
#include "render/visibility.h"
#include "render_fixture.h"
#include "view/debug_views.h"
#include "view/view.h"

namespace {

constexpr i32 kW = 320;
constexpr i32 kH = 240;
constexpr u16 kInk = 0x7C00;
constexpr f32 kLargest = 3.4028235e38f;

typedef std::set<std::pair<i32, i32>> PointSet;

// The pixels of the screen that hold the colour.
PointSet PixelsOf(u16 colour) {
    PointSet points;
    for (i32 y = 0; y < FramebufferHeight; y++)
        for (i32 x = 0; x < FramebufferWidth; x++)
            if (PixelAt(x, y) == colour) points.insert({x, y});
    return points;
}

i32 CountOf(u16 colour) { return (i32)PixelsOf(colour).size(); }

// The screen as it stands, to compare with a picture drawn another way.
std::vector<u16> Snapshot(void) { return std::vector<u16>(Framebuffer, Framebuffer + (size_t)kW * kH); }

class Debug : public ::testing::Test {
  protected:
    void SetUp() override {
        UseScreen(kW, kH);
        BuildPatternFont(&SystemFont);
        memset(KeyState, 0, sizeof KeyState);
    }
    void TearDown() override {
        memset(KeyState, 0, sizeof KeyState);
        BuildDate = savedDate;
        RestoreDefaults();
    }
    const char* savedDate = BuildDate;
};

}  // namespace

// ---- Circles and discs ----

TEST_F(Debug, CirclesPlotTheEightSymmetricPointsOfEachStep) {
    // The (x, y) of each step of the walk, worked out by hand from x = 0, y = r, d = 3 - 2r.
    struct Case {
        i32 r;
        std::vector<std::pair<i32, i32>> steps;
    };
    const Case cases[] = {
        {0, {{0, 0}}},
        {1, {{0, 1}}},
        {2, {{0, 2}, {1, 2}}},
        {3, {{0, 3}, {1, 3}, {2, 2}}},
        {5, {{0, 5}, {1, 5}, {2, 4}, {3, 3}}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        FillScreen(0);
        DrawCircle(50, 40, c.r, kInk);
        PointSet expected;
        for (auto [a, b] : c.steps)
            for (i32 sx : {-1, 1})
                for (i32 sy : {-1, 1}) {
                    expected.insert({50 + sx * a, 40 + sy * b});
                    expected.insert({50 + sx * b, 40 + sy * a});
                }
        EXPECT_EQ(PixelsOf(kInk), expected) << "radius " << c.r;
        for (auto [x, y] : expected) EXPECT_EQ(DepthAt(x, y), kLargest);
    }
}

TEST_F(Debug, CirclePointsOffTheScreenAreSkipped) {
    FillScreen(0);
    DrawCircle(0, 0, 2, kInk);
    EXPECT_EQ(PixelsOf(kInk), (PointSet{{0, 2}, {2, 0}, {1, 2}, {2, 1}}));
    FillScreen(0);
    DrawCircle(kW + 5, kH / 2, 3, kInk);
    EXPECT_EQ(CountOf(kInk), 0);
}

// A circle whose walk could not stay within i32, or that lies wholly off the screen however
// far, draws nothing and returns at once.
TEST_F(Debug, CirclesTooLargeOrFarOffTheScreenDrawNothing) {
    const i32 big = 0x7FFFFFFF;
    const struct {
        i32 cx, cy, r;
    } cases[] = {{big, big, 5},   {-big - 1, 0, 5}, {0, -big - 1, 5}, {big, 0, kLargestCircleRadius},
                 {10, 10, big},   {10, 10, kLargestCircleRadius + 1}, {-1000, kH / 2, 999}};
    for (const auto& c : cases) {
        FillScreen(0);
        DrawCircle(c.cx, c.cy, c.r, kInk);
        DrawDisc(c.cx, c.cy, c.r, kInk);
        EXPECT_EQ(CountOf(kInk), 0) << c.cx << ", " << c.cy << ", " << c.r;
    }
    // The radius from floats: truncated, or -1 where nothing may be drawn.
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    const struct {
        f32 r;
        i32 truncated;
    } radii[] = {{6.9f, 6}, {0.5f, 0}, {-0.5f, 0}, {-1.0f, -1}, {-3e9f, -1}, {nan, -1}, {inf, -1}, {-inf, -1},
                 {(f32)kLargestCircleRadius, -1}, {3e9f, -1}};
    for (const auto& c : radii) EXPECT_EQ(TruncateRadius(c.r), c.truncated) << c.r;
}

// Circles and lines noted in a banded pass, among triangles, are drawn by the bands as they
// would be at once: a circle taller than the screen too (drawn at once after a flush).
TEST_F(Debug, CirclesAndLinesInABandedPassAreTheShapesDrawnAtOnce) {
    auto draw = [] {
        DrawCircle(50, 40, 30, kInk);
        DrawLine(0, 0, kW - 1, kH - 1, 0x03E0);
        DrawCircle(kW / 2, kH + 5, kH + 10, 0x001F);
        DrawCircle(kW - 3, kH - 2, 9, 0x7FFF);
        DrawLine(kW - 1, 3, 2, kH - 5, kInk);
        DrawCircle(-4, 100, 7, 0x03E0);
    };
    FillScreen(0);
    draw();
    const std::vector<u16> atOnce = Snapshot();
    EXPECT_GT(CountOf(0x001F), 0);
    for (i32 threads : {1, 3, 8}) {
        Settings.renderThreads = threads;
        FillScreen(0);
        BeginBands();
        draw();
        FinishBands();
        EXPECT_TRUE(Snapshot() == atOnce) << threads << " threads";
    }
}

TEST_F(Debug, DiscsFillTheSpansOfTheSameWalk) {
    FillScreen(0);
    DrawDisc(60, 50, 0, kInk);
    EXPECT_EQ(PixelsOf(kInk), (PointSet{{60, 50}}));

    FillScreen(0);
    DrawDisc(60, 50, 2, kInk);
    PointSet expected;
    const i32 halfWidths[5] = {1, 2, 2, 2, 1};  // rows -2 .. 2
    for (i32 dy = -2; dy <= 2; dy++)
        for (i32 dx = -halfWidths[dy + 2]; dx <= halfWidths[dy + 2]; dx++) expected.insert({60 + dx, 50 + dy});
    EXPECT_EQ(PixelsOf(kInk), expected);

    FillScreen(0);
    DrawDisc(60, 50, -3, kInk);
    EXPECT_EQ(CountOf(kInk), 0);
    // Clipped at the screen's edge, not wrapped onto the next row.
    FillScreen(0);
    DrawDisc(kW - 1, 10, 4, kInk);
    for (auto [x, y] : PixelsOf(kInk)) EXPECT_GE(x, kW - 5) << y;
    EXPECT_GT(CountOf(kInk), 0);
}

// ---- World lines and boxes ----

TEST_F(Debug, WorldLineBehindTheEyeDrawsNothing) {
    AimCamera(0, 0, 0, 0, 0);
    FillScreen(0);
    const f32 a[3] = {-1, 0, -0.5f}, b[3] = {1, 0, 0.005f};
    DrawWorldLine(a, b, kInk);
    EXPECT_EQ(CountOf(kInk), 0);
}

TEST_F(Debug, WorldLineCrossingTheEyePlaneIsDrawnUpToDepthOneHundredth) {
    AimCamera(0, 0, 0, 0, 0);
    FillScreen(0);
    // From in front to behind: the far end stops at depth 0.01, at x/z = 10, y/z = 20.
    const f32 a[3] = {0.1f, 0.2f, 2.0f}, b[3] = {0.1f, 0.2f, -1.0f};
    DrawWorldLine(a, b, kInk);
    PointSet drawn = PixelsOf(kInk);

    FillScreen(0);
    const f32 scale = 240.0f, xOffset = 40.0f;
    i32 x0 = (i32)((0.1f * (1.0f / 2.0f) + 0.5f) * scale + xOffset), y0 = (i32)((0.2f * (1.0f / 2.0f) + 0.5f) * scale);
    i32 x1 = (i32)((0.1f * (1.0f / 0.01f) + 0.5f) * scale + xOffset), y1 = (i32)((0.2f * (1.0f / 0.01f) + 0.5f) * scale);
    DrawClippedLine(x0, y0, x1, y1, kInk);
    EXPECT_EQ(drawn, PixelsOf(kInk));
    EXPECT_TRUE(drawn.count({x0, y0}));
    // It runs on to the bottom edge.
    i32 bottom = 0;
    for (auto [x, y] : drawn) bottom = y > bottom ? y : bottom;
    EXPECT_EQ(bottom, kH - 1);
}

TEST_F(Debug, WorldBoxDrawsItsTwelveEdgesAndNoDiagonals) {
    AimCamera(0, 0, 0, 0.3f, -0.2f);
    FillScreen(0);
    const f32 lo[3] = {-1.0f, -0.8f, 4.0f}, hi[3] = {1.2f, 0.9f, 6.5f};
    DrawWorldBox(lo, hi, kInk);
    auto corner = [&](i32 i, f32 out[3]) {
        const bool maxX = i == 1 || i == 2 || i == 5 || i == 6;
        const bool maxZ = i == 2 || i == 3 || i == 6 || i == 7;
        out[0] = maxX ? hi[0] : lo[0];
        out[1] = i >= 4 ? hi[1] : lo[1];
        out[2] = maxZ ? hi[2] : lo[2];
    };
    // Any two corners joined by an edge differ in exactly one axis: every such midpoint lies
    // on the drawn outline (within the pixel the line steps through), the face diagonals not.
    auto near = [&](const f32 p[3]) {
        f32 q[3] = {p[0], p[1], p[2]};
        EXPECT_TRUE(ProjectPoint(q));
        for (i32 dy = -1; dy <= 1; dy++)
            for (i32 dx = -1; dx <= 1; dx++)
                if (PixelAt((i32)q[0] + dx, (i32)q[1] + dy) == kInk) return true;
        return false;
    };
    i32 edges = 0;
    for (i32 i = 0; i < 8; i++) {
        for (i32 j = i + 1; j < 8; j++) {
            f32 a[3], b[3], m[3];
            corner(i, a);
            corner(j, b);
            i32 differ = 0;
            for (i32 k = 0; k < 3; k++) differ += a[k] != b[k], m[k] = (a[k] + b[k]) * 0.5f;
            if (differ == 1) {
                edges++;
                EXPECT_TRUE(near(m)) << "edge " << i << "-" << j;
            } else if (differ == 2) {
                // A face diagonal's midpoint is the face centre: away from every edge.
                EXPECT_FALSE(near(m)) << "diagonal " << i << "-" << j;
            }
        }
    }
    EXPECT_EQ(edges, 12);
}

// ---- Skeletons ----

TEST_F(Debug, SkeletonJoinsBonesToParentsWithACircleAtEachBone) {
    AimCamera(0, 0, 0, 0, 0);
    FillScreen(0);
    Animation skeleton = {};
    i32 parents[3] = {-1, 0, -5};  // a root, its child, and a second root
    skeleton.boneCount = 3;
    skeleton.parents = parents;
    BonePose poses[3] = {{0, 0, 0, 0, 0, 0, 1}, {0, -1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 0, 1}};
    Pose at = PoseAt(0, 0.5f, 2.0f);
    DrawSkeleton(&skeleton, poses, &at, 0.05f, kInk);
    // The child bone at (0, -0.5, 2): screen (160, 60); the radius trunc(240 / 2 x 0.05) = 6.
    const i32 bx = 160, by = 60, r = 6;
    EXPECT_EQ(PixelAt(bx + r, by), kInk);
    EXPECT_EQ(PixelAt(bx - r, by), kInk);
    EXPECT_EQ(PixelAt(bx, by - r), kInk);
    EXPECT_EQ(PixelAt(bx + r + 1, by), 0);
    // The line down to the root at (160, 180).
    for (i32 y = by; y <= 180; y++) EXPECT_EQ(PixelAt(bx, y), kInk) << y;
    // Nothing around the root (it has no parent) nor at the third bone (screen 280, 120).
    EXPECT_EQ(PixelAt(bx + r, 180), 0);
    for (auto [x, y] : PixelsOf(kInk)) EXPECT_LT(x, 200) << y;

    // No parent list at all: nothing.
    FillScreen(0);
    skeleton.parents = nullptr;
    DrawSkeleton(&skeleton, poses, &at, 0.05f, kInk);
    EXPECT_EQ(CountOf(kInk), 0);
}

// A camera or a pose that is not a finite number projects to no point: no bone is drawn.
TEST_F(Debug, SkeletonOfNonFiniteCameraOrPoseDrawsNothing) {
    Animation skeleton = {};
    i32 parents[2] = {-1, 0};
    skeleton.boneCount = 2;
    skeleton.parents = parents;
    BonePose poses[2] = {{0, 0, 0, 0, 0, 0, 1}, {0, -1, 0, 0, 0, 0, 1}};
    const f32 nan = std::numeric_limits<f32>::quiet_NaN(), inf = std::numeric_limits<f32>::infinity();
    const struct {
        const char* name;
        f32 cameraX, scale, poseZ;
    } cases[] = {{"NaN camera", nan, 1, 2}, {"infinite camera", inf, 1, 2}, {"NaN scale", 0, nan, 2},
                 {"infinite scale", 0, inf, 2}, {"NaN pose", 0, 1, nan}, {"finite", 0, 1, 2}};
    for (const auto& c : cases) {
        AimCamera(c.cameraX, 0, 0, 0, 0);
        Camera.scale *= c.scale;
        FillScreen(0);
        Pose at = PoseAt(0, 0.5f, c.poseZ);
        DrawSkeleton(&skeleton, poses, &at, 0.05f, kInk);
        if (!strcmp(c.name, "finite"))
            EXPECT_GT(CountOf(kInk), 100) << c.name;
        else
            EXPECT_EQ(CountOf(kInk), 0) << c.name;
    }
}

// ---- Contacts ----

TEST_F(Debug, ContactInFrontShowsDiscRingNormalAndText) {
    PlacePlayer(0, 0, 0, 0, 0);
    AimCamera(0, -1.75f, 0, 0, 0);
    FillScreen(0);
    Player.contactCount = 1;
    Player.contacts[0] = {1, 0.125f, {0.0f, -1.75f, 1.0f}, {-1.0f, 0.0f, 0.0f}, 0, 0};
    DrawContactsView();
    // At depth 1 the point is the screen centre and r = trunc(240 / 1 x 0.02) = 4.
    const i32 sx = 160, sy = 120;
    EXPECT_EQ(PixelAt(sx, sy + 2), 0xFC00);
    EXPECT_EQ(PixelAt(sx, sy + 4), 0xFFE0);
    EXPECT_EQ(PixelAt(sx + 4, sy), 0xFFE0);
    // The normal points to -x: 0.1 at depth 1 is 24 pixels left.
    EXPECT_EQ(PixelAt(sx - 20, sy), 0xFFE0);
    EXPECT_EQ(PixelAt(sx - 24, sy), 0xFFE0);
    EXPECT_NE(PixelAt(sx - 25, sy), 0xFFE0);
    std::vector<u16> drawn = Snapshot();

    // The same text drawn by hand, on the same rows.
    FillScreen(0);
    const char* lines[4] = {"[Contact]", "- pos. x=0.0, y=-1.8, z=1.0", "- norm. x=-1.00, y=0.00, z=0.00",
                            "- dist. 0.125000"};
    for (i32 i = 0; i < 4; i++) DrawText(sx + 8, sy + 12 * i, lines[i], -1, &SystemFont, 0xFFFF);
    for (i32 y = sy; y < kH; y++)
        for (i32 x = sx + 8; x < kW; x++)
            ASSERT_EQ(drawn[(size_t)y * kW + x], PixelAt(x, y)) << x << ", " << y;
}

TEST_F(Debug, ContactBehindTheCameraDrawsNothing) {
    AimCamera(0, -1.75f, 0, 0, 0);
    const f32 points[][3] = {{0, -1.75f, -0.05f}, {0, -1.75f, 0.005f}};
    for (const auto& p : points) {
        FillScreen(0);
        Player.contactCount = 1;
        // The normal reaches in front of the eye: the point itself still lies behind it.
        Player.contacts[0] = {1, 0.0f, {p[0], p[1], p[2]}, {0, 0, 1}, 0, 0};
        DrawContactsView();
        EXPECT_EQ(CountOf(0), kW * kH) << p[2];
    }
}

// ---- Areas and portals ----

TEST_F(Debug, AreasViewDrawsBoxesPortalsAndRectanglesUntilFrozen) {
    BuildRoomScene();
    ShowDebugInfo = 0;
    ShowAreasAndPortals = 1;
    RenderFrame();
    EXPECT_EQ(CameraArea, 1);
    ASSERT_TRUE(Areas.records[2].visible);
    // Most of the doorway's edges lie under room B's rectangle, drawn after them.
    const i32 portalPixels = CountOf(0xF81F);
    EXPECT_GT(portalPixels, 20);
    EXPECT_GT(CountOf(0x0AFA), 100);
    // Room B is seen through the doorway: its rectangle is the portal's screen rectangle.
    const i32* r = Areas.records[2].screenRect;
    EXPECT_EQ(PixelAt(r[0], r[1]), 0x9FE6);
    EXPECT_EQ(PixelAt(r[2] - 1, r[3] - 1), 0x9FE6);
    EXPECT_GT(CountOf(0x9FE6), 2 * (r[2] - r[0]));

    // Frozen (F8): the boxes and portals stay, the rectangles go.
    VisibilityUpdate = 0;
    FillScreen(0);
    RenderFrame();
    EXPECT_GT(CountOf(0xF81F), portalPixels + 100);
    EXPECT_EQ(CountOf(0x9FE6), 0);
}

TEST_F(Debug, AreasViewDrawsThePortalsOfTheOutsideButNotItsBox) {
    // The camera outside every nested area: area 0 is the camera's, its portal is drawn.
    for (i32 i = 0; i < 2; i++) AllocateArea();
    Area* room = &Areas.records[1];
    const f32 lo[3] = {-2, -3, 6}, hi[3] = {2, 0, 10};
    for (i32 k = 0; k < 3; k++) room->boxMin[k] = lo[k], room->boxMax[k] = hi[k];
    // A box for the outside too, whose far edges would cross the screen's middle column.
    const f32 outLo[3] = {-50, -10, 5}, outHi[3] = {50, 5, 60};
    for (i32 k = 0; k < 3; k++) Areas.records[0].boxMin[k] = outLo[k], Areas.records[0].boxMax[k] = outHi[k];
    // Wound so that its normal faces the camera at z = 0.
    const f32 door[4][3] = {{-1, -2, 6}, {-1, 0, 6}, {1, 0, 6}, {1, -2, 6}};
    AddPortal(0, 1, door);
    PlacePlayer(0, 0, 0, 0, 0);
    ShowDebugInfo = 0;
    ShowAreasAndPortals = 1;
    FillScreen(0);
    RenderFrame();
    EXPECT_EQ(CameraArea, 0);
    EXPECT_TRUE(Areas.records[1].visible);
    EXPECT_GT(CountOf(0xF81F), 50);
    // The room's box (its near top edge crosses the middle column at y = 70), not the
    // outside's (its far edges would at y = 87 and 147).
    EXPECT_EQ(PixelAt(160, 70), 0x0AFA);
    for (i32 y : {86, 87, 88, 146, 147, 148}) EXPECT_NE(PixelAt(160, y), 0x0AFA) << y;
}

// ---- The debug text ----

namespace {

// The seventeen lines after "[Player]": four of the player, "[Control]", twelve of the keys.
constexpr i32 kPanelLines = 17;
struct Panel {
    const char* lines[kPanelLines];
    u16 colours[kPanelLines];
};

// The panel drawn by hand from its layout rules: "[Player]" at (8, 8), the next line at
// y = Lh + 12, each further line Lh + 4 lower, "[Control]" Lh + 8 below the line before;
// the build line at (W - width - 8, H - Lh - 8).
void DrawPanelByHand(const Panel& panel, const char* buildLine) {
    const i32 lh = SystemFont.lineHeight;
    DrawText(8, 8, "[Player]", -1, &SystemFont, 0xFFFF);
    i32 y = lh + 12;
    for (i32 i = 0; i < kPanelLines; i++) {
        if (i == 4) y += 4;
        DrawText(8, y, panel.lines[i], -1, &SystemFont, panel.colours[i]);
        y += lh + 4;
    }
    i32 width = MeasureText(buildLine, -1, &SystemFont);
    DrawText(kW - width - 8, kH - lh - 8, buildLine, -1, &SystemFont, 0xFFFF);
}

Panel StartPanel(void) {
    Panel p = {{"- Position: x=1.0, y=0.0, z=2.5", "- Ground level: 0.0 (stone)", "- Camera level: -1.75",
                "- Area: outside", "[Control]", "- [Backspace] Bullet time", "- [F1] Toggle debug info",
                "- [F2] Wireframe: No", "- [F3] Show colliders: No", "- [F4] Show areas and portals: No",
                "- [F5] Fullbright: No", "- [F6] Show occlusion buffer: No", "- [F7] Show LUTs: No",
                "- [F8] Freeze portal culling: No", "- [F9] Light dithering: No",
                "- [F10] Texture filtering: No", "- [F11] Texture dithering: No"},
               {}};
    for (u16& c : p.colours) c = 0xFFFF;
    return p;
}

}  // namespace

TEST_F(Debug, DebugTextLinesFollowTheSwitchesAndThePlayer) {
    struct Case {
        const char* name;
        void (*set)(void);
        void (*expect)(Panel*);
    };
    const Case cases[] = {
        // The switches as they start: the F5 and F8 lines read "No".
        {"at start", [] {}, [](Panel*) {}},
        {"F8 pressed once",
         [] { VisibilityUpdate = 0; },
         [](Panel* p) {
             p->lines[13] = "- [F8] Freeze portal culling: Yes";
             p->colours[13] = 0xFFF0;
         }},
        {"every other switch flipped",
         [] {
             ShowDebugInfo = 0;
             Wireframe = ShowColliders = ShowAreasAndPortals = ShowOcclusionBuffer = ShowLuts = 1;
             LightingEnabled = 0;
             Settings.lightDithering = Settings.textureInterpolation = Settings.textureDithering = 1;
         },
         [](Panel* p) {
             p->lines[7] = "- [F2] Wireframe: Yes";
             p->lines[8] = "- [F3] Show colliders: Yes";
             p->lines[9] = "- [F4] Show areas and portals: Yes";
             p->lines[10] = "- [F5] Fullbright: Yes";
             p->lines[11] = "- [F6] Show occlusion buffer: Yes";
             p->lines[12] = "- [F7] Show LUTs: Yes";
             p->lines[14] = "- [F9] Light dithering: Yes";
             p->lines[15] = "- [F10] Texture filtering: Yes";
             p->lines[16] = "- [F11] Texture dithering: Yes";
         }},
        {"backspace held", [] { KeyState[VK_BACK] = 2; }, [](Panel* p) { p->colours[5] = 0xFFF0; }},
        {"in the air over an unknown material",
         [] {
             Player.onGround = 0;
             Player.verticalSpeed = -4.25f;
             Player.groundLevel = 1.5f;
             Player.groundMaterial = 9;
         },
         [](Panel* p) {
             p->lines[0] = "- Position: x=1.0, y=0.0, z=2.5 (in air, vel: -4.2)";
             p->lines[1] = "- Ground level: 1.5 (unknown)";
         }},
        {"inside a nested area, crouched on tiles",
         [] {
             CameraArea = 2;
             BspWalkResult = 3;
             Player.cameraHeight = 0.95f;
             Player.groundMaterial = 5;
         },
         [](Panel* p) {
             p->lines[1] = "- Ground level: 0.0 (ceramic)";
             p->lines[2] = "- Camera level: -0.95";
             p->lines[3] = "- Area: 2 (BSP tree iterations: 3)";
         }},
    };
    BuildDate = "Mar  7 2031";
    for (const Case& c : cases) {
        RestoreDefaults();
        memset(KeyState, 0, sizeof KeyState);
        PlacePlayer(1.0f, 0.0f, 2.5f, 0, 0);
        Player.onGround = 1;
        Player.verticalSpeed = 0;
        Player.groundLevel = 0.0f;
        Player.groundMaterial = 0;
        Player.cameraHeight = 1.75f;
        CameraArea = 0;
        c.set();
        FillScreen(0);
        DrawDebugText();
        std::vector<u16> drawn = Snapshot();

        Panel panel = StartPanel();
        c.expect(&panel);
        FillScreen(0);
        DrawPanelByHand(panel, "Build date: Mar  7 2031");
        EXPECT_TRUE(drawn == Snapshot()) << c.name;
    }
    CameraArea = 0;
}

// A font record whose line height the loader would refuse lays the panel and the tables'
// labels out as at the nearest line height it allows.
TEST_F(Debug, DebugTextWithAnAbsurdLineHeightIsLaidOutAsTheNearestAllowed) {
    const struct {
        i32 lineHeight, laidOutAs;
    } cases[] = {{-2147483647 - 1, 0}, {-5, 0}, {1000000000, kLargestLineHeight}, {2147483647, kLargestLineHeight}};
    PlacePlayer(1.0f, 0.0f, 2.5f, 0, 0);
    const i32 fontHeight = SystemFont.lineHeight;
    for (const auto& c : cases) {
        std::vector<u16> pictures[2];
        for (i32 k = 0; k < 2; k++) {
            SystemFont.lineHeight = k ? c.laidOutAs : c.lineHeight;
            FillScreen(0);
            DrawDebugText();
            DrawTablesView();
            pictures[k] = Snapshot();
        }
        EXPECT_TRUE(pictures[0] == pictures[1]) << c.lineHeight;
        EXPECT_GT(CountOf(0xFFFF), 0) << c.lineHeight;
    }
    SystemFont.lineHeight = fontHeight;
}

TEST_F(Debug, BuildDateIsTheCompilersMonthDayAndYear) {
    // "Mmm dd yyyy": a month name, a day padded with a blank below 10, a four-digit year.
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::string date = savedDate;
    ASSERT_EQ(date.size(), 11u) << date;
    bool month = false;
    for (const char* m : kMonths) month = month || date.compare(0, 3, m) == 0;
    EXPECT_TRUE(month) << date;
    EXPECT_EQ(date[3], ' ');
    EXPECT_TRUE(date[4] == ' ' || (date[4] >= '1' && date[4] <= '3')) << date;
    EXPECT_TRUE(date[5] >= '0' && date[5] <= '9') << date;
    EXPECT_EQ(date[6], ' ');
    for (i32 i = 7; i < 11; i++) EXPECT_TRUE(date[i] >= '0' && date[i] <= '9') << date;
    EXPECT_GE(std::stoi(date.substr(7)), 2024);
}

// ---- The tables ----

TEST_F(Debug, TablesViewShowsEachTableAsGreysWithLabels) {
    FillScreen(0);
    DrawTablesView();
    struct Probe {
        i32 table, row, column;
        u16 colour;
    };
    const Probe probes[] = {
        {0, 63, 31, 0xFFFF},  // Lum[63][31] = 31
        {0, 0, 31, 0x8000},   // Lum[0][31] = 0
        {1, 0, 31, 0xFFFF},   // Dim[0][31] = 31
        {1, 63, 31, 0x8000},  // Dim[63][31] = 0
        {2, 0, 5, 0x8421},    // Tmp R[0][c] = 1 for c >= 1
        {3, 40, 31, (u16)(0x8000 + 23 * 0x0421)},  // Tmp B[40][31] = 23
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PixelAt(kW - 160 + 40 * p.table + p.column, 8 + p.row), p.colour)
            << p.table << " " << p.row << " " << p.column;
    // Each tile is 32 x 64: the columns between tiles and the row below are left alone.
    for (i32 t = 0; t < 4; t++) {
        EXPECT_EQ(PixelAt(kW - 160 + 40 * t + 32, 40), 0) << t;
        EXPECT_EQ(PixelAt(kW - 160 + 40 * t + 5, 72), 0) << t;
    }
    std::vector<u16> drawn = Snapshot();
    FillScreen(0);
    const char* labels[4] = {"Lum.", "Dim.", "Tmp. R", "Tmp. B"};
    for (i32 t = 0; t < 4; t++) DrawText(kW - 160 + 40 * t, SystemFont.lineHeight + 72, labels[t], -1, &SystemFont, 0xFFFF);
    for (i32 y = 73; y < kH; y++)
        for (i32 x = 0; x < kW; x++) ASSERT_EQ(drawn[(size_t)y * kW + x], PixelAt(x, y)) << x << ", " << y;
}

TEST_F(Debug, TablesViewOnANarrowScreenDrawsWhatFits) {
    UseScreen(100, 40);
    BuildPatternFont(&SystemFont);
    DrawTablesView();
    // Tile 1 begins at x = 100 - 160 + 40 = -20: its column 25 is screen column 5.
    EXPECT_EQ(Framebuffer[(size_t)39 * 100 + 5], FadeColour(Dim[31][25]));
}

// ---- The frame's order ----

TEST_F(Debug, TextComesAfterTheHudAndTheAreasViewAndTheTablesAfterTheText) {
    // Outside, before a wide portal whose top edge crosses the screen at y = 30, through
    // the panel's first player line (rows 25 to 34).
    for (i32 i = 0; i < 2; i++) AllocateArea();
    const f32 wide[4][3] = {{-3, -2.5f, 2}, {-3, -1.0f, 2}, {3, -1.0f, 2}, {3, -2.5f, 2}};
    AddPortal(0, 1, wide);
    PlacePlayer(1.0f, 0.0f, 0.0f, 0, 0);
    Player.onGround = 1;
    ShowAreasAndPortals = 1;
    ShowDebugInfo = 0;
    // The HUD's message line at (24, 24), grey as it fades out.
    BuildPatternFont(&DialogueFont);
    GameTime = 10.0f;
    ShowMessage("A message line under the panel");
    GameTime = 12.9f;
    const u16 fading = FadeColour(15);
    FillScreen(0);
    RenderFrame();
    std::vector<u16> under = Snapshot();
    ShowDebugInfo = 1;
    ShowLuts = 1;
    FillScreen(0);
    RenderFrame();
    std::vector<u16> frame = Snapshot();
    FillScreen(0);
    DrawDebugText();
    std::vector<u16> panel = Snapshot();

    i32 overLines = 0, overMessage = 0, overTables = 0;
    for (i32 y = 0; y < kH; y++) {
        for (i32 x = 0; x < kW; x++) {
            size_t i = (size_t)y * kW + x;
            if (!panel[i]) continue;
            const bool inTiles = x >= kW - 160 && y >= 8 && y < 72 && (x - (kW - 160)) % 40 < 32;
            if (inTiles) {
                overTables++;
                EXPECT_NE(frame[i], panel[i]) << "the tables cover the text at " << x << ", " << y;
            } else {
                overLines += under[i] == 0xF81F;
                overMessage += under[i] == fading;
                EXPECT_EQ(frame[i], panel[i]) << "the text is covered at " << x << ", " << y;
            }
        }
    }
    EXPECT_GT(overLines, 0) << "the portal edge must run through the text for this to tell";
    EXPECT_GT(overMessage, 0) << "the message must run through the text for this to tell";
    EXPECT_GT(overTables, 0) << "the tables must reach the text for this to tell";
}
