// The player controller at 40 ticks per second on fixture geometry: walking, jumping,
// steps, mantling, landing, crouching, footsteps and death.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../world/demo_world.h"
#include "audio/audio.h"
#include "collision_fixture.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/player.h"
#include "game/state.h"
#include "platform/platform.h"

namespace {

// Distinct stand-in handles for the named sounds, so the started voices tell which played.
ResourceHandle StepSound(i32 material, i32 variant) { return 100 + material * 10 + variant; }
ResourceHandle LandSound(i32 material) { return 200 + material; }
constexpr ResourceHandle kHurt = 300, kDeath = 301, kMantle = 302;

// One tick as the game runs it: previous state copied, the update, keys aged, time on.
void PlayerTick() {
    Entity& e = Entities.records[Player.entity];
    for (i32 k = 0; k < 3; k++) e.previousPosition[k] = e.position[k];
    e.previousYaw = e.yaw;
    e.previousPitch = e.pitch;
    UpdatePlayer(Player.entity);
    for (u8& key : KeyState) {
        if (key == 1) key = 2;
    }
    GameTime += TickLength;
}

// The sounds started so far, in order (no buffer is played, so no voice ends).
std::vector<ResourceHandle> StartedSounds() {
    std::vector<ResourceHandle> started;
    for (i32 i = 0; i < Voices.count; i++) started.push_back(Voices.voices[i].sound);
    return started;
}

// No keys, no sounds, default settings, 40 ticks a second from time 0, the controller's
// own values as at start.
void ResetPlayerSurroundings() {
    ResetAudio();
    memset(KeyState, 0, sizeof(KeyState));
    Settings = DefaultSettings();
    GameTime = 0.0f;
    TickLength = 0.025f;
    CrouchLock = 0;
    FootstepDistance = 1.5f;
    FootstepCounter = 0;
    HealthShownUntil = 0.0f;
}

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetWorld();
        ResetPlayerSurroundings();
        for (i32 m = 0; m < 6; m++) {
            for (i32 v = 0; v < 4; v++) NamedSounds.steps[m][v] = StepSound(m, v);
            NamedSounds.land[m] = LandSound(m);
        }
        NamedSounds.hurt = kHurt;
        NamedSounds.death = kDeath;
        NamedSounds.mantle = kMantle;
        ASSERT_EQ(CreatePlayer(), 1);
    }
    void TearDown() override {
        ResetAudio();
        ClearWorld();
        ResetPlayerSurroundings();
    }

    Entity& Body() { return Entities.records[Player.entity]; }
    f32 Eye() { return Body().position[1] - Player.cameraHeight; }

    void Tick() { PlayerTick(); }
    void Ticks(i32 n) {
        for (i32 i = 0; i < n; i++) Tick();
    }

    // Ticks; the largest change of the eye's height from one tick to the next, and whether
    // the feet stayed on the ground all along.
    f32 WalkWatchingTheEye(i32 ticks, i32* grounded) {
        f32 eye = Eye(), largest = 0.0f;
        *grounded = 1;
        for (i32 i = 0; i < ticks; i++) {
            Tick();
            largest = fmaxf(largest, fabsf(Eye() - eye));
            eye = Eye();
            if (!Player.onGround) *grounded = 0;
        }
        return largest;
    }

    std::vector<ResourceHandle> Sounds() { return StartedSounds(); }
};

// A floor slab whose top is at y = 0 over x, z in [-20, 20].
i32 PlaceGround(i32 material = kMaterialStone, f32 zEnd = 20.0f) {
    return PlaceBox({-20, 0, -20}, {20, 1, zEnd}, material);
}

// ---------------------------------------------------------------------------------------
// Walking

TEST_F(PlayerTest, GroundSpeedsByKeys) {
    struct Case {
        const char* name;
        std::vector<u8> keys;
        f32 speed;
    } cases[] = {
        {"walk", {'W'}, 4.0f},
        {"run", {'W', VK_SHIFT}, 6.5f},
        {"slow", {'W', VK_MENU}, 2.0f},
        {"crouched", {'W', VK_CONTROL}, 2.0f},
        {"crouched beats running", {'W', VK_CONTROL, VK_SHIFT}, 2.0f},
        {"forward and back cancel", {'W', 'S'}, 0.0f},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        SetUp();
        PlaceGround();
        for (u8 key : t.keys) KeyState[key] = 1;
        Ticks(40);
        EXPECT_EQ(Player.velocity[2], t.speed);
        EXPECT_EQ(Player.velocity[0], 0.0f);
        EXPECT_NEAR(Body().position[2] - Body().previousPosition[2], t.speed * TickLength, 1e-5f);
        EXPECT_EQ(Body().position[0], 0.0f);
        EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);
    }
}

