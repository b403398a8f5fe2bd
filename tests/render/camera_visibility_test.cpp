// The frame's camera and projection, boxes carried by poses, and the visibility passes:
// camera area, portal traversal and the draw list.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/player.h"
#include "game/state.h"
#include "render/camera.h"
#include "render/render.h"
#include "render/visibility.h"
#include "render_fixture.h"
#include "view/view.h"

namespace {

// These tests write to global state such as the player, the settings and the screen. TearDown runs
// even when an ASSERT leaves a test early, so the restore does not depend on the body finishing.
class Frame : public ::testing::Test {
  protected:
    void TearDown() override { RestoreDefaults(); }
};

// The camera at the origin looking along +z, with the constants of a w x h screen.
void StraightCamera(f32 x = 0, f32 y = 0, f32 z = 0, f32 yaw = 0, f32 pitch = 0) {
    // The y axis points down and the eye sits the camera height above the player's position, so
    // the player goes 1.75 below the wanted eye point.
    PlacePlayer(x, y + 1.75f, z, yaw, pitch);
    RenderFrame();
}

// After the position come the sine and cosine of yaw, then of pitch; 0 and 1 mean no turn.
Pose Translation(f32 x, f32 y, f32 z) { return {{x, y, z}, 0.0f, 1.0f, 0.0f, 1.0f}; }

}  // namespace

// ---- Screen constants, mouse look, projection ----

TEST_F(Frame, TheFrameIsDescribedFromTheGameState) {
    UseScreen(64, 48);
    Entity* p = &Entities.records[Player.entity];
    // Halfway between the two ticks the eye must be at z = 2 + (6 - 2) * 0.5 = 4.
    p->previousPosition[2] = 2, p->position[2] = 6;
    p->yaw = 0.5f, p->pitch = -0.25f;
    Player.previousCameraHeight = Player.cameraHeight = 1.5f;
    RenderAlpha = 0.5f;
    CurrentFov = 1.25f;
    // The flags get mixed values, and showColliders is left alone, so that one copied into the
    // wrong field is likely to show.
    Wireframe = 1, LightingEnabled = 0, VisibilityUpdate = 0, ShowLuts = 1;
    Player.useTarget = 3, Player.useTargetSince = 2.5f;
    RenderFrame();
    EXPECT_EQ(CurrentFrame.eye[0], 0.0f);
    EXPECT_EQ(CurrentFrame.eye[1], -1.5f);
    EXPECT_EQ(CurrentFrame.eye[2], 4.0f);
    EXPECT_EQ(CurrentFrame.yaw, 0.5f);
    EXPECT_EQ(CurrentFrame.pitch, -0.25f);
    EXPECT_EQ(CurrentFrame.fov, 1.25f);
    EXPECT_EQ(CurrentFrame.wireframe, 1);
    EXPECT_EQ(CurrentFrame.showColliders, 0);
    EXPECT_EQ(CurrentFrame.lightingEnabled, 0);
    EXPECT_EQ(CurrentFrame.visibilityUpdate, 0);
    EXPECT_EQ(CurrentFrame.showLuts, 1);
    EXPECT_EQ(CurrentFrame.highlightEntity, 3);
    EXPECT_EQ(CurrentFrame.highlightSince, 2.5f);
    Player.useTarget = -1;
}

// The renderer draws the description it is handed, wherever the player stands.
TEST_F(Frame, TheSceneIsDrawnFromItsDescriptionAlone) {
    UseScreen(64, 48);
    BuildRoomScene();
    RenderFrame();
    // Both the description and the camera are copied by value, because the second draw writes the
    // globals again.
    const FrameDescription described = CurrentFrame;
    const std::vector<u16> picture(Framebuffer, Framebuffer + 64 * 48);
    const CameraState camera = Camera;
    // A different fill keeps pixels left over from the first draw from passing as the second
    // picture.
    FillScreen(0x1234);
    PlacePlayer(-40, 3, 9, 2.0f, 1.0f);
    DrawScene(&described);
    EXPECT_EQ(std::vector<u16>(Framebuffer, Framebuffer + 64 * 48), picture);
    for (i32 k = 0; k < 3; k++) EXPECT_EQ(Camera.position[k], camera.position[k]);
    EXPECT_EQ(Camera.pose.sinYaw, camera.pose.sinYaw);
    EXPECT_EQ(Camera.pose.cosPitch, camera.pose.cosPitch);
    EXPECT_EQ(Camera.focal, camera.focal);
    // Drawing must not move the player back to where the description was taken.
    EXPECT_EQ(Entities.records[Player.entity].position[0], -40.0f);
}

