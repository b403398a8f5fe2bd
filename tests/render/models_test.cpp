// Animation sampling, skinning, clipping and model drawing: lighting cases, culling,
// translucency and the HUD's model in a rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "game/player.h"
#include "game/state.h"
#include "render/camera.h"
#include "render/models.h"
#include "render/rasterizer.h"
#include "render/render.h"
#include "render/tables.h"
#include "render_fixture.h"
#include "view/view.h"

namespace {

// The 64 x 48 screen is what the pixel numbers in these tests rest on: the centre pixel is index
// 24 * 64 + 32, and the view's square is 48 pixels wide, starting at column 8. Another size would
// need new indices and new expected rows.
class Models_ : public ::testing::Test {
  protected:
    void SetUp() override { UseScreen(64, 48); }
    void TearDown() override { RestoreDefaults(); }
};

// The top bit is set and each five-bit channel holds 16, mid-scale, so darkening has room to show.
// The top bit also keeps the texel from being 0, which DrawnPixels counts as not drawn.
u16 Grey(i32, i32) { return (u16)(0x8000 | 16 << 10 | 16 << 5 | 16); }

// One animation of one bone with keys at the given times, each key its own rotation about y.
Animation OneBone(std::vector<f32>& times, std::vector<BonePose>& keys) {
    // The animation only points into the two vectors. They must outlive it and must not grow after
    // this call, or the pointers dangle.
    Animation a = {};
    a.boneCount = 1;
    a.keyCount = (i32)times.size();
    a.keyTimes = times.data();
    a.keys = keys.data();
    return a;
}

// A unit quaternion for a turn about y: the sine of half the angle in the y place and its cosine
// last. Tests therefore compare against half angles; a yaw of 2.25 appears as sin(1.125).
BonePose YawKey(f32 angle, f32 tx = 0) { return {tx, 0, 0, 0, sinf(angle * 0.5f), 0, cosf(angle * 0.5f)}; }

// A quad facing the camera at the origin from depth z, one unit wide.
ResourceHandle FacingQuad(ResourceHandle texture, f32 z) {
    // The corners are in model space, so z adds to the depth of the pose or entity that carries
    // the quad. The direction passed to Quad names the side meant to be seen, which is what the
    // culling test depends on.
    ModelBuilder b;
    b.UseTexture(texture);
    f32 c[4][3] = {{-0.5f, -0.5f, z}, {0.5f, -0.5f, z}, {0.5f, 0.5f, z}, {-0.5f, 0.5f, z}};
    f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const f32 toCamera[3] = {0, 0, -1};
    b.Quad(c, uv, toCamera);
    return b.Finish();
}

// After the position come two sine and cosine pairs; 0, 1 in both means no turn.
Pose AtOrigin() { return {{0, 0, 0}, 0.0f, 1.0f, 0.0f, 1.0f}; }

// Counts pixels that differ from 0, so it needs FillScreen(0) beforehand and textures whose texels
// have the top bit set. Over a background such as 0x8000 it would count the whole screen.
i32 DrawnPixels() {
    i32 n = 0;
    for (i32 i = 0; i < FramebufferWidth * FramebufferHeight; i++) n += Framebuffer[i] != 0;
    return n;
}

// Renders a frame so that the camera and CurrentFrame are set up for the DrawModel calls that
// follow, then wipes what the frame painted. Tests change CurrentFrame after this call, not before
// it. The player stands at y 1.75 to bring the eye to y 0, since y grows downwards.
void LookFromOrigin() {
    PlacePlayer(0, 1.75f, 0, 0, 0);
    RenderFrame();
    FillScreen(0);
}

}  // namespace

// ---- Animation sampling ----

