// Ray casts, sphere sweeps, capsule overlaps and the player's move on small fixture models.
#include <gtest/gtest.h>

#include <cmath>

#include "collision_fixture.h"
#include "game/collision.h"
#include "game/player.h"

namespace {

class Collision : public ::testing::Test {
  protected:
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ClearWorld(); }
};

// A floor face at height y (facing up, -y) over x, z in [-size, size].
i32 PlaceFloor(f32 y, i32 material = kMaterialStone, f32 size = 5.0f) {
    FixtureModel m;
    AddQuad(&m, {-size, y, -size}, {size, y, -size}, {size, y, size}, {-size, y, size}, {0, -1, 0});
    EndCollider(&m, material);
    return PlaceModel(m);
}

// A wall in the plane z = z0 facing -z (toward the origin), x in [-5, 5], y in [top, bottom].
i32 PlaceWallZ(f32 z0, f32 top = -5.0f, f32 bottom = 5.0f) {
    FixtureModel m;
    AddQuad(&m, {-5, top, z0}, {5, top, z0}, {5, bottom, z0}, {-5, bottom, z0}, {0, 0, -1});
    EndCollider(&m, kMaterialStone);
    return PlaceModel(m);
}

void ExpectVector(const f32* v, f32 x, f32 y, f32 z, f32 tolerance = 1e-5f) {
    EXPECT_NEAR(v[0], x, tolerance);
    EXPECT_NEAR(v[1], y, tolerance);
    EXPECT_NEAR(v[2], z, tolerance);
}

const f32 kDown[3] = {0, 1, 0};
const f32 kUp[3] = {0, -1, 0};
const f32 kForward[3] = {0, 0, 1};

// ---------------------------------------------------------------------------------------
// RayCast

TEST_F(Collision, RayHitsTheNearestFaceFromEitherSide) {
    i32 floor = PlaceFloor(0.0f, kMaterialWood);
    PlaceFloor(1.0f, kMaterialMetal);
    const f32 above[3] = {0.5f, -2.0f, 0.5f};
    ContactRecord c = RayCast(above, kDown, 10.0f);
    ASSERT_EQ(c.hit, 1);
    EXPECT_FLOAT_EQ(c.distance, 2.0f);
    ExpectVector(c.point, 0.5f, 0.0f, 0.5f);
    ExpectVector(c.normal, 0, -1, 0);
    EXPECT_EQ(c.entity, floor);
    EXPECT_EQ(c.material, kMaterialWood);

    // Double-sided: from below the metal floor comes first and keeps its own face normal.
    const f32 below[3] = {0.5f, 3.0f, 0.5f};
    c = RayCast(below, kUp, 10.0f);
    ASSERT_EQ(c.hit, 1);
    EXPECT_FLOAT_EQ(c.distance, 2.0f);
    EXPECT_EQ(c.material, kMaterialMetal);
    ExpectVector(c.normal, 0, -1, 0);
}

TEST_F(Collision, RayMissesBeyondItsMaximumAndKeepsTheMaximum) {
    PlaceFloor(0.0f);
    const f32 above[3] = {0, -2.0f, 0};
    ContactRecord c = RayCast(above, kDown, 1.5f);
    EXPECT_EQ(c.hit, 0);
    EXPECT_EQ(c.distance, 1.5f);
    EXPECT_EQ(c.entity, 0);
    ExpectVector(c.point, 0, 0, 0, 0);
}

TEST_F(Collision, RayStartingOnAFaceDoesNotHitIt) {
    PlaceFloor(0.0f);
    const f32 on[3] = {0.25f, 0.0f, 0.25f};
    EXPECT_EQ(RayCast(on, kDown, 5.0f).hit, 0);
    EXPECT_EQ(RayCast(on, kUp, 5.0f).hit, 0);
}

TEST_F(Collision, HitCloserThanATenThousandthEndsTheSearch) {
    // The first entity's face is 0.00005 away; a later entity's face is nearer still but is
    // never looked at.
    const f32 origin[3] = {0, -0.00005f, 0};
    i32 first = PlaceFloor(0.0f);
    i32 nearer = PlaceFloor(-0.00003f);
    ContactRecord c = RayCast(origin, kDown, 5.0f);
    ASSERT_EQ(c.hit, 1);
    EXPECT_EQ(c.entity, first);
    EXPECT_NEAR(c.distance, 0.00005f, 1e-6f);

    // A first hit at 0.0002 does not stop it: the nearer face wins.
    Entities.records[first].position[1] = 0.00015f;
    c = RayCast(origin, kDown, 5.0f);
    EXPECT_EQ(c.entity, nearer);
}