// The scale is the screen height, and the square it spans is centred: (640 - 480) / 2 = 80 columns
// on the left.
TEST_F(Frame, ScreenConstantsOf640By480) {
    UseScreen(640, 480);
    StraightCamera();
    EXPECT_EQ(Camera.scale, 480.0f);
    EXPECT_EQ(Camera.xOffset, 80.0f);
    EXPECT_EQ(Camera.yOffset, 0.0f);
    EXPECT_EQ(Camera.aspectX, 1.3333334f);
    EXPECT_EQ(Camera.aspectY, 1.0f);
    EXPECT_FLOAT_EQ(Camera.focal, 1.0f);
    // A point is inside a plane when the dot product is not negative, so the side planes admit |x|
    // up to 1.3333 times the depth. The screen edge is at 320 / 480 = 0.6667 times the depth: the
    // planes are twice as wide as the view.
    const f32 planes[5][3] = {{Camera.focal, 0, 1.3333334f}, {-Camera.focal, 0, 1.3333334f}, {0, -Camera.focal, 1},
                              {0, Camera.focal, 1}, {0, 0, 1}};
    for (i32 i = 0; i < 5; i++)
        for (i32 k = 0; k < 3; k++) EXPECT_EQ(Camera.viewPlanes[i][k], planes[i][k]) << i << k;
}

// At a quarter of the tick x is 1 and the camera height 1.25, which is subtracted because up is
// negative.
TEST_F(Frame, TheEyeHeightRaisesTheInterpolatedCamera) {
    UseScreen(64, 48);
    Entity* p = &Entities.records[Player.entity];
    p->previousPosition[0] = 0, p->position[0] = 4;
    p->previousPosition[1] = 0, p->position[1] = 0;
    Player.previousCameraHeight = 1.0f, Player.cameraHeight = 2.0f;
    RenderAlpha = 0.25f;
    RenderFrame();
    EXPECT_EQ(Camera.position[0], 1.0f);
    EXPECT_EQ(Camera.position[1], -1.25f);
}

// The deltas count centre minus pointer, so rightward motion is negative: -10 turns the yaw by
// +0.01, or 0.001 radians a unit. Pitch stops at a quarter turn either way, with positive looking
// down.
TEST_F(Frame, MouseLookClampsThePitch) {
    UseScreen(64, 48);
    MouseCaptured = 1;
    MouseDeltaY = -100000.0f;  // far downward
    MouseDeltaX = -10.0f;      // a little to the right
    RenderFrame();
    const Entity* p = &Entities.records[Player.entity];
    EXPECT_EQ(p->pitch, 1.5707964f);
    EXPECT_FLOAT_EQ(p->yaw, 0.01f);
    MouseDeltaY = 1e9f;
    RenderFrame();
    EXPECT_EQ(p->pitch, -1.5707964f);
    MouseCaptured = 0;
    MouseDeltaX = MouseDeltaY = 0.0f;
}

// On success x and y become screen coordinates and z keeps the depth: (0 / 2 + 0.5) * 48 + 8 = 32.
// A refused point is left untouched, and depth 0 is refused because it would be divided by.
TEST_F(Frame, ProjectPointNeedsPositiveDepth) {
    UseScreen(64, 48);
    StraightCamera();
    f32 ahead[3] = {0, 0, 2}, behind[3] = {1, 2, -3}, onPlane[3] = {1, 0, 0};
    EXPECT_EQ(ProjectPoint(ahead), 1);
    EXPECT_EQ(ahead[0], 32.0f);
    EXPECT_EQ(ahead[1], 24.0f);
    EXPECT_EQ(ahead[2], 2.0f);
    EXPECT_EQ(ProjectPoint(behind), 0);
    EXPECT_EQ(behind[0], 1.0f);
    EXPECT_EQ(ProjectPoint(onPlane), 0);
}

