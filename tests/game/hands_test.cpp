// The player's hands on fixture geometry, through the game's own tick: the use target, doors
// and their locks, pickups, the inventory bar and the key in hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/windowproc.h"
#include "audio/audio.h"
#include "collision_fixture.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "dialogue/dialogue.h"
#include "game/doors.h"
#include "game/game.h"
#include "game/inventory.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/state.h"
#include "platform/platform.h"
#include "render/draw2d.h"

namespace {

// Radians in one degree. Yaws are stored in radians, while the tests write their angles in degrees
// and multiply by this.
constexpr f32 kDegree = 0.017453292f;
// How far an opened door turns from its closed yaw: 80 degrees, about 1.396 radians, to one side
// or the other.
constexpr f32 kSwing = 80.0f * 0.017453292f;
// Stand-in handles for the door sounds and a pickup sound.
constexpr ResourceHandle kOpening = 401, kClosing = 402, kLocked = 403, kUnlock = 404;
constexpr ResourceHandle kCoinSound = 502;

// Copies the sound handles out of the voice table in index order. Tests compare the whole list, so
// an extra, missing or reordered sound fails just as a wrong one does.
std::vector<ResourceHandle> StartedSounds() {
    std::vector<ResourceHandle> started;
    for (i32 i = 0; i < Voices.count; i++) started.push_back(Voices.voices[i].sound);
    return started;
}

// Gives the expected lists a name, so that EXPECT_EQ can take Sounds({a, b}). The parentheses also
// keep the commas from splitting the macro's arguments.
typedef std::vector<ResourceHandle> Sounds;

// The game keeps its state in globals, so this fixture puts them into a known state before a test
// and clears them after it. The helpers write straight into the world's records; Tick then runs
// the real game over them.
class Hands : public ::testing::Test {
protected:
    NamedSoundTable savedSounds;

    void SetUp() override {
        ResetWorld();
        ASSERT_EQ(AllocateItemDefinition(), 0);  // item 0 means none
        ResetAudio();
        Settings = DefaultSettings();
        memset(KeyState, 0, sizeof KeyState);
        memset(KeyUpPending, 0, sizeof KeyUpPending);
        MouseWheel = 0.0f;
        MouseCaptured = 1;  // clicks reach the hands, not the capture
        GameTime = 0.0f;
        TickLength = 0.025f;
        HealthShownUntil = 0.0f;
        ShowMessage("");
        // The copy has to be taken before the four handles below are overwritten, because TearDown
        // writes it back.
        savedSounds = NamedSounds;
        NamedSounds.doorOpening = kOpening;
        NamedSounds.doorClosing = kClosing;
        NamedSounds.doorLocked = kLocked;
        NamedSounds.doorUnlock = kUnlock;
        ASSERT_EQ(CreatePlayer(), 1);
        // Up is negative y here. The box reaches from y 0 down to 0.5, so its upper face lies at y
        // 0, where PlacePlayer puts the player.
        PlaceBox({-20, 0, -20}, {20, 0.5f, 20}, kMaterialWood);  // the floor
    }
    void TearDown() override {
        NamedSounds = savedSounds;
        ResetAudio();
        ClearWorld();
        memset(KeyState, 0, sizeof KeyState);
        memset(KeyUpPending, 0, sizeof KeyUpPending);
        MouseWheel = 0.0f;
        MouseCaptured = 0;
        GameTime = 0.0f;
        ShowMessage("");
    }

    Entity& Body() { return Entities.records[Player.entity]; }

    // Moves the player at once, without a tick, so Player.useTarget keeps its old value until the
    // next one. Yaw 0 looks along +z, towards the doors at z 3, and 180 looks away from them.
    void PlacePlayer(f32 x, f32 z, f32 yawDegrees = 0.0f) {
        Body().position[0] = x, Body().position[1] = 0.0f, Body().position[2] = z;
        Body().yaw = yawDegrees * kDegree;
    }

    // A door 1 wide and 2.2 high hinged at its entity's position, its leaf along +x in
    // model space. Returns the Door record.
    i32 AddDoor(Point hinge, f32 closedYaw, i32 lock) {
        FixtureModel m;
        // The hinge edge is at x 0 and the foot at y 0, so the entity turns the leaf about its
        // edge. With the hinge at x -0.5 the closed leaf covers x -0.5 to 0.5, centred on a player
        // at x 0.
        AddBox(&m, {0.0f, -2.2f, -0.05f}, {1.0f, 0.0f, 0.05f});
        EndCollider(&m, kMaterialWood);
        i32 entity = PlaceModel(m, hinge, closedYaw);
        i32 door = AllocateDoor();
        Door& d = Doors.records[door];
        d.entity = entity;
        // Lock 0 means the door has no lock, so it starts unlocked; a positive number starts it
        // locked and is the number a key must carry.
        d.locked = lock > 0;
        d.lockId = lock;
        // With start and target both at the closed yaw the door begins at rest: a blend between
        // them gives the closed yaw whatever the time.
        d.closedYaw = d.swingStartYaw = d.swingTargetYaw = closedYaw;
        Entity& e = Entities.records[entity];
        e.interactionKind = kInteractDoor;
        e.actorMarker = kMarkerDoor;
        // The link runs both ways: the entity finds its door record through recordIndex, and the
        // record finds its entity through d.entity.
        e.recordIndex = door;
        return door;
    }