TEST_F(Collision, RemovedAndModelLessEntitiesBlockNothing) {
    i32 floor = PlaceFloor(0.0f);
    const f32 above[3] = {0, -1.0f, 0};
    Entities.records[floor].removed = 1;
    EXPECT_EQ(RayCast(above, kDown, 5.0f).hit, 0);
    Entities.records[floor].removed = 0;
    Entities.records[floor].model = 0;
    EXPECT_EQ(RayCast(above, kDown, 5.0f).hit, 0);
    const f32 a[3] = {0, -1.0f, 0}, b[3] = {0, 1.0f, 0};
    EXPECT_EQ(CapsuleOverlap(a, b, 0.35f).hit, 0);
    EXPECT_EQ(SphereSweep(a, 0.35f, kDown, 5.0f).hit, 0);
}

TEST_F(Collision, ColliderBoxPrunesItsTriangles) {
    // The collider's box is moved away from its triangles: they are never tested.
    i32 floor = PlaceFloor(0.0f);
    ModelCollider* c = &Models.records[Entities.records[floor].model].colliders[0];
    c->boxMin[1] = c->boxMax[1] = 10.0f;
    const f32 above[3] = {0, -1.0f, 0};
    EXPECT_EQ(RayCast(above, kDown, 5.0f).hit, 0);
}

// Results come back in world space whatever the entity's pose.
struct PoseCase {
    const char* name;
    Point position;
    f32 yaw, pitch;
    Point origin, direction;
    f32 distance;
    Point normal;
};

TEST_F(Collision, RayThroughTurnedAndMovedModels) {
    // Model space: a wall in the plane z = 2 facing -z.
    const PoseCase cases[] = {
        {"unturned", {0, 0, 0}, 0.0f, 0.0f, {0, 0, 0}, {0, 0, 1}, 2.0f, {0, 0, -1}},
        {"moved", {0, 0, 1}, 0.0f, 0.0f, {0, 0, 0}, {0, 0, 1}, 3.0f, {0, 0, -1}},
        // Yaw a quarter turn: model +z becomes world -x, the wall stands at x = -2.
        {"yaw 90", {0, 0, 0}, 1.5707964f, 0.0f, {0, 0, 0}, {-1, 0, 0}, 2.0f, {1, 0, 0}},
        {"yaw 90 moved", {3, 0, 0}, 1.5707964f, 0.0f, {0, 0, 0}, {1, 0, 0}, 1.0f, {1, 0, 0}},
        // Pitch a quarter turn: model +z becomes world -y (up), the wall is a ceiling at y = -2.
        {"pitch 90", {0, 0, 0}, 0.0f, 1.5707964f, {0, 0, 0}, {0, -1, 0}, 2.0f, {0, 1, 0}},
    };
    for (const PoseCase& t : cases) {
        SCOPED_TRACE(t.name);
        ResetWorld();
        FixtureModel m;
        AddQuad(&m, {-5, -5, 2}, {5, -5, 2}, {5, 5, 2}, {-5, 5, 2}, {0, 0, -1});
        EndCollider(&m, kMaterialCeramic);
        PlaceModel(m, t.position, t.yaw, t.pitch);
        ContactRecord c = RayCast(t.origin.data(), t.direction.data(), 10.0f);
        ASSERT_EQ(c.hit, 1);
        EXPECT_NEAR(c.distance, t.distance, 1e-5f);
        ExpectVector(c.normal, t.normal[0], t.normal[1], t.normal[2]);
        EXPECT_EQ(c.material, kMaterialCeramic);
    }
}

// ---------------------------------------------------------------------------------------
// SphereSweep