TEST_F(Frame, ProjectSegmentClipsAtTheNearDepth) {
    UseScreen(64, 48);
    StraightCamera();
    f32 a[3] = {1, 0, -1}, b[3] = {1, 0, 1};
    ASSERT_EQ(ProjectSegment(a, b), 1);
    EXPECT_EQ(a[2], kNearDepth);
    EXPECT_FLOAT_EQ(a[0], (1.0f * (1.0f / kNearDepth) + 0.5f) * 48.0f + 8.0f);  // far off screen
    EXPECT_EQ(b[2], 1.0f);
    // One end is in front of the eye but closer than the near depth, the other is behind, so
    // nothing remains to draw and the ends stay unprojected.
    f32 c[3] = {0, 0, 0.005f}, d[3] = {1, 0, -2};
    EXPECT_EQ(ProjectSegment(c, d), 0);
    EXPECT_EQ(c[2], 0.005f);
    // An end exactly at the near depth is kept as it is.
    f32 e[3] = {0.01f, 0, 0.01f}, f[3] = {0, 0, 1};
    ASSERT_EQ(ProjectSegment(e, f), 1);
    // The comparison is exact, so the expected value multiplies by the reciprocal of the depth; a
    // direct division could round differently.
    EXPECT_EQ(e[0], (0.01f * (1.0f / 0.01f) + 0.5f) * 48.0f + 8.0f);
}

// ---- Boxes ----

TEST(Boxes, TransformBoxWithNoTurnOnlyTranslatesExactly) {
    f32 box[6] = {-0.1f, -0.2f, -0.3f, 0.7f, 0.9f, 1.1f};
    // Near 1e6 a float moves in steps of 0.0625, so going through a centre and half size could
    // round differently from adding the offset to each bound.
    Pose pose = Translation(1e6f, 0.3f, -7.0f);
    TransformBox(box, &pose);
    const f32 expected[6] = {-0.1f + 1e6f, -0.2f + 0.3f, -0.3f - 7.0f, 0.7f + 1e6f, 0.9f + 0.3f, 1.1f - 7.0f};
    for (i32 k = 0; k < 6; k++) EXPECT_EQ(box[k], expected[k]) << k;
}

TEST(Boxes, TransformBoxEnclosesATurnedBox) {
    f32 box[6] = {0, 0, 0, 2, 1, 4};
    // The turn reverses one axis: the old maximum z of 4 gives the new minimum x, 10 - 4 = 6. The
    // bounds therefore have to be sorted again after turning.
    Pose pose = {{10, 0, 0}, 1.0f, 0.0f, 0.0f, 1.0f};  // yaw 90 degrees
    TransformBox(box, &pose);
    // x' = -z, z' = x: the box spans x 6..10, z 0..2.
    const f32 expected[6] = {6, 0, 0, 10, 1, 2};
    for (i32 k = 0; k < 6; k++) EXPECT_FLOAT_EQ(box[k], expected[k]) << k;
}

TEST(Boxes, BoxScreenRectRoundsOutward) {
    f32 box[6] = {-1, -1, 2, 1, 1, 4};
    i32 r[4];
    // With scale 100 and x offset 10, the left edge is (-0.5 + 0.5) * 100 + 10 = 10. The far face
    // spans only +-0.25 and falls inside.
    BoxScreenRect(box, r, 1.0f, 100.0f, 10.0f, 0.0f);
    // Nearest face at z = 2 spans +-0.5: the rectangle is 10..110 by 0..100.
    EXPECT_EQ(r[0], 10);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[2], 110);
    EXPECT_EQ(r[3], 100);
}

// ---- Camera area and BSP ----