TEST_F(PlayerTest, DirectionsFollowTheYawAndDiagonalsAreNotFaster) {
    PlaceGround();
    Body().yaw = 1.5707964f;  // facing +x
    KeyState[(u8)'W'] = 1;
    KeyState[(u8)'A'] = 1;
    Ticks(40);
    // W gives +x, A gives +z at this yaw; together at 4.0 in all.
    EXPECT_NEAR(Player.velocity[0], 4.0f / sqrtf(2.0f), 1e-4f);
    EXPECT_NEAR(Player.velocity[2], 4.0f / sqrtf(2.0f), 1e-4f);
    // Released, friction stops the player within a second.
    KeyState[(u8)'W'] = KeyState[(u8)'A'] = 0;
    Ticks(40);
    EXPECT_LT(fabsf(Player.velocity[0]) + fabsf(Player.velocity[2]), 0.001f);
}

TEST_F(PlayerTest, WalkingOffTheWorldKeepsTheLastGroundLevel) {
    PlaceGround(kMaterialStone, 1.0f);
    KeyState[(u8)'W'] = 1;
    Ticks(80);
    EXPECT_GT(Body().position[2], 5.0f);
    EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);
    EXPECT_EQ(Player.onGround, 1);
    EXPECT_EQ(Player.groundLevel, 0.0f);
}

// ---------------------------------------------------------------------------------------
// Jumping and falling

TEST_F(PlayerTest, JumpRisesAndLandsOnTheSeventeenthTick) {
    PlaceGround(kMaterialWood);
    Tick();
    ASSERT_EQ(Player.onGround, 1);
    KeyState[VK_SPACE] = 1;
    f32 highest = 0.0f;
    i32 landedOn = 0;
    for (i32 tick = 1; tick <= 30 && !landedOn; tick++) {
        Tick();
        KeyState[VK_SPACE] = 0;
        highest = fminf(highest, Body().position[1]);
        if (Player.onGround) landedOn = tick;
        // One tick before landing the fall has reached 3.5; the landing tick adds 0.5.
        if (tick == 16) {
            EXPECT_FLOAT_EQ(Player.verticalSpeed, 3.5f);
        }
    }
    EXPECT_EQ(landedOn, 17);
    EXPECT_NEAR(highest, -0.45f, 1e-4f);
    EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);
    EXPECT_EQ(Body().health, 20);
    EXPECT_EQ(Player.landingDip, 0.0f);
    EXPECT_EQ(Sounds(), std::vector<ResourceHandle>{LandSound(kMaterialWood)});
}

TEST_F(PlayerTest, JumpStillAllowedJustAfterWalkingOffALedge) {
    // Ground ends at z = 1 with a drop of 3 behind it.
    for (i32 late = 0; late < 2; late++) {
        SCOPED_TRACE(late ? "too late" : "within a tenth of a second");
        SetUp();
        PlaceGround(kMaterialStone, 1.0f);
        PlaceBox({-20, 3, 1}, {20, 4, 20});
        Tick();
        ASSERT_EQ(Player.onGround, 1);
        KeyState[(u8)'W'] = 1;
        i32 guard = 0;
        while (Player.onGround && guard++ < 200) Tick();
        ASSERT_EQ(Player.onGround, 0);
        if (late) Ticks(4);
        f32 heightBefore = Body().position[1];

        KeyState[VK_SPACE] = 1;
        Tick();
        if (late) {
            EXPECT_GT(Player.verticalSpeed, 0.0f);
            EXPECT_GT(Body().position[1], heightBefore);
        } else {
            EXPECT_FLOAT_EQ(Player.verticalSpeed, -4.0f);
            EXPECT_LT(Body().position[1], heightBefore);
        }
    }
}

// A body in the air just above the ground falling at speed - 0.5, so that it lands at speed
// on the next tick.
void DropOnto(Entity& e, f32 speed) {
    e.position[1] = -0.9f * speed * 0.025f;
    Player.onGround = 0;
    Player.airTime = 1.0f;
    Player.verticalSpeed = speed - 20.0f * 0.025f;
}