TEST(SampleAnimation, KeySearchLerpAndSlerp) {
    std::vector<f32> times = {0, 1, 2, 3, 4};
    std::vector<BonePose> keys = {YawKey(0, 0), YawKey(1, 2), YawKey(2, 4), YawKey(2.5f, 6), YawKey(0, 8)};
    Animation a = OneBone(times, keys);
    BonePose p;
    SampleAnimation(&a, 0.0f, &p);  // exactly key 0
    EXPECT_EQ(p.tx, 0.0f);
    EXPECT_EQ(p.qw, keys[0].qw);
    // The yaws 2 and 2.5 meet at 2.25. A plain lerp of the two quaternions would come out shorter
    // by cos(0.125), about 0.992, and miss the tolerance, so this also proves the slerp.
    SampleAnimation(&a, 2.5f, &p);  // halfway between keys 2 and 3
    EXPECT_FLOAT_EQ(p.tx, 5.0f);
    EXPECT_NEAR(p.qy, sinf(2.25f * 0.5f), 1e-5f);
    EXPECT_NEAR(p.qw, cosf(2.25f * 0.5f), 1e-5f);
    // 0.999 of the way from 6 to 8 is 7.998, inside the tolerance around 8.
    SampleAnimation(&a, 3.999f, &p);  // the last key is reached only as a limit
    EXPECT_NEAR(p.tx, 8.0f, 0.01f);
}

TEST(SampleAnimation, OppositeSignsTakeTheShortWay) {
    std::vector<f32> times = {0, 1};
    BonePose q = YawKey(0.4f);
    // A quaternion and its negation are the same rotation, but here the dot product with key 0 is
    // negative, about -0.98. The sampler has to flip a sign before blending; the halfway yaw is
    // then 0.2, hence the half angle 0.1 below, with the sign of key 0.
    BonePose negated = {0, 0, 0, -q.qx, -q.qy, -q.qz, -q.qw};
    std::vector<BonePose> keys = {YawKey(0.0f), negated};
    Animation a = OneBone(times, keys);
    BonePose p;
    SampleAnimation(&a, 0.5f, &p);
    EXPECT_NEAR(p.qy, sinf(0.1f), 1e-5f);
    EXPECT_NEAR(p.qw, cosf(0.1f), 1e-5f);
}

TEST(SampleAnimation, NearlyEqualKeysAreLerped) {
    std::vector<f32> times = {0, 1};
    // The half angles differ by 0.005, so the dot product is cos(0.005), about 0.9999875. Slerp
    // would divide by the sine of that tiny angle.
    std::vector<BonePose> keys = {YawKey(0.0f), YawKey(0.01f)};  // dot > 0.999962
    Animation a = OneBone(times, keys);
    BonePose p;
    SampleAnimation(&a, 0.25f, &p);
    // Compared exactly: the weights 0.75 and 0.25 have no rounding error, and the result must not
    // be renormalised afterwards.
    EXPECT_EQ(p.qy, 0.75f * keys[0].qy + 0.25f * keys[1].qy);
    EXPECT_EQ(p.qw, 0.75f * keys[0].qw + 0.25f * keys[1].qw);
}

// ---- Skinning ----

TEST(SkinVertex, WeightsRotateTheirOwnPositions) {
    BonePose poses[2] = {YawKey(1.5707964f, 10.0f), {0, 5, 0, 0, 0, 0, 1}};
    // Each weight names a bone, its share and a position in that bone's own space. Weight 0 stands
    // alone; weights 1 and 2 share one vertex between both bones.
    ModelWeight weights[3] = {{0, 1.0f, 0, 0, 1}, {0, 0.5f, 1, 0, 0}, {1, 0.5f, 1, 0, 0}};
    RenderVertex v = {};
    SkinVertex(&v, poses, weights, 0, 1);
    // A quarter turn about y carries +z to +x.
    EXPECT_NEAR(v.position[0], 11.0f, 1e-5f);
    EXPECT_NEAR(v.position[2], 0.0f, 1e-5f);
    // The last two arguments are the first weight and the number of weights. Bone 0 carries (1, 0,
    // 0) to (10, 0, -1) and bone 1 carries it to (1, 5, 0); half of each gives (5.5, 2.5, -0.5).
    SkinVertex(&v, poses, weights, 1, 2);
    EXPECT_NEAR(v.position[0], 0.5f * 10.0f + 0.5f * 1.0f, 1e-5f);
    EXPECT_NEAR(v.position[1], 2.5f, 1e-5f);
    EXPECT_NEAR(v.position[2], 0.5f * -1.0f, 1e-5f);
    // The leftover 7 shows that the position is started from zero on each call: with no weights
    // the result is 0, not the old value.
    v.position[0] = 7;
    SkinVertex(&v, poses, weights, 0, 0);
    EXPECT_EQ(v.position[0], 0.0f);
}

