// Golden frames of the debug views on the demo world: the debug text at the start, the
// keeper's skeleton, the contacts at a wall, the hall's portals and the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "core/input.h"
#include "demo_frames.h"
#include "game/player.h"
#include "render/models.h"
#include "render/render.h"
#include "view/debug_views.h"
#include "view/view.h"

namespace {

constexpr f32 kDegree = 0.017453292f;

// The player walked by the controller, so that its ground, material and contacts are the
// game's own.
class DemoDebugViews : public DemoFrames {
  protected:
    void SetUp() override {
        DemoFrames::SetUp();
        savedPlayer = Player;
        savedBody = Entities.records[Player.entity];
        memset(KeyState, 0, sizeof KeyState);
        savedDate = BuildDate;
        // Pictures must not change with the day they are made on.
        BuildDate = "Jan  2 2000";
        TickLength = 1.0f / 40;
        for (i32 d = 0; d < Doors.count; d++) {
            Entity& e = Entities.records[Doors.records[d].entity];
            e.yaw = e.previousYaw = Doors.records[d].closedYaw;
        }
    }
    void TearDown() override {
        memset(KeyState, 0, sizeof KeyState);
        BuildDate = savedDate;
        ShowDebugInfo = 1, Wireframe = 0, ShowColliders = 0, ShowAreasAndPortals = 0;
        ShowLuts = 0, VisibilityUpdate = 1;
        // Leave the player and the light cache as the other suites found them.
        Player = savedPlayer;
        Entities.records[Player.entity] = savedBody;
        ResetLightCache();
        DemoFrames::TearDown();
    }

    // On its feet at a spot, at rest, then ticks of the controller with the keys held.
    void Walk(f32 x, f32 z, f32 yawDegrees, std::initializer_list<u8> keys, i32 ticks) {
        Player.velocity[0] = Player.velocity[1] = Player.velocity[2] = 0;
        Player.verticalSpeed = Player.airTime = 0;
        Player.crouched = Player.mantling = Player.pathActive = 0;
        Player.landingDip = Player.headBobOffset = Player.headBobPhase = 0;
        Player.cameraHeight = Player.previousCameraHeight = 1.75f;
        Player.onGround = 1;
        Entity& e = Entities.records[Player.entity];
        e.position[0] = x, e.position[1] = 0, e.position[2] = z;
        e.yaw = e.previousYaw = yawDegrees * kDegree;
        e.pitch = e.previousPitch = 0;
        for (i32 t = 0; t < ticks; t++) {
            for (u8 k : keys) KeyState[k] = t == 0 ? 1 : 2;
            for (i32 k = 0; k < 3; k++) e.previousPosition[k] = e.position[k];
            Player.previousCameraHeight = Player.cameraHeight;
            UpdatePlayer(Player.entity);
            GameTime += TickLength;
        }
        for (u8 k : keys) KeyState[k] = 0;
        for (i32 k = 0; k < 3; k++) e.previousPosition[k] = e.position[k];
        Player.previousCameraHeight = Player.cameraHeight;
    }
    void Look(f32 yawDegrees, f32 pitchDegrees) {
        Entity& e = Entities.records[Player.entity];
        e.yaw = e.previousYaw = yawDegrees * kDegree;
        e.pitch = e.previousPitch = pitchDegrees * kDegree;
    }
    const char* savedDate = nullptr;
    PlayerState savedPlayer;
    Entity savedBody;
};

}  // namespace

TEST_F(DemoDebugViews, DebugTextAtTheStart) {
    Walk(0, 0, 0, {}, 2);
    ShowDebugInfo = 1;
    RenderFrame();
    ExpectGolden("debug_demo_f1_start");
}

TEST_F(DemoDebugViews, SkeletonOfTheKeeper) {
    Walk(-0.6f, 8.2f, -20, {}, 2);
    Look(-20, 8);
    Wireframe = 1;
    GameTime = 1.3f;
    RenderFrame();
    ExpectGolden("debug_demo_f2_keeper");
}

TEST_F(DemoDebugViews, ContactsAtTheCourtyardWall) {
    // Walking at the east courtyard wall, slanted, until the body rests against it.
    Walk(12.0f, 3.0f, 70, {'W'}, 60);
    ASSERT_GT(Player.contactCount, 0);
    // Then a step back (not a move: the contacts stay) to see them.
    Entity& e = Entities.records[Player.entity];
    e.position[0] = e.previousPosition[0] = e.position[0] - 1.4f;
    Look(88, 20);
    ShowColliders = 1;
    RenderFrame();
    ExpectGolden("debug_demo_f3_wall");
}

TEST_F(DemoDebugViews, PortalsOfTheHall) {
    Walk(0, 6.6f, 0, {}, 2);
    Look(-25, 0);
    ShowAreasAndPortals = 1;
    RenderFrame();
    ExpectGolden("debug_demo_f4_hall");
}

TEST_F(DemoDebugViews, TablesAtTheStart) {
    Walk(0, 0, 0, {}, 2);
    ShowLuts = 1;
    ShowDebugInfo = 1;
    RenderFrame();
    ExpectGolden("debug_demo_f7_start");
}