TEST_F(Collision, SphereStopsWhereItsSurfaceTouchesAFrontFace) {
    PlaceWallZ(2.0f);
    const f32 centre[3] = {0, 0, 0};
    ContactRecord c = SphereSweep(centre, 0.35f, kForward, 5.0f);
    ASSERT_EQ(c.hit, 1);
    EXPECT_NEAR(c.distance, 1.65f, 1e-5f);
    ExpectVector(c.normal, 0, 0, -1);
    ExpectVector(c.point, 0, 0, 2.0f);
    EXPECT_EQ(SphereSweep(centre, 0.35f, kForward, 1.6f).hit, 0);
}

TEST_F(Collision, SweepTouchingAtOnceEndsTheSearch) {
    // The first wall is touched after 0.00005; a later, nearer one is never looked at.
    const f32 centre[3] = {0, 0, 2.0f - 0.35f - 0.00005f};
    i32 first = PlaceWallZ(2.0f);
    i32 nearer = PlaceWallZ(2.0f - 0.00003f);
    ContactRecord c = SphereSweep(centre, 0.35f, kForward, 1.0f);
    ASSERT_EQ(c.hit, 1);
    EXPECT_EQ(c.entity, first);
    EXPECT_NEAR(c.distance, 0.00005f, 2e-6f);
    // From further away the nearer wall wins.
    const f32 back[3] = {0, 0, 1.0f};
    EXPECT_EQ(SphereSweep(back, 0.35f, kForward, 1.0f).entity, nearer);
}