    // For a key, lock is the number of the lock it opens. The defaults make a plain item without a
    // lock or a pickup sound. The returned index is what inventory slots and pickups store.
    ResourceHandle AddItem(const char* name, i32 type = kItemPlain, i32 lock = 0, ResourceHandle sound = 0) {
        ResourceHandle item = AllocateItemDefinition();
        ItemDefinition& def = ItemDefinitions.records[item];
        strncpy(def.name, name, sizeof def.name - 1);
        def.type = type;
        def.lockId = lock;
        def.pickupSound = sound;
        return item;
    }

    // A small box lying at the position, to be taken.
    i32 AddPickup(ResourceHandle item, Point at) {
        FixtureModel m;
        // The box stands on its position and rises 0.3, so a pickup placed at y -1.6 fills y -1.9
        // to -1.6, in the eye's line.
        AddBox(&m, {-0.15f, -0.3f, -0.15f}, {0.15f, 0.0f, 0.15f});
        EndCollider(&m, kMaterialWood);
        i32 entity = PlaceModel(m, at);
        Entities.records[entity].interactionKind = kInteractTake;
        Entities.records[entity].item = item;
        return entity;
    }

    // One tick of the game with the keys tapped (pressed before it, released after) and the
    // wheel turned by the given notches; the main loop's ageing afterwards.
    void Tick(std::initializer_list<u8> keys = {}, f32 wheel = 0.0f) {
        // State 1 is a fresh press. Setting the keys back to 0 after the tick lets the next tap of
        // the same key count as a new press.
        for (u8 k : keys) KeyState[k] = 1;
        MouseWheel = wheel;
        TickLength = 0.025f;
        GameTick();
        AgeKeyStates();
        for (u8 k : keys) KeyState[k] = 0;
        MouseWheel = 0.0f;
        // Time moves on after the game has run, so a tick sees the time from before the call.
        // Tests rely on this when they read GameTime first and expect a time stamp equal to it.
        GameTime += TickLength;
    }
    void Ticks(i32 n) {
        for (i32 i = 0; i < n; i++) Tick();
    }

    // A door locked with lock 1 ahead of the player, who holds a key for keyLock in hand
    // and has looked at the door for a tick. Returns the door.
    i32 FaceLockedDoorWithKey(i32 keyLock) {
        // A keyLock of 1 fits the door and another number does not. Slot 0 is the key's slot only
        // if the inventory was empty, since Fill appends.
        ResourceHandle key = AddItem("key", kItemKey, keyLock);
        i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 1);
        Fill({key});
        Player.heldSlot = 0;
        PlacePlayer(0, 0);
        // This tick makes the door the use target, so the caller's own tick starts with the door
        // already looked at.
        Tick();
        return door;
    }

    f32 DoorYaw(i32 door) { return Entities.records[Doors.records[door].entity].yaw; }

    // Gives the player items straight into slots 0 up.
    void Fill(std::initializer_list<ResourceHandle> items) {
        // Writes the slots directly instead of going through TakePickup, so no sound plays, no
        // slot is selected and the bar is not shown. Equal items would take separate slots.
        for (ResourceHandle item : items) {
            Player.inventory[Player.inventoryCount].item = item;
            Player.inventory[Player.inventoryCount].quantity = 1;
            Player.inventoryCount++;
        }
    }
};

// ---------------------------------------------------------------------------------------
// The use target

TEST_F(Hands, TheUseTargetIsTheInteractiveEntityUnderTheCrosshairWithinReach) {
    // The door's leaf crosses the eye's line 3 ahead (its hinge 0.5 to the left).
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    // Player.useTarget holds an entity index, not a door record index, so the expected value comes
    // from the record.
    i32 doorEntity = Doors.records[door].entity;
    i32 plain = PlaceBox({2.5f, -2.0f, 2.0f}, {3.5f, 0.0f, 2.2f});
    ResourceHandle apple = AddItem("Apple");
    i32 far = AddPickup(apple, {-3.0f, -1.6f, 3.7f});
    struct Case {
        const char* name;
        f32 x, z, yawDegrees;
        i32 target;
    } cases[] = {
        {"the door ahead", 0.0f, 0.0f, 0.0f, doorEntity},
        {"the door at 3.4", 0.0f, -0.4f, 0.0f, doorEntity},
        {"the door beyond 3.5", 0.0f, -0.6f, 0.0f, -1},
        {"a plain object (kind 0) is no target", 3.0f, 0.0f, 0.0f, -1},
        {"looking away", 0.0f, 0.0f, 180.0f, -1},
        {"a pickup at eye height", -3.0f, 1.0f, 0.0f, far},
    };
    (void)plain;
    // The leaf's near face is at z 2.95, so the three door cases stand 2.95, 3.35 and 3.55 from
    // it; the last two lie on either side of the 3.5 reach. The three objects stay in the world
    // together, kept apart at x -3, 0 and 3 so that no view line meets a neighbour.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacePlayer(c.x, c.z, c.yawDegrees);
        Tick();
        EXPECT_EQ(Player.useTarget, c.target);
    }
}