// ---- Clipping and helpers ----

TEST(ClipRenderTriangle, KeepsCutsOrDrops) {
    // One number goes into both the texture coordinate and the darkness, so the cut can be checked
    // to interpolate both.
    auto vertex = [](f32 x, f32 z, f32 u) {
        RenderVertex v = {};
        v.position[0] = x, v.position[2] = z, v.u = u, v.darkness = u;
        return v;
    };
    // Clipping works in place, and cutting off one corner turns three points into four, so the
    // array needs the fourth slot even when nothing is cut.
    RenderVertex inside[4] = {vertex(0, 1, 0), vertex(1, 2, 0), vertex(0, 3, 0)};
    EXPECT_EQ(ClipRenderTriangle(inside, 0.01f), 3);
    // A vertex exactly on the plane counts as behind it. If it were kept, this triangle would not
    // vanish.
    RenderVertex near[4] = {vertex(0, 0.01f, 0), vertex(1, 0.005f, 0), vertex(0, -1, 0)};
    EXPECT_EQ(ClipRenderTriangle(near, 0.01f), 0);
    RenderVertex oneBehind[4] = {vertex(0, -1, 0), vertex(1, 1, 1), vertex(-1, 1, 1)};
    ASSERT_EQ(ClipRenderTriangle(oneBehind, 0.01f), 4);
    // Order: the crossing on edge 0-1, vertex 1, vertex 2, the crossing on edge 2-0.
    EXPECT_NEAR(oneBehind[0].position[2], 0.01f, 1e-7f);  // interpolated, not set
    // The edge runs from depth -1 to 1 and is cut at 0.01, so the fraction is (0.01 + 1) / 2 =
    // 0.505, and the value goes from 0 to 1 along it.
    EXPECT_FLOAT_EQ(oneBehind[0].u, 1.01f / 2.0f);
    EXPECT_EQ(oneBehind[1].position[0], 1.0f);
    EXPECT_EQ(oneBehind[2].position[0], -1.0f);
    EXPECT_NEAR(oneBehind[3].position[2], 0.01f, 1e-7f);
    EXPECT_FLOAT_EQ(oneBehind[3].darkness, 1.01f / 2.0f);
}

TEST(PingPong, RunsUpAndBack) {
    // A full cycle is twice the span, 0.8 here. At 0.6 the value has come 0.2 back down from the
    // top; at 1.0 it is 0.2 into the second cycle.
    struct { f32 x, expected; } cases[] = {{0, 0.4f}, {0.2f, 0.6f}, {0.4f, 0.8f}, {0.6f, 0.6f}, {0.8f, 0.4f}, {1.0f, 0.6f}};
    for (auto c : cases) EXPECT_NEAR(PingPong(0.4f, 0.8f, c.x), c.expected, 1e-6f) << c.x;
}

TEST(EnvironmentMapUV, TheEyeStraightOnReflectsToTheCentre) {
    RenderVertex v = {};
    v.position[2] = 3;   // straight ahead of an unturned camera
    v.normal[2] = -1;    // facing it
    // The view direction (0, 0, 1) reflects off the normal (0, 0, -1) straight back to (0, 0, -1).
    // It has no sideways part, so the lookup lands in the middle of the map.
    EnvironmentMapUV(&v, 0, 1, 0, 1);
    EXPECT_FLOAT_EQ(v.u, 0.5f);
    EXPECT_FLOAT_EQ(v.v, 0.5f);
    v.normal[2] = 0, v.normal[0] = -1;  // seen edge-on: the reflection runs along the view
    EnvironmentMapUV(&v, 0, 1, 0, 1);
    EXPECT_FLOAT_EQ(v.u, 0.5f);
}

// ---- Drawing models ----

