// The look-up tables and per-vertex lighting with the portal walk.
#include <gtest/gtest.h>

#include <cstring>

#include "content/resources.h"
#include "core/clock.h"
#include "render/lighting.h"
#include "render/models.h"
#include "render/tables.h"
#include "render_fixture.h"

namespace {

// The default normal points up, since y grows downwards.
RenderVertex At(f32 x, f32 y, f32 z, f32 nx = 0, f32 ny = -1, f32 nz = 0) {
    RenderVertex v = {};
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    v.normal[0] = nx, v.normal[1] = ny, v.normal[2] = nz;
    return v;
}

class Lighting : public ::testing::Test {
  protected:
    void SetUp() override { UseScreen(16, 16); }
    void TearDown() override { RestoreDefaults(); }
};

}  // namespace

// ---- Tables ----

TEST(LightTables, EdgeRowsAndValues) {
    BuildLightTables();
    for (i32 c = 0; c < 32; c++) {
        // Row 0 of Dim leaves a channel as it is and row 63 takes it to black, while row 63 of Lum
        // passes it whole.
        EXPECT_EQ(Dim[0][c], c);
        EXPECT_EQ(Dim[63][c], 0);
        EXPECT_EQ(Lum[63][c], c);
        // With 64 rows there is no single middle one, so both 31 and 32 have to be neutral.
        for (i32 r : {31, 32}) {
            EXPECT_EQ(TmpR[r][c], c) << r;
            EXPECT_EQ(TmpB[r][c], c) << r;
        }
        // The cold end leaves at most 1 of red and nearly doubles blue: 5 becomes 9, 15 becomes
        // 29, and from 16 on blue is full.
        EXPECT_EQ(TmpR[0][c], c == 0 ? 0 : 1);
        EXPECT_EQ(TmpB[0][c], c < 16 ? (c == 0 ? 0 : 2 * c - 1) : 31) << c;
    }
    // Half of 31 is rounded up in one table and down in the other, so the pair still adds up to
    // 31.
    EXPECT_EQ(Lum[32][31], 16);
    EXPECT_EQ(Dim[32][31], 15);
}

TEST(LightTables, WarmTintRow40) {
    BuildLightTables();
    // Red is raised by a quarter and blue lowered by a quarter: 16 becomes 20 and 12. Halves go up
    // in red (2 gives 2.5, so 3) and down in blue (2 gives 1.5, so 1). Red would pass 31 from 25
    // on and is held there.
    const u8 red[32] = {0, 1, 3, 4, 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, 18, 19,
                        20, 21, 23, 24, 25, 26, 28, 29, 30, 31, 31, 31, 31, 31, 31, 31};
    const u8 blue[32] = {0, 1, 1, 2, 3, 4, 4, 5, 6, 7, 7, 8, 9, 10, 10, 11,
                         12, 13, 13, 14, 15, 16, 16, 17, 18, 19, 19, 20, 21, 22, 22, 23};
    for (i32 c = 0; c < 32; c++) {
        EXPECT_EQ(TmpR[40][c], red[c]) << c;
        EXPECT_EQ(TmpB[40][c], blue[c]) << c;
    }
}

TEST(LightTables, BlendSumsNeverCarry) {
    // A sum above 31 would not fit a five-bit channel and would spill into the next one of a
    // packed pixel. The two tables therefore have to round in opposite directions, which is
    // checked for every row and every pair of values.
    BuildLightTables();
    for (i32 a = 0; a < 64; a++)
        for (i32 d = 0; d < 32; d++)
            for (i32 s = 0; s < 32; s++) ASSERT_LE(Dim[a][d] + Lum[a][s], 31) << a << " " << d << " " << s;
}

// ---- Falloff, direction and the early return ----

TEST_F(Lighting, RadiusGivesNothingTheLightItselfGivesItsIntensity) {
    // The falloff is 1 - d * d / (r * r): at distance 1 of radius 2 it is 0.75, at the radius
    // exactly 0.
    AddLight(0, 0, 0, 2.0f, 0.7f, -1);
    RenderVertex edge = At(2, 0, 0), centre = At(0, 0, 0), half = At(1, 0, 0);
    EXPECT_EQ(LightAtPoint(&edge, -1, 0), 0.0f);
    EXPECT_EQ(LightAtPoint(&centre, -1, 0), 0.7f);
    EXPECT_EQ(LightAtPoint(&half, -1, 0), 0.75f * 0.7f);
}