TEST_F(Hands, TheTargetsTimeIsWhenItLastChanged) {
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    PlacePlayer(0, 0, 180.0f);
    // Four ticks bring GameTime to 0.1, so the time of the new target cannot be confused with a
    // starting value of zero.
    Ticks(4);
    EXPECT_EQ(Player.useTarget, -1);
    PlacePlayer(0, 0, 0.0f);
    f32 acquired = GameTime;
    // The first of these ticks finds the door at the acquired time. A stamp renewed on every tick
    // would end 0.225 s later.
    Ticks(10);
    EXPECT_EQ(Player.useTarget, Doors.records[door].entity);
    EXPECT_FLOAT_EQ(Player.useTargetSince, acquired) << "unchanged while it stays";
    PlacePlayer(0, 0, 180.0f);
    f32 lost = GameTime;
    Tick();
    EXPECT_EQ(Player.useTarget, -1);
    EXPECT_FLOAT_EQ(Player.useTargetSince, lost);
}

TEST_F(Hands, NoTargetWhileTheMantlePathRuns) {
    AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    PlacePlayer(0, 0, 0.0f);
    Tick();
    // Makes sure there was a target to lose; otherwise the -1 below would prove nothing.
    ASSERT_GE(Player.useTarget, 0);
    f32 here[3] = {0, 0, 0};
    ASSERT_EQ(AddPathKey(here, 0.0f), 1);
    // Both keys hold the same place, with 5.0 between them, so the path is still running during
    // the single tick that follows.
    ASSERT_EQ(AddPathKey(here, 5.0f), 1);
    StartPath(0);
    Tick({'E'});
    EXPECT_EQ(Player.useTarget, -1);
    EXPECT_TRUE(StartedSounds().empty()) << "E acts on nothing";
}

TEST_F(Hands, NothingIsTargetedOrUsedWhileDead) {
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    // Looking away first leaves the target at -1. The dead player is then turned to the door, so a
    // target that was still being refreshed would show up as the door's entity.
    PlacePlayer(0, 0, 180.0f);
    Tick();
    Player.dead = 1;
    PlacePlayer(0, 0, 0.0f);
    Tick({'E'});
    EXPECT_EQ(Player.useTarget, -1) << "the last value stays";
    EXPECT_EQ(Doors.records[door].open, 0);
}

TEST_F(Hands, TheHeldSlotStartsEmpty) {
    EXPECT_EQ(Player.heldSlot, -1);
    // Item 0 is the answer for an empty hand, matching the reserved definition 0.
    EXPECT_EQ(HeldItem(), 0);
    EXPECT_EQ(Player.useTarget, -1);
}

// ---------------------------------------------------------------------------------------
// Doors

TEST_F(Hands, EOpensAndClosesTheDoorWithItsSounds) {
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    PlacePlayer(0, 0);
    // No tick comes before this one, so the target must be found before E is handled within the
    // same tick.
    Tick({'E'});
    EXPECT_EQ(Doors.records[door].open, 1);
    EXPECT_EQ(StartedSounds(), Sounds({kOpening}));
    // Holding E does nothing more.
    KeyState[(u8)'E'] = 2;
    // Half a second, twice the length of a swing, so the leaf has come to rest.
    Ticks(20);
    KeyState[(u8)'E'] = 0;
    EXPECT_EQ(StartedSounds(), Sounds({kOpening}));
    EXPECT_FLOAT_EQ(DoorYaw(door), kSwing);
    // The opened leaf no longer crosses the ray: its collision follows the yaw.
    EXPECT_EQ(Player.useTarget, -1);
    // Called directly because the opened leaf is no longer the use target, so E would not reach
    // the door.
    UseDoor(door);
    EXPECT_EQ(Doors.records[door].open, 0);
    EXPECT_EQ(StartedSounds(), Sounds({kOpening, kClosing}));
    Ticks(11);  // the eleventh tick runs 0.25 s after the use
    EXPECT_EQ(DoorYaw(door), 0.0f);
}