TEST_F(PlayerTest, FallDamageByImpactSpeedAndMaterial) {
    struct Case {
        const char* name;
        i32 material;
        f32 speed;
        i32 damage;
    } cases[] = {
        {"stone at 21", kMaterialStone, 21.0f, 10},
        {"carpet at 21", kMaterialCarpet, 21.0f, 5},
        {"ground at 21", kMaterialGround, 21.0f, 5},
        {"wood at 21", kMaterialWood, 21.0f, 7},
        {"metal at 21", kMaterialMetal, 21.0f, 10},
        {"stone at 12", kMaterialStone, 12.0f, 0},
        {"stone at 13", kMaterialStone, 13.0f, 1},
        {"stone at 30", kMaterialStone, 30.0f, 20},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        SetUp();
        PlaceGround(t.material);
        Tick();
        DropOnto(Body(), t.speed);
        Tick();
        ASSERT_EQ(Player.onGround, 1);
        EXPECT_EQ(Body().health, 20 - t.damage);
        std::vector<ResourceHandle> expected = {LandSound(t.material)};
        if (t.damage > 0 && t.damage < 20) expected.push_back(kHurt);
        if (t.damage >= 20) expected.push_back(kDeath);
        // (The fall's last stretch also counts toward the next footstep.)
        std::vector<ResourceHandle> s = Sounds();
        s.resize(std::min(s.size(), expected.size()));
        EXPECT_EQ(s, expected);
        EXPECT_EQ(HealthShownUntil > GameTime, t.damage > 0);
        // Above 6 the eye dips.
        EXPECT_GT(Player.landingDip, 0.0f);
        EXPECT_LT(Player.cameraHeight, 1.7f);
    }
}

TEST_F(PlayerTest, DeathPlaysItsSoundAndTheEyeSinks) {
    PlaceGround();
    Tick();
    Body().health = 5;
    DropOnto(Body(), 21.0f);
    Tick();
    EXPECT_EQ(Body().health, 0);
    std::vector<ResourceHandle> s = Sounds();
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[0], LandSound(kMaterialStone));
    EXPECT_EQ(s[1], kDeath);
    Tick();
    EXPECT_EQ(Player.dead, 1);
    EXPECT_NEAR(Player.timeMark, GameTime - TickLength, 1e-6f);
    // Dead, no key moves the player and the eye settles at 0.5 above the feet.
    KeyState[(u8)'W'] = 1;
    Ticks(80);
    EXPECT_EQ(Body().position[2], 0.0f);
    EXPECT_NEAR(Player.cameraHeight, 0.5f, 1e-3f);
    EXPECT_EQ(Player.movementBlocked, 1);
}

// ---------------------------------------------------------------------------------------
// Steps

TEST_F(PlayerTest, StairsKeepTheEyeSmooth) {
    for (f32 rise : {0.25f, 0.4f, 0.5f}) {
        SCOPED_TRACE(rise);
        SetUp();
        PlaceGround();
        // Four steps, one unit deep each, the last a landing.
        for (i32 i = 0; i < 4; i++) {
            f32 top = -rise * (f32)(i + 1);
            PlaceBox({-5, top, 1.0f + (f32)i}, {5, 0, i == 3 ? 12.0f : 2.0f + (f32)i}, kMaterialWood);
        }
        KeyState[(u8)'W'] = 1;
        i32 grounded = 1;
        f32 largest = WalkWatchingTheEye(100, &grounded);
        EXPECT_NEAR(Body().position[1], -4.0f * rise, 1e-5f);
        EXPECT_GT(Body().position[2], 5.0f);
        EXPECT_EQ(Player.groundMaterial, kMaterialWood);
        // Each step is absorbed by the eye height and eased out over several ticks.
        EXPECT_LT(largest, rise * 0.25f + 0.001f);
        EXPECT_EQ(Sounds().size(), (size_t)FootstepCounter);

        // Down again: drops below 0.5 are walked, not fallen.
        if (rise >= 0.5f) continue;
        Body().yaw = 3.1415927f;
        largest = WalkWatchingTheEye(140, &grounded);
        EXPECT_EQ(grounded, 1);
        EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);
        EXPECT_LT(Body().position[2], 0.0f);
        EXPECT_LT(largest, rise * 0.25f + 0.001f);
    }
}

// Crouched, the upper sphere sits 0.775 above the feet and its bottom 0.425 above them, so
// it, not the lower sphere, decides which steps can be walked up.
TEST_F(PlayerTest, CrouchedStepsUpToTheUpperSphere) {
    struct Case {
        f32 rise;
        bool climbs;
    } cases[] = {{0.40f, true}, {0.42f, true}, {0.44f, false}, {0.46f, false},
                 {0.48f, false}, {0.50f, false}, {0.52f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rise);
        SetUp();
        PlaceGround();
        PlaceBox({-5, -c.rise, 1.0f}, {5, 0, 5});
        KeyState[VK_CONTROL] = 1;
        Ticks(40);  // the eye settles at the crouched height before walking
        ASSERT_NEAR(Player.cameraHeight, 0.95f, 1e-4f);
        KeyState[(u8)'W'] = 1;
        Ticks(80);
        EXPECT_EQ(Player.crouched, 1);
        if (c.climbs) {
            EXPECT_NEAR(Body().position[1], -c.rise, 1e-5f);
            EXPECT_GT(Body().position[2], 2.0f);
        } else {
            EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);
            EXPECT_LT(Body().position[2], 1.0f);
        }
        TearDown();
    }
}