TEST_F(Lighting, DirectionalLightBehindTheSurfaceAddsNothing) {
    // The light stands one unit along the facing normal, so the direction factor is 1 and the
    // falloff 1 - 1 / 16. For the surface turned away the factor is negative and has to be held at
    // 0, or the light would darken it.
    AddLight(0, -1, 0, 4.0f, 1.0f, -1, 1);
    RenderVertex facing = At(0, 0, 0, 0, -1, 0), away = At(0, 0, 0, 0, 1, 0), sideways = At(0, 0, 0, 1, 0, 0);
    EXPECT_FLOAT_EQ(LightAtPoint(&facing, -1, 0), 1.0f * (1.0f - 1.0f / 16));
    EXPECT_EQ(LightAtPoint(&away, -1, 0), 0.0f);
    EXPECT_EQ(LightAtPoint(&sideways, -1, 0), 0.0f);
}

TEST_F(Lighting, TwoLightsOfPointSixGiveOneAndStopTheWalk) {
    // The first two add up to 1.2, which is held at 1. Were the third added, the result could not
    // be 1, so the order of these calls matters.
    AddLight(0, 0, 0, 10.0f, 0.6f, -1);
    AddLight(0, 0, 0, 10.0f, 0.6f, -1);
    AddLight(0, 0, 0, 10.0f, -5.0f, -1);  // never reached
    RenderVertex p = At(0, 0, 0);
    EXPECT_EQ(LightAtPoint(&p, -1, 0), 1.0f);
}

TEST_F(Lighting, DynamicLightsFollowTheirInterpolatedPositionAndIntensity) {
    i32 index = AddDynamicLight();
    Light* l = &DynamicLights.records[index];
    l->radius = 4.0f;
    // Halfway between the two positions the light stands on the vertex, with intensity 0.4. At
    // alpha 0 it is still 2 away: 0.2 * (1 - 4 / 16) = 0.15.
    l->previousPosition[0] = -2.0f, l->position[0] = 2.0f;
    l->previousIntensity = 0.2f, l->intensity = 0.6f;
    RenderVertex p = At(0, 0, 0);
    RenderAlpha = 0.5f;
    EXPECT_FLOAT_EQ(LightAtPoint(&p, -1, 1), 0.4f);
    EXPECT_EQ(LightAtPoint(&p, -1, 0), 0.0f);  // the static table is empty
    RenderAlpha = 0.0f;
    EXPECT_FLOAT_EQ(LightAtPoint(&p, -1, 1), 0.2f * (1.0f - 4.0f / 16));
}

// ---- Areas and portals ----

TEST_F(Lighting, ALightInAnotherAreaReachesOnlyThroughAPortalChain) {
    RoomScene scene = BuildRoomScene();
    (void)scene;
    // Drops the scene's own static lights, so that the light added next is the only source.
    StaticLights.count = 0;
    AddLight(5.0f, -1.5f, 13.0f, 9.0f, 1.0f, 2);
    // Both points lie within the radius of 9, so only the portal tells them apart. The line from
    // the second one meets the plane z = 10 at x = 1 + 4 * 0.4 = 2.6, outside the opening.
    RenderVertex throughDoor = At(5.0f, -1.5f, 8.0f), besideDoor = At(1.0f, -1.5f, 8.0f);
    EXPECT_GT(LightAtPoint(&throughDoor, 1, 0), 0.0f);
    EXPECT_EQ(LightAtPoint(&besideDoor, 1, 0), 0.0f);
    // Out of every area, the wall does not matter.
    EXPECT_GT(LightAtPoint(&besideDoor, -1, 0), 0.0f);
    // Light does not pass a portal along its normal: from room B toward room A's lamp side
    // the portal of B is crossed, the one of A is not.
    f32 from[3] = {5.0f, -1.5f, 8.0f}, to[3] = {5.0f, -1.5f, 13.0f}, hit[3];
    EXPECT_EQ(SegmentCrossesPortal(from, to, &Portals.records[scene.portalAB], hit), 1);
    EXPECT_FLOAT_EQ(hit[2], 10.0f);
    EXPECT_EQ(SegmentCrossesPortal(to, from, &Portals.records[scene.portalAB], hit), 0);
}

TEST_F(Lighting, PortalEdgesCountAsInside) {
    BuildRoomScene();
    const Portal* p = &Portals.records[0];
    f32 hit[3];
    // The opening begins at x = 4: a segment exactly there passes, one a hundredth beside it does
    // not.
    f32 onEdge[2][3] = {{4.0f, -1.0f, 9.0f}, {4.0f, -1.0f, 11.0f}};
    f32 outside[2][3] = {{3.99f, -1.0f, 9.0f}, {3.99f, -1.0f, 11.0f}};
    EXPECT_EQ(SegmentCrossesPortal(onEdge[0], onEdge[1], p, hit), 1);
    EXPECT_EQ(SegmentCrossesPortal(outside[0], outside[1], p, hit), 0);
    // Too short to reach the plane.
    f32 shortEnd[3] = {5.0f, -1.0f, 9.5f};
    EXPECT_EQ(SegmentCrossesPortal(onEdge[0], shortEnd, p, hit), 0);
}