TEST_F(Models_, BackFacesAreCulledUnlessTwoSided) {
    ResourceHandle plain = MakeTexture(8, 8, Grey);
    ResourceHandle twoSided = MakeTexture(8, 8, Grey, kTextureTwoSided);
    LookFromOrigin();
    Pose pose = AtOrigin();
    i32 front = AddEntity(FacingQuad(plain, 2.0f), 0, 0, 0);
    DrawModel(front, &pose, -1);
    EXPECT_GT(DrawnPixels(), 0);
    // The turn negates z and the position adds 4, so the quad stands at 4 - 2 = 2 again. Only the
    // side that faces the camera has changed.
    Pose turned = {{0, 0, 4}, 0.0f, -1.0f, 0.0f, 1.0f};  // half a turn: seen from behind
    FillScreen(0);
    i32 back = AddEntity(FacingQuad(plain, 2.0f), 0, 0, 0);
    DrawModel(back, &turned, -1);
    EXPECT_EQ(DrawnPixels(), 0);
    i32 both = AddEntity(FacingQuad(twoSided, 2.0f), 0, 0, 0);
    DrawModel(both, &turned, -1);
    EXPECT_GT(DrawnPixels(), 0);
}

TEST_F(Models_, TheUseTargetPulsesWhateverTheLighting) {
    ResourceHandle t = MakeTexture(8, 8, Grey);
    LookFromOrigin();
    i32 e = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    CurrentFrame.highlightEntity = e;
    CurrentFrame.highlightSince = 1.0f;
    Pose pose = AtOrigin();
    // Reads the middle five-bit channel of the centre pixel, which is 16 in the undarkened
    // texture.
    auto centre = [] { return (Framebuffer[24 * 64 + 32] >> 5) & 31; };
    for (i32 lighting = 0; lighting < 2; lighting++) {
        CurrentFrame.lightingEnabled = lighting;
        GameTime = 1.0f;  // darkness 0.4: row 25
        // Depth is stored as 1 / z, so 0 is infinitely far. Resetting the pixel keeps the previous
        // drawing at this same depth from deciding whether this one shows.
        DepthBuffer[24 * 64 + 32] = 0;
        DrawModel(e, &pose, -1);
        // In whole numbers (16 * 25 + 32) / 64 is 6, leaving 10. For row 50 below it is 13,
        // leaving 3.
        EXPECT_EQ(centre(), 16 - (16 * 25 + 32) / 64) << lighting;
        GameTime = 1.8f;  // 0.8 seconds later: darkness 0.8, row 50
        DepthBuffer[24 * 64 + 32] = 0;
        DrawModel(e, &pose, -1);
        EXPECT_EQ(centre(), 16 - (16 * 50 + 32) / 64) << lighting;
    }
    CurrentFrame.highlightEntity = -1;
}

TEST_F(Models_, StaticLightIsCachedAtTheFirstLitDrawingOnly) {
    ResourceHandle t = MakeTexture(8, 8, Grey);
    LookFromOrigin();
    i32 e = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    i32 light = AddLight(0, 0, 1.0f, 4.0f, 1.0f, -1);
    Pose pose = AtOrigin();
    // The first drawing is unlit: it makes room for the entity in the cache but must leave the
    // entry invalid, or the later lit drawing would take light that was never computed.
    CurrentFrame.lightingEnabled = 0;
    DrawModel(e, &pose, -1);
    EXPECT_EQ(Framebuffer[24 * 64 + 32], 0x8000 | TmpR[40][16] << 10 | 16 << 5 | TmpB[40][16]);
    ASSERT_GT(LightCache.count, e);
    EXPECT_EQ(LightCache.entries[e].valid, 0u);
    CurrentFrame.lightingEnabled = 1;
    DepthBuffer[24 * 64 + 32] = 0;
    DrawModel(e, &pose, -1);
    EXPECT_EQ(LightCache.entries[e].valid, 1u);
    u16 lit = Framebuffer[24 * 64 + 32];
    // Switching the light off later changes nothing for this entity.
    StaticLights.records[light].intensity = 0.0f;
    DepthBuffer[24 * 64 + 32] = 0;
    DrawModel(e, &pose, -1);
    EXPECT_EQ(Framebuffer[24 * 64 + 32], lit);
    // The cache grows in steps of 16 entries, even though this test needs room for very few.
    EXPECT_EQ(LightCache.count % 16, 0);
}