TEST_F(PlayerTest, CrouchedWalksUpAFlightOfLowSteps) {
    // Each step's rise is absorbed by the eye for a moment; the body must not follow the
    // eye down and stall at the next riser.
    PlaceGround();
    for (i32 i = 0; i < 4; i++)
        PlaceBox({-5, -0.4f * (f32)(i + 1), 1.0f + 0.45f * (f32)i}, {5, 0, 12}, kMaterialWood);
    KeyState[VK_CONTROL] = 1;
    Ticks(40);
    KeyState[(u8)'W'] = 1;
    Ticks(52);  // 2.55 units at 2.0 a second: on the top step at 2.35 only without a stall
    EXPECT_NEAR(Body().position[1], -1.6f, 1e-5f);
}

TEST_F(PlayerTest, StepHigherThanHalfAUnitBlocks) {
    PlaceGround();
    PlaceBox({-5, -0.51f, 1.0f}, {5, 0, 5});
    KeyState[(u8)'W'] = 1;
    Ticks(80);
    EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);
    // The lower sphere rests against the riser's top edge, which is 0.01 above its bottom.
    f32 reach = sqrtf(0.35f * 0.35f - 0.34f * 0.34f);
    EXPECT_LT(Body().position[2], 1.0f - reach);
    EXPECT_GT(Body().position[2], 1.0f - reach - 0.011f);
}

// ---------------------------------------------------------------------------------------
// Mantling

class Mantle : public PlayerTest {
  protected:
    void SetUp() override {
        PlayerTest::SetUp();
        PlaceGround(kMaterialStone);
        // A ledge 1.5 high whose face is at z = 0.8; the player stands against it.
        PlaceBox({-5, -1.5f, 0.8f}, {5, 0, 5}, kMaterialMetal);
        Body().position[2] = 0.44f;
        Tick();
        KeyState[VK_SPACE] = 1;
    }
    // Ticks with Space held until the mantle starts; the tick it started on, or 0.
    i32 JumpUntilMantle() {
        for (i32 i = 1; i <= 20; i++) {
            Tick();
            if (Player.pathActive) return i;
        }
        return 0;
    }
};

TEST_F(Mantle, HeldSpaceClimbsOntoTheLedge) {
    i32 started = JumpUntilMantle();
    // Air time must pass 0.2 seconds first (summed in f32 as the update does).
    i32 expected = 0;
    for (f32 air = 0.0f; air <= 0.2f; expected++) air += 0.025f;
    ASSERT_EQ(started, expected);
    EXPECT_EQ(Player.mantling, 1);
    EXPECT_EQ(Sounds(), std::vector<ResourceHandle>{kMantle});
    ASSERT_EQ(Player.pathKeyCount, 3);
    f32 duration = PathDuration();
    EXPECT_GT(duration, 1.0f);
    f32 ledge[3];
    PathEnd(ledge);
    EXPECT_NEAR(ledge[1], -1.5f, 1e-5f);
    EXPECT_NEAR(ledge[2], 0.89f, 1e-5f);
    // It rises first (x and z stay) and moves over the ledge in the second half.
    f32 startZ = Body().position[2];
    i32 ticks = 0;
    f32 lastY = Body().position[1];
    while (Player.pathActive && ticks++ < 100) {
        Tick();
        if (GameTime - Player.timeMark < duration * 0.5f - TickLength) {
            EXPECT_NEAR(Body().position[2], startZ, 1e-5f);
        }
        EXPECT_LE(Body().position[1], lastY + 1e-5f);
        lastY = Body().position[1];
    }
    EXPECT_EQ(Player.pathActive, 0);
    EXPECT_NEAR(Body().position[1], -1.5f, 1e-5f);
    EXPECT_NEAR(Body().position[2], 0.89f, 1e-5f);
    // The tick after still blocks movement; then the player stands on the ledge.
    KeyState[VK_SPACE] = 0;
    KeyState[(u8)'W'] = 1;
    Tick();
    EXPECT_EQ(Player.movementBlocked, 1);
    EXPECT_EQ(Player.mantling, 0);
    Ticks(20);
    EXPECT_EQ(Player.onGround, 1);
    EXPECT_NEAR(Body().position[1], -1.5f, 1e-5f);
    EXPECT_GT(Body().position[2], 1.5f);
    EXPECT_EQ(Player.groundMaterial, kMaterialMetal);
}