TEST_F(Hands, TheDoorSwingsAwayFromThePlayer) {
    struct Case {
        const char* name;
        f32 closedYaw;
        f32 px, pz;  // the player, relative to the hinge
        f32 target;
    } cases[] = {
        {"s > 0: in front of a door at yaw 0", 0.0f, 0.0f, -2.0f, kSwing},
        {"s < 0: behind it", 0.0f, 0.0f, 2.0f, -kSwing},
        {"s = 0: in the door's plane", 0.0f, 2.0f, 0.0f, -kSwing},
        {"s > 0 at yaw 90", 90.0f * kDegree, 2.0f, 0.0f, 90.0f * kDegree + kSwing},
        {"s < 0 at yaw 90", 90.0f * kDegree, -2.0f, 0.0f, 90.0f * kDegree - kSwing},
    };
    // The target is the closed yaw plus or minus 80 degrees by the player's side: at yaw 90 that
    // is 170 or 10. In the door's plane, where s is 0, the minus side is taken. Doors of earlier
    // cases stay where they are, which does no harm as OpenDoor is given a record and no tick
    // runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        i32 door = AddDoor({5.0f, 0, 5.0f}, c.closedYaw, 0);
        PlacePlayer(5.0f + c.px, 5.0f + c.pz);
        EXPECT_EQ(OpenDoor(door), 1);
        EXPECT_FLOAT_EQ(Doors.records[door].swingTargetYaw, c.target);
        EXPECT_EQ(Doors.records[door].swingStartYaw, c.closedYaw);
        // Opening an open door changes nothing.
        Doors.records[door].swingTargetYaw = 7.0f;
        // The 7.0 is a mark that a recomputed swing would overwrite. The result is still 1,
        // because the door is open.
        EXPECT_EQ(OpenDoor(door), 1);
        EXPECT_EQ(Doors.records[door].swingTargetYaw, 7.0f);
    }
}

TEST_F(Hands, ASwingEasesOverAQuarterSecond) {
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    PlacePlayer(0, 0);
    OpenDoor(door);
    struct Step {
        f32 time;
        f32 fraction;  // smoothstep of time / 0.25
    } steps[] = {{0.0f, 0.0f}, {0.0625f, 0.15625f}, {0.125f, 0.5f}, {0.1875f, 0.84375f}, {0.25f, 1.0f}, {1.0f, 1.0f}};
    // Smoothstep is 3t² - 2t³. At 0.0625 s t is 0.25, giving 0.1875 - 0.03125 = 0.15625. Times
    // past 0.25 s stay at 1, as the last step checks.
    for (const Step& s : steps) {
        // The yaw follows from the time since the swing began, not from a sum over ticks, so the
        // clock can be set to any moment.
        GameTime = s.time;
        UpdateDoors();
        EXPECT_NEAR(DoorYaw(door), kSwing * s.fraction, 1e-6f) << s.time;
    }
    // Compared without tolerance: a finished swing lands on its target exactly.
    EXPECT_EQ(DoorYaw(door), Doors.records[door].swingTargetYaw);
}

TEST_F(Hands, UsingTheDoorAgainMidSwingTurnsItBackFromWhereItIs) {
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    PlacePlayer(0, 0);
    UseDoor(door);  // opening from GameTime 0
    GameTime = 0.1f;
    // The leaf has to be brought up to 0.1 s before the second use, because the new swing starts
    // from the leaf's yaw at that moment.
    UpdateDoors();
    UseDoor(door);  // 0.1 s into the swing
    // A reference, so the checks below read the record as it is now, after the second use.
    const Door& d = Doors.records[door];
    EXPECT_EQ(d.open, 0);
    // smoothstep(0.4) of the way.
    EXPECT_NEAR(d.swingStartYaw, kSwing * 0.352f, 1e-5f);
    EXPECT_EQ(d.swingTargetYaw, 0.0f);
    EXPECT_NEAR(d.swingStartTime, 0.1f, 1e-6f);
    EXPECT_EQ(StartedSounds(), Sounds({kOpening, kClosing}));
    // Halfway through the new swing (0.125 s later) the leaf is halfway back.
    GameTime = d.swingStartTime + 0.125f;
    // The way back is shorter, 0.352 of 80 degrees or about 28.2, yet it takes the full 0.25 s.
    // Half the time therefore gives half the way, about 14.1 degrees.
    UpdateDoors();
    EXPECT_NEAR(DoorYaw(door), kSwing * 0.352f * 0.5f, 1e-5f);
    GameTime = d.swingStartTime + 0.25f;
    UpdateDoors();
    EXPECT_EQ(DoorYaw(door), 0.0f);
}