TEST_F(Frame, PointInBspCountsNodesAndGivesUpAt99) {
    UseScreen(16, 16);
    BspTree tree = {};
    std::vector<BspNode> nodes(120);
    // All nodes share the plane z = 0 and chain through their front children, so a point in front
    // visits every node up to the child 0 that ends the walk. The result is the number of nodes
    // visited, or 0 for a point outside.
    for (i32 i = 0; i < 120; i++) nodes[i] = {{0, 0, 1}, 0.0f, i + 1 < 120 ? i + 1 : 0, 0};
    tree.nodes = nodes.data();
    f32 p[3] = {0, 0, 1}, q[3] = {0, 0, -1};
    tree.nodeCount = 99;
    nodes[98].frontChild = 0;
    EXPECT_EQ(PointInBsp(&tree, 0, p), 99);
    EXPECT_EQ(PointInBsp(&tree, 0, q), 0);
    // Linking the chain up again makes the walk from the root longer than the limit, which is
    // reported like a point outside. The limit counts steps, not indices: starting at node 30
    // leaves 90 nodes and succeeds.
    nodes[98].frontChild = 99;
    tree.nodeCount = 120;
    EXPECT_EQ(PointInBsp(&tree, 0, p), 0);  // would need a hundredth node
    EXPECT_EQ(PointInBsp(&tree, 30, p), 90);
}

TEST_F(Frame, TheCameraAreaIncludesTheBoxFacesAndFallsBackToZero) {
    UseScreen(64, 48);
    BuildRoomScene();
    StraightCamera(5, -1, 0);  // exactly on room A's front face
    EXPECT_EQ(CameraArea, 1);
    EXPECT_EQ(BspWalkResult, 1);
    StraightCamera(5, -1, 15);
    EXPECT_EQ(CameraArea, 2);
    // z = 25 lies beyond both rooms, so no area claims the camera.
    StraightCamera(5, -1, 25);
    EXPECT_EQ(CameraArea, 0);
}

// ---- Doors and portals ----

TEST_F(Frame, ADoorPortalOpensAtExactlyOneDegree) {
    UseScreen(64, 48);
    RoomScene scene = BuildRoomScene();
    Entity* door = &Entities.records[scene.doorEntity];
    const Portal* portal = &Portals.records[scene.portalAB];
    // The yaws bracket one degree, pi / 180, on both sides of zero: just under it still counts as
    // closed, and from there on the door is open.
    struct { f32 yaw; i32 closed; } cases[] = {
        {0.0f, 1}, {0.017453291f, 1}, {-0.017453291f, 1}, {0.017453292f, 0}, {-0.017453292f, 0}, {1.2f, 0},
    };
    for (auto c : cases) {
        // Both ends of the interpolation are set, so the drawn yaw is the same whatever
        // RenderAlpha holds.
        door->yaw = door->previousYaw = c.yaw;
        EXPECT_EQ(DoorIsClosed(portal), c.closed) << c.yaw;
        StraightCamera(5, -1, 2);
        EXPECT_EQ(Portals.records[scene.portalAB].closed, c.closed) << c.yaw;
        EXPECT_EQ(Areas.records[2].visible, 1 - c.closed) << c.yaw;
    }
}

TEST_F(Frame, APortalSeenFromBehindIsNotPassed) {
    UseScreen(64, 48);
    RoomScene scene = BuildRoomScene();
    StraightCamera(5, -1, 2);
    EXPECT_EQ(PortalFacesCamera(&Portals.records[scene.portalAB]), 1);
    // Standing in room B looking back, room A is reached through B's own portal only.
    StraightCamera(5, -1, 15, 3.1415927f);
    EXPECT_EQ(CameraArea, 2);
    EXPECT_EQ(Areas.records[1].visible, 1);
    // A portal leads one way only, so from beyond its plane it must not face the camera, even
    // though the doorway itself is in view.
    EXPECT_EQ(PortalFacesCamera(&Portals.records[scene.portalAB]), 0);
}

