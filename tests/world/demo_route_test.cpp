// The route of the walkthrough, walked with the game's own player controller: through the
// front door, up the library stairs, into the crawlway on hands and knees, and onto the
// crate by mantling. Doors are swung open by hand here; opening them is the doors' own
// business.
#include <cmath>

#include "core/clock.h"
#include "core/input.h"
#include "demo_world.h"
#include "platform/platform.h"

namespace {

class DemoRoute : public DemoWorld {
protected:
    void SetUp() override {
        DemoWorld::SetUp();
        memset(KeyState, 0, sizeof KeyState);
        GameTime = 0;
        TickLength = 1.0f / 40;
        SwingDoors(0.0f);
    }
    void TearDown() override {
        memset(KeyState, 0, sizeof KeyState);
        SwingDoors(0.0f);
        CrouchLock = 0;
    }

    static void SwingDoors(f32 angle) {
        for (i32 d = 0; d < Doors.count; d++) {
            Entity& e = Entities.records[Doors.records[d].entity];
            e.yaw = e.previousYaw = Doors.records[d].closedYaw + angle;
        }
    }

    // Puts the player on its feet at a spot, at rest, facing yawDegrees.
    void Place(f32 x, f32 y, f32 z, f32 yawDegrees) {
        i32 entity = Player.entity;
        // Keep the record's links, clear the motion.
        Player.velocity[0] = Player.velocity[1] = Player.velocity[2] = 0;
        Player.verticalSpeed = Player.airTime = 0;
        Player.crouched = Player.mantling = Player.pathActive = 0;
        Player.pathKeyCount = 0;
        Player.cameraHeight = Player.previousCameraHeight = 1.75f;
        Player.groundLevel = y;
        Player.onGround = 1;
        Entity& e = Entities.records[entity];
        e.position[0] = x, e.position[1] = y, e.position[2] = z;
        e.previousPosition[0] = x, e.previousPosition[1] = y, e.previousPosition[2] = z;
        e.yaw = e.previousYaw = yawDegrees * 0.017453292f;
        e.pitch = e.previousPitch = 0;
    }

    // Runs ticks with the given keys held (pressed in the first tick, held after).
    void Hold(std::initializer_list<u8> keys, i32 ticks) {
        for (i32 t = 0; t < ticks; t++) {
            for (u8 k : keys) KeyState[k] = t == 0 ? 1 : 2;
            for (i32 i = 0; i < Entities.count; i++) {
                Entity& e = Entities.records[i];
                e.previousPosition[0] = e.position[0], e.previousPosition[1] = e.position[1];
                e.previousPosition[2] = e.position[2];
            }
            UpdatePlayer(Player.entity);
            GameTime += TickLength;
        }
        for (u8 k : keys) KeyState[k] = 0;
    }

    const f32* Feet() { return Entities.records[Player.entity].position; }
};

TEST_F(DemoRoute, TheClosedFrontDoorStopsThePlayerAndTheOpenOneLetsItIn) {
    Place(0, 0, 0, 0);
    Hold({'W'}, 120);
    EXPECT_LT(Feet()[2], 5.9f);
    EXPECT_GT(Feet()[2], 5.0f);
    SwingDoors(1.3962634f);
    Hold({'W'}, 30);
    EXPECT_GT(Feet()[2], 7.5f) << "walked into the hall";
    EXPECT_LT(Feet()[2], 9.0f) << "stopping short of the rug";
    EXPECT_NEAR(Feet()[1], 0.0f, 1e-3f);
    EXPECT_EQ(Player.groundMaterial, 2);  // the hall's wooden floor
}

TEST_F(DemoRoute, TheLibraryStairsLeadUpToThePlatform) {
    Place(0, 0, 15.2f, 0);
    Hold({'W'}, 100);
    EXPECT_NEAR(Feet()[1], -1.2f, 0.02f) << "on the platform";
    EXPECT_GT(Feet()[2], 18.0f);
    EXPECT_EQ(Player.groundMaterial, 4);  // its carpet
}

TEST_F(DemoRoute, TheCrawlwayTakesACrouchingPlayerOnly) {
    Place(-6.4f, 0, 12.0f, 0);
    Hold({'W'}, 80);
    EXPECT_LT(Feet()[2], 14.0f) << "standing, the low opening stops the body";
    Hold({VK_CONTROL}, 20);
    Hold({'W', VK_CONTROL}, 160);
    EXPECT_GT(Feet()[2], 17.5f) << "crouched, the player reaches the far end";
    EXPECT_EQ(Player.crouched, 1);
    EXPECT_EQ(Player.groundMaterial, 0);  // stone
    // Letting go of Ctrl under the low ceiling keeps the player crouched.
    Hold({}, 10);
    EXPECT_EQ(Player.crouched, 1);
}

// A key lying on the floor is solid to the ground probe like everything else, so it must
// lie where the body never stands over it: crawling to the far end along any line across
// the crawlway, the ground stays the stone floor.
TEST_F(DemoRoute, CrawlingToTheFarEndTheGroundIsAlwaysTheFloor) {
    for (f32 x : {-6.55f, -6.5f, -6.45f, -6.4f, -6.35f, -6.3f, -6.26f}) {
        Place(x, 0, 15.0f, 0);
        Hold({VK_CONTROL}, 20);
        for (i32 t = 0; t < 120; t++) {
            Hold({'W', VK_CONTROL}, 1);
            ASSERT_EQ(Player.groundMaterial, 0) << "at " << Feet()[0] << ", " << Feet()[2];
            ASSERT_EQ(Player.groundLevel, 0.0f) << "at " << Feet()[0] << ", " << Feet()[2];
        }
        EXPECT_GT(Feet()[2], 18.4f) << "reached the far end along x = " << x;
    }
}

TEST_F(DemoRoute, TheCrateIsClimbedByMantling) {
    Place(10.0f, 0, 0.0f, 0);
    Hold({'W'}, 60);
    EXPECT_LT(Feet()[2], 1.3f) << "the crate is too high to walk onto";
    // Jump and keep Space held while pressing against the crate; the climb takes about a
    // second, and then the player stands still on top.
    Hold({VK_SPACE, 'W'}, 55);
    Hold({}, 20);
    EXPECT_NEAR(Feet()[1], -1.4f, 0.02f) << "standing on the crate";
    EXPECT_EQ(Player.groundMaterial, 2);  // its boards
}

}  // namespace