TEST_F(Hands, LocksAnswerTheUseKeyAndTheKeys) {
    ResourceHandle right = AddItem("Iron key", kItemKey, 1);
    ResourceHandle wrong = AddItem("Rusty key", kItemKey, 7);
    ResourceHandle apple = AddItem("Apple");
    struct Case {
        const char* name;
        i32 lock;
        i32 use;  // 0: UseDoor, else the item for UseKeyOnDoor
        i32 result;
        Sounds sounds;
        const char* message;
        i32 lockedAfter, openAfter;
    } cases[] = {
        {"use on a locked door", 1, 0, 0, {kLocked}, "This door is locked.", 1, 0},
        {"the right key", 1, right, 1, {kUnlock, kOpening}, "", 0, 1},
        {"a key that does not fit", 1, wrong, 0, {kLocked}, "The key doesn't fit this door.", 1, 0},
        {"an item that is not a key", 1, apple, 0, {kLocked}, "", 1, 0},
        {"no item at all", 1, 0 - 1, 0, {kLocked}, "", 1, 0},
        {"a key on an unlocked door", 0, right, 0, {}, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the sounds and the message of the previous case, so that the comparisons see this
        // door's answer alone.
        ResetAudio();
        ShowMessage("");
        i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, c.lock);
        // A use of 0 already selects UseDoor, so the case without an item is written as -1 and
        // turned into item 0 here. UseKeyOnDoor answers 1 when the key undoes the lock; on an
        // unlocked door it answers 0 and makes no sound.
        i32 result = c.use == 0 ? UseDoor(door) : UseKeyOnDoor(door, c.use < 0 ? 0 : c.use);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(StartedSounds(), c.sounds);
        EXPECT_STREQ(CurrentMessage(), c.message);
        EXPECT_EQ(Doors.records[door].locked, c.lockedAfter);
        EXPECT_EQ(Doors.records[door].open, c.openAfter);
        ReleaseDoor(door);
    }
}

TEST_F(Hands, TheMessageOfALockedDoorLastsTheMessageTime) {
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 1);
    PlacePlayer(0, 0);
    Tick({'E'});
    EXPECT_STREQ(CurrentMessage(), "This door is locked.");
    // A full second, four times the length of a swing, so a door that had started to open would
    // show it.
    Ticks(40);
    EXPECT_EQ(DoorYaw(door), 0.0f) << "the door stays shut";
    EXPECT_EQ(Doors.records[door].open, 0);
}

TEST_F(Hands, AnUnlockedDoorStaysUnlockedAndTheKeyDoesNothingMore) {
    ResourceHandle key = AddItem("Iron key", kItemKey, 1);
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 1);
    EXPECT_EQ(UseKeyOnDoor(door, key), 1);
    EXPECT_EQ(UseKeyOnDoor(door, key), 0);
    // Checked before the two uses below, which add a closing and an opening sound of their own.
    EXPECT_EQ(StartedSounds(), Sounds({kUnlock, kOpening}));
    EXPECT_EQ(UseDoor(door), 1) << "closes";
    EXPECT_EQ(UseDoor(door), 1) << "opens again, no lock";
    EXPECT_EQ(Doors.records[door].locked, 0);
}

TEST_F(Hands, DoorsRestWhileAConversationWouldRunAndMoveWhileDead) {
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    PlacePlayer(0, 0);
    OpenDoor(door);
    // The last of the three ticks runs at 0.05 s, a fifth of the swing. Smoothstep gives 0.104
    // there, about 8.3 degrees, so the leaf is caught in motion.
    Ticks(3);
    const f32 started = DoorYaw(door);
    ASSERT_GT(started, 0.0f);
    ASSERT_LT(started, kSwing);
    // A conversation that waits for its answer holds the swing, the target and E.
    const ConversationState saved = Conversation;
    Conversation.active = 1;
    Conversation.phase = kPhaseShowing;
    Conversation.progress = 0.0f;
    const i32 target = Player.useTarget;
    // Turned away from the door, so a target refreshed during the conversation would change.
    PlacePlayer(0, 0, 180.0f);
    Tick({'E'});
    // With the tick above this makes 0.325 s, more than a whole swing, so a leaf that was not held
    // would have arrived.
    Ticks(12);
    const ConversationState during = Conversation;
    Conversation = saved;
    EXPECT_EQ(during.active, 1);
    EXPECT_EQ(DoorYaw(door), started) << "no door moves while the conversation runs";
    EXPECT_EQ(Doors.records[door].open, 1);
    EXPECT_EQ(Player.useTarget, target) << "the last use target stays";
    EXPECT_EQ(StartedSounds(), Sounds({kOpening}));
    PlacePlayer(0, 0);
    Player.dead = 1;
    // Tick went on adding to GameTime during the conversation, and a swing is timed from its
    // start. Its 0.25 s are therefore already over, and the leaf goes to its end at the first
    // update.
    Ticks(12);
    EXPECT_FLOAT_EQ(DoorYaw(door), kSwing) << "the dead still see doors finish their swing";
}