TEST_F(Frame, APortalStraddlingTheEyeIsClampedToTheScreen) {
    UseScreen(64, 48);
    RoomScene scene = BuildRoomScene();
    StraightCamera(5, -1.5f, 10.0f);
    // The eye lies in the portal plane: every corner at depth 0 gives the whole screen.
    i32 r[4];
    EXPECT_EQ(ProjectPortal(&Portals.records[scene.portalAB], r), 1);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[2], 64);
    // Half a unit before it, looking across: corners behind the eye are cut at depth 0.
    StraightCamera(5, -1.5f, 9.5f, 1.5707964f);
    // Corners behind the eye would come out mirrored if they were simply divided by their depth.
    // The columns only have to stay on the screen, while the rows must cover its full height.
    ASSERT_EQ(ProjectPortal(&Portals.records[scene.portalAB], r), 1);
    EXPECT_GE(r[0], 0);
    EXPECT_LE(r[2], 64);
    EXPECT_EQ(r[1], 0);
    EXPECT_EQ(r[3], 48);
}

TEST_F(Frame, AnAreaReachedThroughTwoPortalsGetsTheUnion) {
    UseScreen(64, 48);
    for (i32 i = 0; i < 3; i++) AllocateArea();
    Areas.records[1] = {};
    const f32 box[6] = {-10, -10, -10, 10, 10, 0.5f};
    for (i32 k = 0; k < 3; k++) Areas.records[1].boxMin[k] = box[k], Areas.records[1].boxMax[k] = box[k + 3];
    Bsp.nodeCount = 1;
    Bsp.nodes = (BspNode*)calloc(1, sizeof(BspNode));
    // A zero plane gives 0 for every point, which counts as in front, so the area's box alone
    // decides where the camera is.
    Bsp.nodes[0] = {{0, 0, 0}, 0, 0, 0};  // everything inside
    // Two windows in the plane z = 4 facing the camera, left and right of the centre.
    const f32 left[4][3] = {{-3, -1, 4}, {-3, 1, 4}, {-2, 1, 4}, {-2, -1, 4}};
    const f32 right[4][3] = {{1, -0.5f, 4}, {1, 0.5f, 4}, {2, 0.5f, 4}, {2, -0.5f, 4}};
    AddPortal(1, 2, left);
    AddPortal(1, 2, right);
    StraightCamera(0, 0, 0);
    ASSERT_EQ(CameraArea, 1);
    ASSERT_EQ(Areas.records[2].visible, 1);
    i32 a[4], b[4];
    ProjectPortal(&Portals.records[0], a);
    ProjectPortal(&Portals.records[1], b);
    // The left window is the taller one, rows 12 to 36 against 18 to 30, so it supplies the left,
    // top and bottom of the union; the right window supplies only the right edge.
    const i32* r = Areas.records[2].screenRect;
    EXPECT_EQ(r[0], a[0]);
    EXPECT_EQ(r[1], a[1]);
    EXPECT_EQ(r[2], b[2]);
    EXPECT_EQ(r[3], a[3]);
    EXPECT_LT(b[1], b[3]);
}

TEST_F(Frame, WithVisibilityUpdateOffTheLastAreasStay) {
    UseScreen(64, 48);
    BuildRoomScene();
    StraightCamera(5, -1, 2);
    ASSERT_EQ(Areas.records[2].visible, 1);
    VisibilityUpdate = 0;
    StraightCamera(5, -1, 2, 3.1415927f);  // facing away: the doorway is behind
    EXPECT_EQ(Areas.records[2].visible, 1);
    // The same view with updates on hides the area, which shows that only the setting kept it
    // visible before.
    VisibilityUpdate = 1;
    StraightCamera(5, -1, 2, 3.1415927f);
    EXPECT_EQ(Areas.records[2].visible, 0);
}

// ---- The draw list ----