TEST_F(Models_, TranslucentTrianglesWaitForTheirPass) {
    ResourceHandle t = MakeTexture(8, 8, Grey, kTextureTranslucent, 32);
    LookFromOrigin();
    i32 e = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    Pose pose = AtOrigin();
    // Starts the list empty, so the count below belongs to this quad alone: two triangles, keyed
    // by their depth of 2.
    Translucents.count = 0;
    DrawModel(e, &pose, -1);
    EXPECT_EQ(DrawnPixels(), 0);
    ASSERT_EQ(Translucents.count, 2);
    EXPECT_EQ(Translucents.triangles[0].key, 2.0f);
    EXPECT_EQ(Translucents.capacity, 1024);
    DrawTranslucent();
    EXPECT_GT(DrawnPixels(), 0);
    // Translucent triangles must leave no depth behind, or a pane would hide what is drawn behind
    // it later.
    for (i32 i = 0; i < 64 * 48; i++) EXPECT_EQ(DepthBuffer[i], 0.0f);
}

TEST_F(Models_, AFrameDrawsTranslucentTrianglesFarToNear) {
    // Two panes over a black background: the nearer one must end up on top.
    ResourceHandle red = MakeTexture(8, 8, [](i32, i32) -> u16 { return 0xFC00; }, kTextureTranslucent, 56);
    ResourceHandle green = MakeTexture(8, 8, [](i32, i32) -> u16 { return 0x83E0; }, kTextureTranslucent, 56);
    // The near pane is listed first on purpose. Drawn in list order, the red far pane would come
    // last and tint the pixel red; only sorting by depth puts green on top.
    i32 nearPane = AddEntity(FacingQuad(green, 0.0f), 0, 0, 2.0f);
    i32 farPane = AddEntity(FacingQuad(red, 0.0f), 0, 0, 3.0f);
    AddUnassignedObject(nearPane);
    AddUnassignedObject(farPane);
    LightingEnabled = 0;
    FillScreen(0x8000);
    PlacePlayer(0, 1.75f, 0, 0, 0);
    RenderFrame();
    u16 c = Framebuffer[24 * 64 + 32];
    EXPECT_GT((c >> 5) & 31, (c >> 10) & 31);
}

TEST_F(Models_, ANearClippedQuadStillDrawsAndAllNearDrawsNothing) {
    ResourceHandle t = MakeTexture(8, 8, Grey, kTextureTwoSided);
    LookFromOrigin();
    ModelBuilder b;
    b.UseTexture(t);
    // A floor strip from behind the eye to the front.
    f32 c[4][3] = {{-1, 0.5f, -1}, {1, 0.5f, -1}, {1, 0.5f, 3}, {-1, 0.5f, 3}};
    f32 uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // With y growing downwards, (0, -1, 0) points up. The strip lies 0.5 below the eye and runs
    // from depth -1 to 3, so its triangles cross the near plane and have to be cut.
    const f32 up[3] = {0, -1, 0};
    b.Quad(c, uv, up);
    i32 e = AddEntity(b.Finish(), 0, 0, 0);
    Pose pose = AtOrigin();
    DrawModel(e, &pose, -1);
    EXPECT_GT(DrawnPixels(), 0);
    FillScreen(0);
    i32 tooNear = AddEntity(FacingQuad(t, 0.005f), 0, 0, 0);
    DrawModel(tooNear, &pose, -1);
    EXPECT_EQ(DrawnPixels(), 0);
}