// ---------------------------------------------------------------------------------------
// Pickups

TEST_F(Hands, TakingAPickup) {
    ResourceHandle pouch = AddItem("Coin pouch", kItemPlain, 0, kCoinSound);
    i32 e = AddPickup(pouch, {0.0f, -1.6f, 2.0f});
    PlacePlayer(0, 0);
    Tick();
    ASSERT_EQ(Player.useTarget, e);
    Tick({'E'});
    EXPECT_EQ(Player.inventoryCount, 1);
    EXPECT_EQ(Player.inventory[0].item, pouch);
    EXPECT_EQ(Player.inventory[0].quantity, 1);
    EXPECT_EQ(StartedSounds(), Sounds({kCoinSound}));
    // Taking marks the entity as removed, and the same tick then frees its slot in the table, so
    // both can be seen after one call.
    EXPECT_EQ(Entities.records[e].removed, 1);
    EXPECT_EQ(Entities.inUse[e], 0) << "the tick gave the slot back";
    EXPECT_EQ(Player.inventoryShown, 1);
    EXPECT_EQ(SelectedSlot(), 0);
    Tick();
    EXPECT_EQ(Player.useTarget, -1) << "a removed entity is not hit";
}

TEST_F(Hands, APickupWithoutASoundIsTakenSilently) {
    i32 e = AddPickup(AddItem("Stone"), {0.0f, -1.6f, 2.0f});
    TakePickup(e);
    EXPECT_EQ(Player.inventoryCount, 1);
    EXPECT_TRUE(StartedSounds().empty());
}

TEST_F(Hands, OnlyPickupsAreTaken) {
    i32 door = AddDoor({-0.5f, 0, 3.0f}, 0.0f, 0);
    i32 plain = PlaceBox({0, 0, 0}, {1, 1, 1});
    // Four calls that must be ignored: an interactive entity of another kind, a plain one of kind
    // 0, a negative index and the index equal to the entity count.
    TakePickup(Doors.records[door].entity);
    TakePickup(plain);
    TakePickup(-1);
    TakePickup(Entities.count);
    EXPECT_EQ(Player.inventoryCount, 0);
    EXPECT_EQ(Entities.records[plain].removed, 0);
}

TEST_F(Hands, TwelveKindsFitAndMoreOfAKindIsAlwaysTaken) {
    std::vector<ResourceHandle> kinds;
    for (i32 i = 0; i < 13; i++) kinds.push_back(AddItem(("item " + std::to_string(i)).c_str()));
    struct Step {
        const char* name;
        i32 kind;
        i32 count;      // inventory count after
        i32 slot;       // slot that holds it, -1 refused
        i32 quantity;   // its quantity after
        i32 removed;    // the pickup left the world
        const char* message;
    } steps[] = {
        {"first kind", 0, 1, 0, 1, 1, ""},
        {"second copy of the first kind", 0, 1, 0, 2, 1, ""},
        {"kinds 2 to 12 fill the slots", -1, 12, 11, 1, 1, ""},
        {"the thirteenth kind is refused", 12, 12, -1, 0, 0, "Inventory is full."},
        {"one more of a kind held is still taken", 5, 12, 5, 2, 1, "Inventory is full."},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        i32 e = -1;
        // A negative kind stands for kinds 1 to 11 taken in one go. e ends as the last of them, so
        // the checks below look at kind 11 in slot 11.
        if (s.kind < 0) {
            for (i32 k = 1; k < 12; k++) TakePickup(e = AddPickup(kinds[k], {0, 0, 0}));
        } else {
            TakePickup(e = AddPickup(kinds[s.kind], {0, 0, 0}));
        }
        EXPECT_EQ(Player.inventoryCount, s.count);
        EXPECT_EQ(Entities.records[e].removed, s.removed);
        // No time passes between the steps, so the refusal's message is still there in the last
        // step: a successful take does not clear it.
        EXPECT_STREQ(CurrentMessage(), s.message);
        if (s.slot >= 0) {
            EXPECT_EQ(Player.inventory[s.slot].quantity, s.quantity);
            EXPECT_EQ(SelectedSlot(), s.slot) << "taking selects the item's slot";
            EXPECT_EQ(Player.displayedSelection, (f32)s.slot) << "without gliding";
        }
    }
}

// ---------------------------------------------------------------------------------------
// The inventory bar