TEST_F(Mantle, ReleasingSpaceInTheFirstHalfCancels) {
    ASSERT_GT(JumpUntilMantle(), 0);
    Ticks(4);
    f32 held[3] = {Body().position[0], Body().position[1], Body().position[2]};
    KeyState[VK_SPACE] = 0;
    Tick();
    EXPECT_EQ(Player.pathActive, 0);
    EXPECT_EQ(Player.pathKeyCount, 0);
    EXPECT_EQ(Body().position[1], held[1]);
    // The player falls back to the floor.
    Ticks(40);
    EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);
    EXPECT_EQ(Player.onGround, 1);
}

TEST_F(Mantle, ReleasingSpaceInTheSecondHalfStillClimbs) {
    ASSERT_GT(JumpUntilMantle(), 0);
    while (GameTime - Player.timeMark < PathDuration() * 0.55f) Tick();
    KeyState[VK_SPACE] = 0;
    Ticks(60);
    EXPECT_NEAR(Body().position[1], -1.5f, 1e-5f);
}

TEST_F(Mantle, NoMantleWithoutRoomAboveTheLedge) {
    // A ceiling just over the ledge leaves no room to stand on it.
    PlaceBox({-5, -3.0f, 0.8f}, {5, -2.5f, 5});
    EXPECT_EQ(JumpUntilMantle(), 0);
    EXPECT_EQ(Sounds(), std::vector<ResourceHandle>{LandSound(kMaterialStone)});
}

TEST_F(Mantle, NoMantleWithoutSpaceHeld) {
    KeyState[VK_SPACE] = 1;
    Tick();
    KeyState[VK_SPACE] = 0;
    EXPECT_EQ(JumpUntilMantle(), 0);
}

// ---------------------------------------------------------------------------------------
// Path operations

TEST_F(PlayerTest, PathSegmentsBySearch) {
    const f32 p[3] = {0, 0, 0};
    const f32 times[] = {0.0f, 0.5f, 1.0f, 2.0f};
    for (f32 t : times) ASSERT_EQ(AddPathKey(p, t), 1);
    EXPECT_EQ(PathDuration(), 2.0f);
    const struct {
        f32 time;
        i32 segment;
    } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {0.99f, 1}, {1.0f, 2}, {1.99f, 2}, {5.0f, 2}};
    for (const auto& t : cases) EXPECT_EQ(FindPathSegment(t.time), t.segment) << t.time;
    // Nine keys grow the arrays to sixteen.
    for (i32 i = 0; i < 5; i++) AddPathKey(p, 3.0f + (f32)i);
    EXPECT_EQ(Player.pathKeyCapacity, 16);
    StopPath();
    EXPECT_EQ(PathDuration(), 0.0f);
    EXPECT_EQ(FindPathSegment(1.0f), 0);
}

// ---------------------------------------------------------------------------------------
// Crouching

TEST_F(PlayerTest, CrouchLockAndCtrlLowerTheEye) {
    PlaceGround();
    KeyState[(u8)'C'] = 1;
    Ticks(40);
    EXPECT_EQ(Player.crouched, 1);
    EXPECT_EQ(CrouchLock, 1);
    EXPECT_NEAR(Player.cameraHeight, 0.95f, 1e-3f);
    EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);
    KeyState[(u8)'C'] = 1;
    Ticks(40);
    EXPECT_EQ(Player.crouched, 0);
    EXPECT_NEAR(Player.cameraHeight, 1.75f, 1e-3f);
}

TEST_F(PlayerTest, LettingGoOfCtrlUnderALowCeilingStaysCrouched) {
    PlaceGround();
    i32 ceiling = PlaceBox({-5, -2.0f, -5}, {5, -1.3f, 5});
    Entities.records[ceiling].removed = 1;
    KeyState[VK_CONTROL] = 1;
    Ticks(40);
    Entities.records[ceiling].removed = 0;
    KeyState[VK_CONTROL] = 0;
    Ticks(10);
    EXPECT_EQ(Player.crouched, 1);
    EXPECT_EQ(CanStandAt(Body().position).hit, 1);
    // Walking out from under it, the player stands up.
    Entities.records[ceiling].removed = 1;
    Tick();
    EXPECT_EQ(Player.crouched, 0);
}

TEST_F(PlayerTest, CrouchingInTheAirPullsTheLegsUp) {
    PlaceGround();
    Tick();
    KeyState[VK_SPACE] = 1;
    Ticks(3);
    f32 eye = Eye();
    f32 y = Body().position[1];
    KeyState[VK_CONTROL] = 1;
    Tick();
    EXPECT_EQ(Player.crouched, 1);
    // The feet rise by 0.8 on top of this tick's fall; the eye jumps to its crouched target.
    EXPECT_LT(Body().position[1], y - 0.7f);
    EXPECT_NEAR(Player.cameraHeight, 0.95f, 1e-5f);
    EXPECT_NEAR(Eye(), eye, 0.15f);
}