TEST_F(Models_, AnUnsampleableAnimationDrawsUnanimated) {
    ResourceHandle t = MakeTexture(8, 8, Grey);
    LookFromOrigin();
    i32 e = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    ResourceHandle h = AllocateAnimation();
    Animations.records[h].boneCount = 1;
    // A single key leaves no interval between two keys to sample in. The entity must still appear,
    // in its unanimated shape.
    Animations.records[h].keyCount = 1;
    Animations.records[h].keyTimes = (f32*)FixtureAlloc(sizeof(f32));
    Animations.records[h].keys = (BonePose*)FixtureAlloc(sizeof(BonePose));
    Entities.records[e].animation = h;
    Pose pose = AtOrigin();
    DrawModel(e, &pose, -1);
    EXPECT_GT(DrawnPixels(), 0);
}

TEST_F(Models_, DrawModelInRectClearsDepthOnlyInsideItsRectangle) {
    ResourceHandle t = MakeTexture(8, 8, Grey);
    // 100 is far nearer than the model's 1 / 4 = 0.25, so the model can show only where the call
    // clears the depth first. The rectangle starts at (10, 10) and is 16 pixels wide, so (5, 5)
    // must keep its 100.
    for (i32 i = 0; i < 64 * 48; i++) DepthBuffer[i] = 100.0f;
    ResourceHandle m = FacingQuad(t, 0.0f);
    Pose pose = {{0, 0, 4}, 0.0f, 1.0f, 0.0f, 1.0f};
    DrawModelInRect(m, &pose, 1.5707964f, 16.0f, 10.0f, 10.0f, 0.0f);
    // The quad spans 16 * (0.5 / 4 * 2) = 4 pixels around (18, 18).
    EXPECT_EQ(DepthBuffer[0], 100.0f);
    EXPECT_EQ(DepthBuffer[5 * 64 + 5], 100.0f);
    EXPECT_EQ(DepthBuffer[18 * 64 + 18], 0.25f);
    EXPECT_EQ(Framebuffer[18 * 64 + 18], 0x8000 | TmpR[31][16] << 10 | 16 << 5 | TmpB[31][16]);
}

TEST_F(Models_, WireframeOutlinesDrawnTrianglesAboveLaterOnes) {
    ResourceHandle t = MakeTexture(8, 8, Grey);
    LookFromOrigin();
    CurrentFrame.wireframe = 1;
    Pose pose = AtOrigin();
    i32 e = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    DrawModel(e, &pose, -1);
    // The quad spans x/z = +-0.25: columns 20..28 of the 48-pixel square at x offset 8.
    i32 white = 0, top = -1;
    for (i32 i = 0; i < 64 * 48; i++) {
        if (Framebuffer[i] != 0xFFFF) continue;
        white++;
        // The largest float is nearer than a real surface can be, which is how the lines stay on
        // top of whatever is drawn afterwards.
        EXPECT_EQ(DepthBuffer[i], 3.4028235e38f);
        if (top < 0) top = i / 64;
    }
    EXPECT_GT(white, 4 * 10);
    // The scan goes row by row, so the first white pixel gives the top edge: 0.25 * 48 = 12 rows
    // above the centre row 24.
    EXPECT_EQ(top, 12);
    // A nearer surface drawn afterwards does not cover the lines.
    CurrentFrame.wireframe = 0;
    // At depth 1 this quad reaches 24 pixels from the centre each way and covers the whole
    // outline, with a depth of 1 against the first quad's 0.5.
    i32 nearer = AddEntity(FacingQuad(t, 1.0f), 0, 0, 0);
    DrawModel(nearer, &pose, -1);
    i32 still = 0;
    for (i32 i = 0; i < 64 * 48; i++) still += Framebuffer[i] == 0xFFFF;
    EXPECT_EQ(still, white);
}

TEST_F(Models_, ACachedEntityGivenALargerModelIsLitAfresh) {
    ResourceHandle t = MakeTexture(8, 8, Grey);
    LookFromOrigin();
    AddLight(0, 0, 1.0f, 4.0f, 1.0f, -1);
    i32 e = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    Pose pose = AtOrigin();
    DrawModel(e, &pose, -1);
    // One cached light value per vertex: 4 for the quad. The box has six faces of four corners, 24
    // in all, so reusing the old entry would run past its end.
    ASSERT_EQ(LightCache.entries[e].capacity, 4u);
    // The slot now holds a model with more vertices (a reused entity slot).
    ModelBuilder b;
    b.UseTexture(t);
    f32 lo[3] = {-0.5f, -0.5f, 2.0f}, hi[3] = {0.5f, 0.5f, 3.0f};
    b.Box(lo, hi, 1.0f);
    Entities.records[e].model = b.Finish();
    FillScreen(0);
    DrawModel(e, &pose, -1);
    EXPECT_EQ(LightCache.entries[e].capacity, 24u);
    EXPECT_GT(DrawnPixels(), 0);
}