TEST_F(Frame, TheDrawListSkipsRemovedAndModelless) {
    UseScreen(64, 48);
    ModelBuilder b;
    f32 lo[3] = {-0.5f, -0.5f, -0.5f}, hi[3] = {0.5f, 0.5f, 0.5f};
    b.Box(lo, hi, 1.0f);
    ResourceHandle model = b.Finish();
    i32 seen = AddEntity(model, 0, 0, 5);
    i32 removed = AddEntity(model, 0, 0, 6);
    i32 none = AddEntity(0, 0, 0, 7);
    i32 behind = AddEntity(model, 0, 0, -5);
    // At depth 5 the doubled plane passes x = 6.67, so this box, from 5.5 to 6.5, is kept although
    // it is off the screen.
    i32 besideButWithinDoubledPlanes = AddEntity(model, 6.0f, 0, 5);  // screen edge at x = 2.5
    // This one starts at 11.5, while even at its far face, depth 5.5, the plane only reaches 7.33.
    i32 farBeside = AddEntity(model, 12.0f, 0, 5);
    Entities.records[removed].removed = 1;
    for (i32 e : {seen, removed, none, behind, besideButWithinDoubledPlanes, farBeside}) AddUnassignedObject(e);
    StraightCamera(0, 0, 0);
    std::vector<i32> listed;
    for (i32 i = 0; i < DrawList.count; i++) listed.push_back(DrawList.items[i].entity);
    EXPECT_EQ(listed, (std::vector<i32>{seen, besideButWithinDoubledPlanes}));
    // Objects assigned to no area are listed with -1; the box is in world space, so its near side
    // is 5 - 0.5 = 4.5.
    EXPECT_EQ(DrawList.items[0].area, -1);
    EXPECT_EQ(DrawList.items[0].worldBox[2], 4.5f);
}

TEST_F(Frame, DrawItemsArePlacedAtTheInterpolatedPose) {
    UseScreen(64, 48);
    ModelBuilder b;
    f32 lo[3] = {-0.5f, -0.5f, -0.5f}, hi[3] = {0.5f, 0.5f, 0.5f};
    b.Box(lo, hi, 1.0f);
    i32 e = AddEntity(b.Finish(), 0, 0, 5);
    Entities.records[e].previousPosition[0] = -1.0f;
    Entities.records[e].position[0] = 1.0f;
    Entities.records[e].previousYaw = 0.0f;
    Entities.records[e].yaw = 1.0f;
    AddUnassignedObject(e);
    RenderAlpha = 0.75f;
    StraightCamera(0, 0, 0);
    ASSERT_EQ(DrawList.count, 1);
    EXPECT_EQ(DrawList.items[0].pose.position[0], 0.5f);
    // The angle is interpolated before the sine is taken; blending the sines instead would give
    // 0.63 rather than 0.68.
    EXPECT_EQ(DrawList.items[0].pose.sinYaw, sinf(0.75f));
}

// ---- The death screen ----

TEST_F(Frame, TheDeathScreenShiftsEveryPixelAndBlinksDead) {
    UseScreen(64, 48);
    BuildPatternFont(&DialogueFont);
    Player.dead = 1;
    Player.timeMark = 3.0f;
    // Measured from the time mark, the text is off in the first second and on in the next, and so
    // on: 4.5 is 1.5 seconds after death and shows it.
    struct { f32 time; i32 text; } cases[] = {{3.5f, 0}, {4.5f, 1}, {5.5f, 0}, {6.9f, 1}};
    for (auto c : cases) {
        // Each round starts from a fresh fill, because the effect shifts whatever the framebuffer
        // already holds. A left shift by ten bits takes 0x001F to 0x7C00 and 0x03E0 to 0x8000.
        FillScreen(0x001F);  // pure blue
        Framebuffer[0] = 0x03E0;                                  // pure green
        GameTime = c.time;
        RenderFrame();
        EXPECT_EQ(Framebuffer[0], 0x8000) << c.time;  // black (bit 15 is not shown)
        EXPECT_EQ(Framebuffer[1], 0x7C00) << c.time;  // pure red
        i32 white = 0;
        // Neither shifted colour is 0xFFFF, so any such pixel comes from the text.
        for (i32 i = 0; i < 64 * 48; i++) white += Framebuffer[i] == 0xFFFF;
        EXPECT_EQ(white > 0, c.text == 1) << c.time;
    }
}