TEST_F(Hands, SelectedSlotRoundsHalvesAwayFromZeroAndWraps) {
    struct Case {
        i32 count;
        f32 target;
        i32 slot;
    } cases[] = {
        {0, 0.0f, -1},  {0, 3.0f, -1},   {3, -1.0f, 2},  {3, -0.5f, 2},  {3, -0.49f, 0},
        {3, 0.5f, 1},   {3, 0.49f, 0},   {3, 3.0f, 0},   {3, 4.0f, 1},   {3, 2.5f, 0},
        {3, -4.0f, 2},  {3, -7.5f, 1},   {1, -3.0f, 0},  {7, 12.0f, 5},  {12, -13.0f, 11},
    };
    // The target is an unbounded number, rounded first and then wrapped by the count. With 3 items
    // -7.5 becomes -8, which wraps to slot 1, and 2.5 becomes 3, which wraps to 0. An empty
    // inventory gives -1. The slots need no items, as the count alone matters.
    for (const Case& c : cases) {
        Player.inventoryCount = c.count;
        Player.targetSelection = c.target;
        EXPECT_EQ(SelectedSlot(), c.slot) << c.count << " items at " << c.target;
    }
}

TEST_F(Hands, SetSelectionTakesSlotsUpToTheCount) {
    Fill({AddItem("a"), AddItem("b"), AddItem("c")});
    struct Case {
        i32 slot, result;
        f32 after;
    } cases[] = {{0, 1, 0.0f}, {2, 1, 2.0f}, {3, 1, 3.0f}, {4, 0, 3.0f}, {-1, 0, 3.0f}};
    // Slot 3 equals the count and is still accepted; SelectedSlot wraps it to slot 0. Refused
    // values leave both selections at the last accepted 3.0.
    for (const Case& c : cases) {
        EXPECT_EQ(SetSelection(c.slot), c.result) << c.slot;
        EXPECT_EQ(Player.targetSelection, c.after);
        EXPECT_EQ(Player.displayedSelection, c.after);
    }
}