// ---------------------------------------------------------------------------------------
// Footsteps, head bob

TEST_F(PlayerTest, FootstepsEveryTwoUnitsThroughTheVariantTable) {
    PlaceGround(kMaterialCarpet);
    FootstepDistance = 0.3f;
    Tick();
    EXPECT_EQ(FootstepDistance, 1.5f);
    KeyState[(u8)'W'] = 1;
    f32 start = Body().position[2];
    std::vector<f32> stepsAt;
    i32 counter = 0;
    for (i32 i = 0; i < 70; i++) {
        Tick();
        if (FootstepCounter != counter) {
            counter = FootstepCounter;
            stepsAt.push_back(Body().position[2] - start);
        }
    }
    ASSERT_GE(stepsAt.size(), 3u);
    EXPECT_NEAR(stepsAt[0], 0.5f, 0.1f);
    EXPECT_NEAR(stepsAt[1], 2.5f, 0.1f);
    EXPECT_NEAR(stepsAt[2], 4.5f, 0.1f);
    // Variants 2, 1, 3 of the table for steps 1, 2, 3.
    std::vector<ResourceHandle> s = Sounds();
    ASSERT_GE(s.size(), 3u);
    EXPECT_EQ(s[0], StepSound(kMaterialCarpet, 2));
    EXPECT_EQ(s[1], StepSound(kMaterialCarpet, 1));
    EXPECT_EQ(s[2], StepSound(kMaterialCarpet, 3));
    // Standing still resets the distance.
    KeyState[(u8)'W'] = 0;
    Ticks(40);
    EXPECT_EQ(FootstepDistance, 1.5f);
}