TEST_F(Collision, SphereIsNotStoppedByParallelBackOrAlreadyCutFaces) {
    PlaceWallZ(2.0f);
    struct Case {
        const char* name;
        Point centre, direction;
    } cases[] = {
        {"parallel", {0, 0, 1.5f}, {1, 0, 0}},
        {"away", {0, 0, 1.5f}, {0, 0, -1}},
        {"back face", {0, 0, 3.0f}, {0, 0, -1}},
        {"already cutting the plane", {0, 0, 1.8f}, {0, 0, 1}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(SphereSweep(t.centre.data(), 0.35f, t.direction.data(), 5.0f).hit, 0);
    }
}

TEST_F(Collision, SphereCatchesATopEdge) {
    // The wall's top edge is at y = -1; the centre passes 0.2 above it.
    PlaceWallZ(2.0f, -1.0f, 1.0f);
    const f32 centre[3] = {0, -1.2f, 0};
    ContactRecord c = SphereSweep(centre, 0.35f, kForward, 5.0f);
    ASSERT_EQ(c.hit, 1);
    f32 rise = sqrtf(0.35f * 0.35f - 0.2f * 0.2f);
    EXPECT_NEAR(c.distance, 2.0f - rise, 1e-4f);
    ExpectVector(c.normal, 0, -0.2f / 0.35f, -rise / 0.35f, 1e-4f);
    // 0.4 above, it clears the edge.
    const f32 higher[3] = {0, -1.4f, 0};
    EXPECT_EQ(SphereSweep(higher, 0.35f, kForward, 5.0f).hit, 0);
}

TEST_F(Collision, SphereCatchesACornerBeyondTheEdgeEnds) {
    // A single triangle whose corner (1, -1, 2) sticks up; the sphere passes beside and above
    // both edges that meet there and can only touch the corner.
    FixtureModel m;
    AddTriangle(&m, {-1, 1, 2}, {1, -1, 2}, {1, 1, 2});
    EndCollider(&m, kMaterialStone);
    PlaceModel(m);
    // Wound facing +z; the sweep comes from beyond and moves toward -z.
    const f32 centre[3] = {1.2f, -1.2f, 5.0f};
    const f32 back[3] = {0, 0, -1};
    ContactRecord c = SphereSweep(centre, 0.35f, back, 10.0f);
    ASSERT_EQ(c.hit, 1);
    f32 along = sqrtf(0.35f * 0.35f - 0.08f);
    EXPECT_NEAR(c.distance, 3.0f - along, 1e-4f);
}

// ---------------------------------------------------------------------------------------
// CapsuleOverlap

TEST_F(Collision, CapsuleCrossingAFaceGetsItsRadiusAndTheFaceNormal) {
    PlaceFloor(0.0f, kMaterialCarpet);
    const f32 high[3] = {0, -0.5f, 0}, low[3] = {0, 0.5f, 0};
    for (i32 flip = 0; flip < 2; flip++) {
        ContactRecord c = flip ? CapsuleOverlap(low, high, 0.35f) : CapsuleOverlap(high, low, 0.35f);
        ASSERT_EQ(c.hit, 1);
        EXPECT_FLOAT_EQ(c.distance, 0.35f);
        ExpectVector(c.normal, 0, -1, 0);
        EXPECT_EQ(c.material, kMaterialCarpet);
    }
}

// The face normal is n / |n|, divided: scaling by 1 / |n| differs in the last bit for this
// tilted triangle, and the push-out moves the player by it.
TEST_F(Collision, CapsuleCrossingATiltedFaceGetsTheNormalDividedByItsLength) {
    FixtureModel m;
    AddTriangle(&m, {0, 0, 0}, {0.5f, 0, 0}, {0, 0.5f, 1.75f});
    EndCollider(&m, kMaterialStone);
    PlaceModel(m);
    const f32 n[3] = {0.0f, -(0.5f * 1.75f), 0.5f * 0.5f};  // (v1 - v0) x (v2 - v0)
    const f32 length = sqrtf(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    ASSERT_NE(n[1] * (1.0f / length), n[1] / length);  // the case tells the two apart
    const f32 above[3] = {0.15f, -0.2f, 0.55f}, below[3] = {0.15f, 0.4f, 0.55f};
    ContactRecord c = CapsuleOverlap(above, below, 0.35f);
    ASSERT_EQ(c.hit, 1);
    EXPECT_EQ(c.distance, 0.35f);
    EXPECT_EQ(c.normal[0], n[0] / length);
    EXPECT_EQ(c.normal[1], n[1] / length);
    EXPECT_EQ(c.normal[2], n[2] / length);
}

TEST_F(Collision, CapsuleNearAFaceIsPushedOutByItsDepth) {
    PlaceFloor(0.0f);
    struct Case {
        const char* name;
        Point start, end;
        i32 hit;
        f32 depth;
        Point normal;
    } cases[] = {
        {"end above the face", {0, -2.0f, 0}, {0, -0.25f, 0}, 1, 0.25f, {0, -1, 0}},
        {"end below the face", {0, 2.0f, 0}, {0, 0.25f, 0}, 1, 0.25f, {0, 1, 0}},
        {"lying over it", {-1, -0.125f, 0}, {1, -0.125f, 0}, 1, 0.375f, {0, -1, 0}},
        {"beside the edge", {5.25f, -1, 0}, {5.25f, 1, 0}, 1, 0.25f, {1, 0, 0}},
        {"just touching", {0, -2.0f, 0}, {0, -0.5f, 0}, 0, 0.0f, {0, 0, 0}},
        {"clear", {0, -2.0f, 0}, {0, -0.75f, 0}, 0, 0.0f, {0, 0, 0}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        ContactRecord c = CapsuleOverlap(t.start.data(), t.end.data(), 0.5f);
        ASSERT_EQ(c.hit, t.hit);
        EXPECT_NEAR(c.distance, t.depth, 1e-5f);
        ExpectVector(c.normal, t.normal[0], t.normal[1], t.normal[2]);
    }
}

TEST_F(Collision, DeepestContactWins) {
    PlaceFloor(0.0f, kMaterialStone);
    i32 deeper = PlaceFloor(-0.2f, kMaterialWood);
    PlaceFloor(-0.1f, kMaterialMetal);
    const f32 a[3] = {0, -2.0f, 0}, b[3] = {0, -0.6f, 0};
    ContactRecord c = CapsuleOverlap(a, b, 0.5f);
    ASSERT_EQ(c.hit, 1);
    EXPECT_EQ(c.entity, deeper);
    EXPECT_NEAR(c.distance, 0.1f, 1e-5f);
}

// ---------------------------------------------------------------------------------------
// MoveAndSlide

class Slide : public Collision {
  protected:
    void SetUp() override {
        Collision::SetUp();
        ASSERT_EQ(CreatePlayer(), 1);
        player = Player.entity;
    }
    f32* Position() { return Entities.records[player].position; }
    i32 player = 0;
};

TEST_F(Slide, FreeMoveTakesTheWholeDisplacement) {
    PlaceWallZ(10.0f);
    f32 d[3] = {0.3f, 0.1f, 0.4f};
    MoveAndSlide(player, d);
    ExpectVector(Position(), 0.3f, 0.1f, 0.4f);
    EXPECT_EQ(Player.contactCount, 0);
}

TEST_F(Slide, WallAtFortyFiveDegreesStopsASkinShortAndSlides) {
    PlaceWallZ(2.0f);
    Position()[2] = 1.5f;
    f32 d[3] = {0.3f, 0.0f, 0.3f};
    MoveAndSlide(player, d);
    // Both spheres reach the wall at centre z = 1.65; the body stops 0.01 short along the
    // way it was going, then slides the whole x part of the step.
    f32 diagonal = 0.70710678f;
    f32 travel = (0.15f / diagonal) - 0.01f;
    EXPECT_NEAR(Position()[2], 1.5f + travel * diagonal, 1e-5f);
    EXPECT_NEAR(Position()[0], travel * diagonal + 0.3f, 1e-5f);
    EXPECT_EQ(Position()[1], 0.0f);
    ASSERT_EQ(Player.contactCount, 1);
    ExpectVector(Player.contacts[0].normal, 0, 0, -1);
    ExpectVector(d, 0.3f, 0.0f, 0.0f);
}

TEST_F(Slide, CornerRecordsTwoContactsAndDropsTheRest) {
    // A wall ahead (z = 2) and a second one, -2x + z + 4 = 0, turned toward the first:
    // after sliding off the first the body runs into the second, and what is left of the
    // step, now along the second wall, is dropped.
    i32 ahead = PlaceWallZ(2.0f);
    FixtureModel m;
    AddQuad(&m, {2, -5, 0}, {2, 5, 0}, {4, 5, 4}, {4, -5, 4}, {-2, 0, 1});
    EndCollider(&m, kMaterialStone);
    i32 turned = PlaceModel(m);
    Position()[0] = 0.5f;
    Position()[2] = 1.6f;
    f32 d[3] = {3.0f, 0.0f, 0.6f};
    MoveAndSlide(player, d);
    ASSERT_EQ(Player.contactCount, 2);
    EXPECT_EQ(Player.contacts[0].entity, ahead);
    EXPECT_EQ(Player.contacts[1].entity, turned);
    ExpectVector(Player.contacts[1].normal, -2.0f / sqrtf(5.0f), 0, 1.0f / sqrtf(5.0f));
    // The step after the second slide is (0.6, 0, 1.2) and was not taken.
    ExpectVector(d, 0.6f, 0.0f, 1.2f, 1e-4f);
    f32 gap = (-2.0f * Position()[0] + Position()[2] + 4.0f) / sqrtf(5.0f) - 0.35f;
    EXPECT_NEAR(gap, 0.01f * 2.0f / sqrtf(5.0f), 1e-4f);
    EXPECT_LT(Position()[2], 1.65f);
}

TEST_F(Slide, WallsLeaveTheVerticalPartAlone) {
    PlaceWallZ(2.0f);
    Position()[2] = 1.5f;
    f32 d[3] = {0.0f, 0.2f, 0.3f};
    MoveAndSlide(player, d);
    ASSERT_EQ(Player.contactCount, 1);
    EXPECT_FLOAT_EQ(d[1], 0.2f);
    EXPECT_NEAR(d[2], 0.0f, 1e-6f);
    EXPECT_LT(Position()[2], 1.65f);
}

TEST_F(Slide, UpperSphereFollowsTheEyeHeight) {
    // A beam at head height: the standing body runs into it, the crouched body passes.
    PlaceBox({-5, -1.6f, 1.0f}, {5, -1.3f, 1.2f});
    f32 d[3] = {0, 0, 1.0f};
    MoveAndSlide(player, d);
    EXPECT_EQ(Player.contactCount, 1);
    EXPECT_LT(Position()[2], 0.66f);
    Position()[2] = 0.0f;
    Player.cameraHeight = 0.95f;
    f32 e[3] = {0, 0, 1.0f};
    MoveAndSlide(player, e);
    EXPECT_EQ(Player.contactCount, 0);
    EXPECT_FLOAT_EQ(Position()[2], 1.0f);
}

}  // namespace