TEST_F(Hands, ScrollingShowsTheBarFirstThenMovesTheSelection) {
    Fill({AddItem("a"), AddItem("b"), AddItem("c")});
    // Puts the last action well in the past, so the first notch does not fall within the 0.05 s in
    // which a scroll is ignored.
    Player.inventoryLastAction = -10.0f;
    struct Step {
        const char* name;
        f32 wheel;
        std::vector<u8> keys;
        f32 waitAfter;  // seconds until the next step
        i32 shown;
        f32 target;
    } steps[] = {
        {"the first notch only shows the bar", 1.0f, {}, 0.1f, 1, 0.0f},
        {"the next notch moves it", 1.0f, {}, 0.1f, 1, 1.0f},
        {"] moves it too", 0.0f, {VK_OEM_6}, 0.1f, 1, 2.0f},
        {"wheel and ] together move once", 1.0f, {VK_OEM_6}, 0.1f, 1, 3.0f},
        {"wheel up and [ cancel", 1.0f, {VK_OEM_4}, 0.1f, 1, 3.0f},
        {"[ back", 0.0f, {VK_OEM_4}, 0.0f, 1, 2.0f},
        {"a second scroll within 0.05 s is ignored", -1.0f, {}, 3.1f, 1, 2.0f},
        {"after 3 s the bar has hidden; the notch shows it again", -1.0f, {}, 0.1f, 1, 2.0f},
        {"wheel down and ] cancel", -1.0f, {VK_OEM_6}, 0.1f, 1, 2.0f},
        {"wheel down past slot 0", -3.0f, {}, 0.1f, 1, 1.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        for (u8 k : s.keys) KeyState[k] = 1;
        // Wheel and keys are combined into one direction per tick: wheel up with ] moves by one,
        // opposite inputs cancel, and three notches down move by one, from 2.0 to 1.0.
        Tick({}, s.wheel);
        for (u8 k : s.keys) KeyState[k] = 0;
        EXPECT_EQ(Player.inventoryShown, s.shown);
        EXPECT_EQ(Player.targetSelection, s.target);
        // Adding 0.5 rounds to whole ticks, so 0.1 s gives 4 and 3.1 s gives 124. A wait of 0 puts
        // the next step 0.025 s later, inside the 0.05 s limit.
        for (i32 t = 0; t < (i32)(s.waitAfter / 0.025f + 0.5f); t++) Tick();
    }
}

TEST_F(Hands, ScrollingShowsTheHealthAndPutsTheKeyAway) {
    ResourceHandle key = AddItem("Iron key", kItemKey, 1);
    Fill({key});
    Player.heldSlot = 0;
    GameTime = 2.0f;
    Tick({VK_OEM_6});
    EXPECT_EQ(Player.heldSlot, -1);
    EXPECT_FLOAT_EQ(HealthShownUntil, 2.0f + 3.2f);
}

TEST_F(Hands, TheBarGlidesHidesAndAnswersTheButtons) {
    ResourceHandle key = AddItem("Iron key", kItemKey, 1);
    ResourceHandle apple = AddItem("Apple");
    Fill({apple, key});
    ShowInventoryBar();
    Player.targetSelection = 1.0f;
    Tick();
    // The displayed selection covers this share of the remaining way in one tick: 1 - e^-0.3,
    // about 0.26. It starts at 0 with the target at 1, so the share is also the expected value.
    f32 k = 1.0f - expf(-12.0f * 0.025f);
    EXPECT_FLOAT_EQ(Player.displayedSelection, k) << "glides toward the target";
    // The bar hides 3.0 s after its last action.
    GameTime = 2.99f;
    Tick();
    EXPECT_EQ(Player.inventoryShown, 1);
    GameTime = 3.0f;
    Tick();
    EXPECT_EQ(Player.inventoryShown, 0);

    struct Case {
        const char* name;
        f32 target;
        u8 button;
        i32 held;
    } cases[] = {
        {"left click on a key takes it in hand", 1.0f, VK_LBUTTON, 1},
        {"left click on another item takes nothing", 0.0f, VK_LBUTTON, -1},
        {"right click only hides the bar", 1.0f, VK_RBUTTON, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the hand, so the key taken in an earlier case cannot pass for this one's result.
        Player.heldSlot = -1;
        ShowInventoryBar();
        Player.targetSelection = c.target;
        // Read before Tick moves the clock on, since heldSince must be the time of the tick that
        // handled the click.
        f32 at = GameTime;
        Tick({c.button});
        EXPECT_EQ(Player.inventoryShown, 0);
        EXPECT_EQ(Player.heldSlot, c.held);
        if (c.held >= 0) {
            EXPECT_EQ(Player.heldSince, at);
        }
    }
}

TEST_F(Hands, TheKeyInHandIsPutAwayByRightClickOrQ) {
    Fill({AddItem("Iron key", kItemKey, 1)});
    for (u8 key : {(u8)VK_RBUTTON, (u8)'Q'}) {
        Player.heldSlot = 0;
        // An idle tick first shows that the key is kept by itself, so the change after the next
        // tick is due to the button.
        Tick();
        EXPECT_EQ(Player.heldSlot, 0) << "kept while nothing is pressed";
        Tick({key});
        EXPECT_EQ(Player.heldSlot, -1) << key;
    }
}

// ---------------------------------------------------------------------------------------
// Keys on doors, through the hands

TEST_F(Hands, EWithTheRightKeyReportsTheLockThenUnlocksInTheSameTick) {
    i32 door = FaceLockedDoorWithKey(1);
    Tick({'E'});
    // E uses the door first, which finds it locked and says so; then the key in hand is applied
    // and opens it. The message of the first half stays on show.
    EXPECT_EQ(StartedSounds(), Sounds({kLocked, kUnlock, kOpening}));
    EXPECT_STREQ(CurrentMessage(), "This door is locked.");
    EXPECT_EQ(Doors.records[door].locked, 0);
    EXPECT_EQ(Doors.records[door].open, 1);
    EXPECT_EQ(Player.heldSlot, -1) << "a key that opened its door is put away";
}

TEST_F(Hands, TheLeftButtonOnlyAppliesTheKey) {
    i32 door = FaceLockedDoorWithKey(1);
    Tick({VK_LBUTTON});
    // Without E the plain use is skipped, so there is neither a locked sound nor a message before
    // the unlocking.
    EXPECT_EQ(StartedSounds(), Sounds({kUnlock, kOpening}));
    EXPECT_STREQ(CurrentMessage(), "");
    EXPECT_EQ(Doors.records[door].open, 1);
}

TEST_F(Hands, AKeyThatDoesNotFitStaysInHand) {
    i32 door = FaceLockedDoorWithKey(7);
    Tick({VK_LBUTTON});
    EXPECT_EQ(StartedSounds(), Sounds({kLocked}));
    EXPECT_STREQ(CurrentMessage(), "The key doesn't fit this door.");
    EXPECT_EQ(Doors.records[door].locked, 1);
    EXPECT_EQ(Player.heldSlot, 0);
    // Looking away, the key is applied to nothing.
    PlacePlayer(0, 0, 180.0f);
    Tick({VK_LBUTTON});
    // Still the one sound from the first click: with no door in view the second click adds
    // nothing.
    EXPECT_EQ(StartedSounds(), Sounds({kLocked}));
}

TEST_F(Hands, TheClickThatCapturesTheMouseDoesNotApplyTheKey) {
    i32 door = FaceLockedDoorWithKey(1);
    ResetAudio();
    // With the mouse free, the click is spent on capturing it and must not reach the hands as
    // well, although a fitting key is held and the door is in view.
    MouseCaptured = 0;
    Tick({VK_LBUTTON});
    EXPECT_EQ(MouseCaptured, 1);
    EXPECT_EQ(Doors.records[door].locked, 1);
    EXPECT_TRUE(StartedSounds().empty());
}

}  // namespace