TEST_F(PlayerTest, UnknownGroundCountsStepsSilently) {
    PlaceGround(9);
    KeyState[(u8)'W'] = 1;
    Ticks(40);
    EXPECT_EQ(FootstepCounter, 2);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(PlayerTest, HeadBobReachesTheEyeOnlyWhenEnabled) {
    PlaceGround();
    KeyState[(u8)'W'] = 1;
    KeyState[VK_SHIFT] = 1;
    f32 lowestOffset = 0.0f, lowestEye = 1.75f;
    for (i32 i = 0; i < 40; i++) {
        Tick();
        lowestOffset = fminf(lowestOffset, Player.headBobOffset);
        lowestEye = fminf(lowestEye, Player.cameraHeight);
    }
    EXPECT_LT(lowestOffset, -0.05f);
    EXPECT_GE(lowestOffset, -0.1f);
    EXPECT_NEAR(lowestEye, 1.75f, 1e-4f);
    Settings.enableHeadBobbing = 1;
    for (i32 i = 0; i < 40; i++) {
        Tick();
        lowestEye = fminf(lowestEye, Player.cameraHeight);
    }
    EXPECT_LT(lowestEye, 1.7f);
    EXPECT_GT(lowestEye, 1.64f);
    // Walking slowly does not bob; the offset decays.
    KeyState[VK_SHIFT] = 0;
    KeyState[VK_MENU] = 1;
    Ticks(80);
    EXPECT_EQ(Player.headBobPhase, 0.0f);
    EXPECT_GT(Player.headBobOffset, -0.001f);
}

// ---------------------------------------------------------------------------------------
// Creation, damage

TEST_F(PlayerTest, CreatedAtTheOriginStandingWithFullHealth) {
    const Entity& e = Body();
    EXPECT_EQ(e.actorMarker, kMarkerActor);
    EXPECT_EQ(e.health, 20);
    EXPECT_EQ(e.maximumHealth, 20);
    EXPECT_EQ(e.model, 0);
    EXPECT_EQ(Player.cameraHeight, 1.75f);
    EXPECT_EQ(Player.previousCameraHeight, 1.75f);
    EXPECT_EQ(Player.useTarget, -1);
    DamageEntity(Player.entity, 7);
    EXPECT_EQ(Body().health, 13);
    DamageEntity(Player.entity, 70);
    EXPECT_EQ(Body().health, 0);
    GameTime = 2.0f;
    ShowHealth();
    EXPECT_FLOAT_EQ(HealthShownUntil, 5.2f);
}

// A player put less than 0.5 above the ground stands on it after the first tick, silently;
// higher up it falls and lands.
TEST_F(PlayerTest, CreatedAboveTheGroundIsSetDownAtTheFirstTick) {
    struct Case {
        f32 height;
        i32 ticksToGround;
        bool landingSound;
    } cases[] = {{0.0f, 1, false}, {0.3f, 1, false}, {0.49f, 1, false}, {0.6f, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SetUp();
        PlaceGround(kMaterialWood);
        Body().position[1] = Body().previousPosition[1] = -c.height;
        i32 ticks = 0;
        while (!Player.onGround && ticks < 40) {
            Tick();
            ticks++;
        }
        EXPECT_EQ(ticks, c.ticksToGround);
        EXPECT_NEAR(Body().position[1], 0.0f, 1e-5f);  // the ground ray's hit, to its rounding
        EXPECT_EQ(Player.verticalSpeed, 0.0f);
        EXPECT_EQ(Sounds(), c.landingSound ? std::vector<ResourceHandle>{LandSound(kMaterialWood)}
                                           : std::vector<ResourceHandle>{});
        TearDown();
    }
}

TEST_F(PlayerTest, UpdateWithoutAPlayerEntityDoesNothing) {
    UpdatePlayer(-1);
    UpdatePlayer(Entities.count);
    EXPECT_EQ(Player.onGround, 0);
    // The tick before start-up: no Entity at all.
    ResetWorld();
    UpdatePlayer(Player.entity);
    EXPECT_EQ(Entities.count, 0);
}

// ---------------------------------------------------------------------------------------
// Play on the demo world

class DemoPlay : public DemoWorld {
  protected:
    void SetUp() override {
        DemoWorld::SetUp();
        if (HasFatalFailure()) return;
        ResetPlayerSurroundings();
        // A fresh player in the same slot.
        ReleaseEntity(Player.entity);
        ASSERT_EQ(CreatePlayer(), 1);
        // Start-up has loaded the named sounds.
        ASSERT_GE(NamedSounds.mantle, 0);
    }
    void TearDown() override { ResetAudio(); }

    Entity& Body() { return Entities.records[Player.entity]; }
    f32 Eye() { return Body().position[1] - Player.cameraHeight; }

    // Puts the player standing at a spot and lets it settle for a tick.
    void PlaceAt(f32 x, f32 z, f32 yawDegrees) {
        Entity& e = Body();
        e.position[0] = x;
        e.position[1] = 0.0f;
        e.position[2] = z;
        e.yaw = yawDegrees * 0.017453292f;
        PlayerTick();
        ASSERT_EQ(Player.onGround, 1);
    }
    void Ticks(i32 n) {
        for (i32 i = 0; i < n; i++) PlayerTick();
    }
};

TEST_F(DemoPlay, FootstepsSoundOfEveryFloor) {
    struct Case {
        const char* where;
        f32 x, z, yaw;
        i32 material;
    } cases[] = {
        {"stone path", 0, -2, 0, kMaterialStone},      {"courtyard", 6, -8, 0, kMaterialGround},
        {"hall", 0.3f, 7, 0, kMaterialWood},           {"workshop", -4, 11, -90, kMaterialMetal},
        {"library", -2, 15, 90, kMaterialCarpet},      {"kitchen", 4, 7, 90, kMaterialCeramic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ResetAudio();
        FootstepDistance = 1.5f;
        PlaceAt(c.x, c.z, c.yaw);
        KeyState[(u8)'W'] = 1;
        Ticks(32);
        KeyState[(u8)'W'] = 0;
        EXPECT_EQ(Player.groundMaterial, c.material);
        // Walked about three units: steps at 0.5 and 2.5.
        std::vector<ResourceHandle> started = StartedSounds();
        ASSERT_EQ(started.size(), 2u);
        for (ResourceHandle h : started) {
            const ResourceHandle* own = NamedSounds.steps[c.material];
            EXPECT_TRUE(h == own[0] || h == own[1] || h == own[2] || h == own[3]) << h;
        }
    }
}

TEST_F(DemoPlay, RunsUpThePathAndStopsAtTheFrontDoor) {
    PlaceAt(0, 0, 0);
    KeyState[(u8)'W'] = 1;
    KeyState[VK_SHIFT] = 1;
    Ticks(20);
    EXPECT_EQ(Player.velocity[2], 6.5f);
    Ticks(60);
    // The closed door in the house front at z = 6 holds the body back.
    EXPECT_GT(Body().position[2], 5.0f);
    EXPECT_LT(Body().position[2], 6.0f - 0.35f);
    EXPECT_NEAR(Body().position[1], 0.0f, 1e-4f);
}

TEST_F(DemoPlay, CrouchesThroughTheCrawlHole) {
    // Standing, the wall above the hole stops the body.
    PlaceAt(-6.4f, 12.0f, 0);
    KeyState[(u8)'W'] = 1;
    Ticks(40);
    EXPECT_LT(Body().position[2], 14.0f - 0.35f);
    // Crouched, it passes into the crawlway.
    KeyState[VK_CONTROL] = 1;
    Ticks(80);
    EXPECT_EQ(Player.crouched, 1);
    EXPECT_GT(Body().position[2], 15.5f);
    EXPECT_EQ(Player.groundMaterial, kMaterialStone);
    // Letting go under the low ceiling keeps the player crouched.
    KeyState[VK_CONTROL] = 0;
    KeyState[(u8)'W'] = 0;
    Ticks(10);
    EXPECT_EQ(Player.crouched, 1);
    EXPECT_NEAR(Player.cameraHeight, 0.95f, 0.01f);
    // Back out in the workshop there is room to stand again.
    Body().yaw = 3.1415927f;
    KeyState[(u8)'W'] = 1;
    Ticks(120);
    EXPECT_LT(Body().position[2], 13.0f);
    EXPECT_EQ(Player.crouched, 0);
}

TEST_F(DemoPlay, ClimbsOntoTheCrate) {
    // Against the crate's west face, facing it, Space held.
    PlaceAt(9.0f, 1.8f, 90);
    KeyState[(u8)'W'] = 1;
    Ticks(20);
    EXPECT_LT(Body().position[0], 9.8f - 0.35f);
    KeyState[VK_SPACE] = 1;
    i32 guard = 0;
    while (!Player.pathActive && guard++ < 40) PlayerTick();
    ASSERT_EQ(Player.pathActive, 1);
    EXPECT_EQ(StartedSounds().back(), NamedSounds.mantle);
    while (Player.pathActive && guard++ < 200) PlayerTick();
    EXPECT_EQ(Player.pathActive, 0);
    KeyState[VK_SPACE] = 0;
    KeyState[(u8)'W'] = 0;
    Ticks(20);
    EXPECT_EQ(Player.onGround, 1);
    EXPECT_NEAR(Body().position[1], -1.4f, 1e-3f);
    EXPECT_EQ(Player.groundMaterial, kMaterialWood);
}

TEST_F(DemoPlay, WalksUpAndDownTheLibraryStairsSmoothly) {
    PlaceAt(0.4f, 15.0f, 0);
    KeyState[(u8)'W'] = 1;
    f32 eye = Eye(), largest = 0.0f;
    for (i32 i = 0; i < 30; i++) {
        PlayerTick();
        largest = fmaxf(largest, fabsf(Eye() - eye));
        eye = Eye();
        EXPECT_EQ(Player.onGround, 1);
    }
    EXPECT_NEAR(Body().position[1], -1.2f, 1e-3f);
    // Steps of 0.3: the eye never moves a whole step in one tick.
    EXPECT_LT(largest, 0.15f);
    Body().yaw = 3.1415927f;
    largest = 0.0f;
    for (i32 i = 0; i < 30; i++) {
        PlayerTick();
        largest = fmaxf(largest, fabsf(Eye() - eye));
        eye = Eye();
        EXPECT_EQ(Player.onGround, 1);
    }
    EXPECT_NEAR(Body().position[1], 0.0f, 1e-3f);
    EXPECT_LT(Body().position[2], 16.0f);
    EXPECT_LT(largest, 0.15f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Mouse look

TEST_F(PlayerTest, MouseLookTurnsOnlyWhileCapturedAndKeepsThePitch) {
    Settings.mouseSensitivityX = 2.0f, Settings.mouseSensitivityY = 1.0f;
    MouseDeltaX = -10.0f, MouseDeltaY = 5.0f;
    struct Case {
        i32 captured;
        i32 entity;  // -1: the player's
        f32 startPitch;
        f32 yaw, pitch;
    };
    const Case cases[] = {
        {0, -1, 0.0f, 0.0f, 0.0f},                   // a free mouse turns nothing
        {1, -1, 0.0f, 0.02f, -0.005f},               // pointer right and up: turns right, looks up
        {1, -1, -1.5707964f, 0.02f, -1.5707964f},    // never beyond a quarter turn
        {1, 12345, 0.0f, 0.0f, 0.0f},                // an index that names no Entity
    };
    for (const Case& c : cases) {
        Body().yaw = 0.0f, Body().pitch = c.startPitch;
        MouseCaptured = c.captured;
        ApplyMouseLook(c.entity < 0 ? Player.entity : c.entity);
        EXPECT_FLOAT_EQ(Body().yaw, c.yaw) << c.captured << " " << c.entity;
        EXPECT_FLOAT_EQ(Body().pitch, c.pitch) << c.captured << " " << c.entity;
    }
    MouseCaptured = 0;
    MouseDeltaX = MouseDeltaY = 0.0f;
    Settings = DefaultSettings();
}