// ---- Set-up away from the banded pass ----

TEST_F(Models_, SetUpModelIntoGivesTheTrianglesDrawModelDraws) {
    // The colour changes with both x and y, so a wrong texture coordinate shows in the comparison.
    // The largest value, 7 * 4 = 28, still fits in five bits.
    ResourceHandle t = MakeTexture(8, 8, [](i32 x, i32 y) -> u16 { return (u16)(0x8000 | (x * 4) << 10 | (y * 4) << 5); });
    ResourceHandle pane = MakeTexture(8, 8, Grey, kTextureTranslucent, 32);
    LookFromOrigin();
    ASSERT_TRUE(PrepareDrawOrder((size_t)64 * 48));
    Pose pose = {{0.2f, 0.1f, 0}, 0.3f, 0.95393920f, 0.0f, 1.0f};
    i32 e = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    i32 glass = AddEntity(FacingQuad(pane, 1.5f), 0, 0, 0);

    // The same order number, 5, is given to SetUpModelInto below, so both ways draw with equal
    // order. The -1 afterwards ends the ordered drawing.
    SetDrawOrder(5);
    DrawModel(e, &pose, -1);
    SetDrawOrder(-1);
    // Both results are copied because the second way draws into the same two buffers, which are
    // cleared in between.
    std::vector<u16> drawn(Framebuffer, Framebuffer + 64 * 48);
    std::vector<f32> depth(DepthBuffer, DepthBuffer + 64 * 48);
    FillScreen(0);
    for (i32 i = 0; i < 64 * 48; i++) DepthBuffer[i] = 0.0f;

    ModelOutput out = {};
    SetUpModelInto(e, &pose, -1, 5, &out);
    // Emptied so that the check below proves the glass pane added nothing to the shared list.
    Translucents.count = 0;
    SetUpModelInto(glass, &pose, -1, 6, &out);
    EXPECT_EQ(out.failed, 0);
    ASSERT_EQ(out.triangleCount, 2);
    for (i32 i = 0; i < out.triangleCount; i++) {
        EXPECT_EQ(out.triangles[i].order, 5);
        EXPECT_TRUE(out.triangles[i].variant & kOrderedVariant);
        // Rows 0 to 48 are the whole screen in one go. The result must match DrawModel bit for
        // bit, in colour and in depth.
        DrawTriangleRows(&out.triangles[i], 0, 48);
    }
    // The translucent ones wait in the output, not in the frame's list.
    EXPECT_EQ(out.translucentCount, 2);
    EXPECT_EQ(Translucents.count, 0);
    EXPECT_GT(DrawnPixels(), 0);
    for (i32 i = 0; i < 64 * 48; i++) {
        ASSERT_EQ(Framebuffer[i], drawn[i]) << i;
        ASSERT_EQ(DepthBuffer[i], depth[i]) << i;
    }
    FreeModelOutput(&out);
    EXPECT_EQ(out.triangles, nullptr);
}

TEST_F(Models_, ReserveLightCacheRefusesAnEntityListedTwice) {
    ResourceHandle t = MakeTexture(8, 8, Grey);
    i32 a = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    i32 b = AddEntity(FacingQuad(t, 2.0f), 0, 0, 0);
    // The distinct list is out of order, which is allowed. In the other, the two copies of one
    // entity are not neighbours, so comparing adjacent items would miss the repeat.
    const i32 distinct[2] = {b, a}, twice[3] = {a, b, a};
    EXPECT_EQ(ReserveLightCache(distinct, 2), 1);
    EXPECT_GT(LightCache.count, b);
    EXPECT_EQ(ReserveLightCache(twice, 3), 0);
}
