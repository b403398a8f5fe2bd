// Whole frames of the debug views on the fixture scenes, compared pixel for pixel with
// tests/golden: the debug text at the start, the skeleton, colliders and contacts, areas and
// portals, and the tables.
#include <gtest/gtest.h>

#include <cmath>

#include "content/resources.h"
#include "core/clock.h"
#include "core/framebuffer.h"
#include "core/settings.h"
#include "game/collision.h"
#include "game/player.h"
#include "game/state.h"
#include "render/render.h"
#include "render_fixture.h"
#include "view/debug_views.h"
#include "view/view.h"

namespace {

constexpr i32 kWidth = 320;
constexpr i32 kHeight = 240;
// Pictures must not change with the day they are made on.
constexpr const char* kFixedDate = "Jan  2 2000";

class DebugGolden : public ::testing::Test {
  protected:
    void SetUp() override {
        UseScreen(kWidth, kHeight);
        BuildPatternFont(&SystemFont);
        BuildDate = kFixedDate;
    }
    void TearDown() override {
        BuildDate = savedDate;
        RestoreDefaults();
    }
    static void ExpectGolden(const char* name) {
        std::string problem = CompareWithGolden(name);
        EXPECT_TRUE(problem.empty()) << problem;
    }
    const char* savedDate = BuildDate;
};

// Every triangle of the model one collision group, stone, with its model-space box.
void MakeCollider(ResourceHandle handle) {
    Model* m = &Models.records[handle];
    m->colliderCount = 1;
    m->colliders = (ModelCollider*)FixtureAlloc(sizeof(ModelCollider));
    ModelCollider* c = &m->colliders[0];
    c->firstTriangle = 0;
    c->endTriangle = m->triangleCount;
    c->material = kMaterialStone;
    for (i32 k = 0; k < 3; k++) c->boxMin[k] = m->boxMin[k], c->boxMax[k] = m->boxMax[k];
}

// A third bone on top of the skinned column's two, following the upper bone's bend, so that
// the skeleton has a chain of two lines.
void AddHeadBone(i32 character) {
    Animation* a = &Animations.records[Entities.records[character].animation];
    const i32 bones = 3;
    BonePose* keys = (BonePose*)FixtureAlloc(sizeof(BonePose) * (size_t)(bones * a->keyCount));
    for (i32 k = 0; k < a->keyCount; k++) {
        const BonePose* old = &a->keys[k * 2];
        keys[k * bones + 0] = old[0];
        keys[k * bones + 1] = old[1];
        // The upper bone turns about z by twice the angle of its quaternion.
        f32 bend = 2.0f * atan2f(old[1].qz, old[1].qw);
        keys[k * bones + 2] = {sinf(bend), -1.0f - cosf(bend), 0, old[1].qx, old[1].qy, old[1].qz, old[1].qw};
    }
    a->keys = keys;
    a->boneCount = bones;
    a->parents = (i32*)FixtureAlloc(sizeof(i32) * bones);
    a->parents[0] = -1, a->parents[1] = 0, a->parents[2] = 1;
}

}  // namespace

TEST_F(DebugGolden, DebugTextAtStart) {
    // Tall enough for all of the panel's lines in the fixture font.
    UseScreen(480, 320);
    BuildPatternFont(&SystemFont);
    BuildRoomScene();
    ShowDebugInfo = 1;
    Player.onGround = 1;
    RenderFrame();
    ExpectGolden("debug_f1_room");
}

TEST_F(DebugGolden, SkeletonOverTheWireframe) {
    i32 character = BuildSkinnedScene();
    AddHeadBone(character);
    // Cloth in greys, so that the red bones stand out.
    Models.records[Entities.records[character].model].subsets[0].texture = MakeTexture(16, 16, [](i32 x, i32 y) {
        return ((x / 4 + y / 4) & 1) ? (u16)0xA94A : (u16)0xC631;
    });
    Wireframe = 1;
    GameTime = 0.8f;
    // Drawn among the models, so among the bands: the same with one thread or several.
    for (i32 threads : {1, 4}) {
        Settings.renderThreads = threads;
        FillScreen(0);
        RenderFrame();
        ExpectGolden("debug_f2_skinned");
    }
}

TEST_F(DebugGolden, CollidersAndTheContactsOfTheLastMove) {
    BuildRoomScene();
    for (i32 e = 0; e < Entities.count; e++)
        if (Entities.records[e].model > 0) MakeCollider(Entities.records[e].model);
    // A step into the far right corner touches one wall, slides and touches the other; then
    // a few paces back to look at where.
    PlacePlayer(9.4f, 0.0f, 9.3f, 0.0f, 0.0f);
    Player.cameraHeight = Player.previousCameraHeight = 1.75f;
    f32 step[3] = {0.5f, 0.0f, 0.4f};
    MoveAndSlide(Player.entity, step);
    ASSERT_EQ(Player.contactCount, 2);
    PlacePlayer(7.9f, 0.0f, 7.9f, 0.8f, 0.3f);
    ShowColliders = 1;
    ShowDebugInfo = 0;
    for (i32 threads : {1, 4}) {
        Settings.renderThreads = threads;
        FillScreen(0);
        RenderFrame();
        ExpectGolden("debug_f3_room");
    }
}

TEST_F(DebugGolden, AreasAndPortalsOfTheTwoRooms) {
    BuildRoomScene();
    ShowAreasAndPortals = 1;
    ShowDebugInfo = 0;
    RenderFrame();
    ExpectGolden("debug_f4_room");
}

TEST_F(DebugGolden, TablesBesideTheDebugText) {
    UseScreen(480, 320);
    BuildPatternFont(&SystemFont);
    BuildRoomScene();
    ShowLuts = 1;
    ShowDebugInfo = 1;
    Player.onGround = 1;
    RenderFrame();
    ExpectGolden("debug_f7_room");
}