TEST_F(Lighting, PortalsThatLoopBackDoNotRecurseForever) {
    // Two areas whose portals face each other in one plane: the walk ends.
    for (i32 i = 0; i < 3; i++) AllocateArea();
    const f32 a[4][3] = {{0, -1, 0}, {0, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    // Both portals fill the same opening and lead to each other's area, so the walk can step from
    // 1 to 2 and back again.
    AddPortal(1, 2, a);
    AddPortal(2, 1, a);
    f32 from[3] = {0.5f, 0, -1}, to[3] = {0.5f, 0, 1};
    // Neither portal leads to area 0, so the answer is 0; what matters is that the call returns at
    // all.
    EXPECT_EQ(LightReachesArea(1, 0, from, to), 0);
}

// ---- Lights gathered for a box ----

// Over the lights gathered for a box, every point inside it is lit to the bit as by all the
// lights; lights whose sphere misses the box are left out, those that reach it are kept.
TEST_F(Lighting, LightsGatheredForABoxLightItsPointsAsAllTheLights) {
    const f32 boxMin[3] = {-1, -1, -1}, boxMax[3] = {1, 2, 1};
    const struct {
        f32 x, y, z, radius, intensity;
        i32 directional, kept;  // kept: 1 must be, 0 must not be, -1 either
    } lights[] = {
        {3, 0, 0, 2, 0.5f, 0, -1},          // touches the face x = 1 exactly: adds nothing there
        {3, 0, 0, 2.001f, 0.5f, 0, 1},      // reaches just past the face
        {0, 5, 0, 2.5f, 0.9f, 0, 0},        // 3 above the top
        {2, 3, 2, 1.7320508f, 0.4f, 0, -1}, // the corner exactly at the radius
        {2, 3, 2, 1.74f, 0.4f, 1, 1},
        {0.5f, 0.5f, 0.5f, 1, 0.3f, 1, 1},  // inside, directional
        {100, 100, 100, 50, 1, 0, 0},
    };
    const i32 total = (i32)(sizeof(lights) / sizeof(lights[0]));
    for (i32 dynamic = 0; dynamic < 2; dynamic++) {
        StaticLights.count = 0;
        DynamicLights.count = 0;
        for (const auto& l : lights) {
            if (!dynamic) {
                AddLight(l.x, l.y, l.z, l.radius, l.intensity, -1, l.directional);
                continue;
            }
            // Moving from 1 below to the place, intensity from 0.1 up.
            i32 index = AddDynamicLight();
            ASSERT_GE(index, 0);
            Light* d = &DynamicLights.records[index];
            d->radius = l.radius, d->directional = l.directional, d->area = -1;
            d->previousPosition[0] = l.x, d->previousPosition[1] = l.y + 1, d->previousPosition[2] = l.z;
            d->position[0] = l.x, d->position[1] = l.y, d->position[2] = l.z;
            d->previousIntensity = 0.1f, d->intensity = l.intensity;
        }
        RenderAlpha = 1.0f;
        PlacedLight placed[sizeof(lights) / sizeof(lights[0])];
        i32 count = GatherLights(dynamic, boxMin, boxMax, placed);
        ASSERT_LE(count, total);
        const AppendList<Light>* table = dynamic ? &DynamicLights : &StaticLights;
        for (i32 i = 0; i < total; i++) {
            i32 found = 0;
            for (i32 j = 0; j < count; j++) found |= placed[j].light == &table->records[i];
            if (lights[i].kept >= 0) {
                EXPECT_EQ(found, lights[i].kept) << "light " << i << ", dynamic " << dynamic;
            }
        }
        for (i32 j = 1; j < count; j++) EXPECT_LT(placed[j - 1].light, placed[j].light) << "kept in table order";
        // Points on a grid over the box, faces and corners included, with several normals.
        const f32 normals[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0.6f, -0.8f}};
        i32 lit = 0;
        for (i32 a = 0; a <= 4; a++)
            for (i32 b = 0; b <= 4; b++)
                for (i32 c = 0; c <= 4; c++)
                    for (const auto& n : normals) {
                        RenderVertex p = At(-1 + 0.5f * (f32)a, -1 + 0.75f * (f32)b, -1 + 0.5f * (f32)c, n[0], n[1], n[2]);
                        f32 all = LightAtPoint(&p, -1, dynamic);
                        f32 gathered = LightAtPointFrom(&p, -1, placed, count);
                        lit += all > 0.0f;
                        ASSERT_EQ(memcmp(&all, &gathered, sizeof(f32)), 0)
                            << "point " << a << "," << b << "," << c << ", dynamic " << dynamic;
                    }
        EXPECT_GT(lit, 0);
    }
}
