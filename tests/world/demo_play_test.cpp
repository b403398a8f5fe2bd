// The walkthrough played on the demo world through the game's own start-up and main loop
// at 40 ticks a second, with key and button messages as the window would deliver them:
// the front door, the pouch, the locked doors, the iron key, the rusty key in the crawlway
// and on the kitchen door, the kitchen unlocked, the apple and the brass key, the library
// unlocked, the stairs and the book. Each step checks the inventory, the doors and the
// sounds it started.
#include <cmath>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "app/windowproc.h"
#include "audio/audio.h"
#include "core/clock.h"
#include "core/input.h"
#include "demo_world.h"
#include "game/doors.h"
#include "game/inventory.h"
#include "game/messages.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "platform/platform.h"
#include "render/draw2d.h"

namespace {

i32 AlreadyStarted() { return 1; }
void NoFrame() {}

struct DoorState {
    i32 open;
    i32 locked;
};

class DemoPlay : public DemoWorld {
protected:
    MainLoop loop;
    i32 passes = 0;
    i32 voicesSeen = 0;

    void SetUp() override {
        DemoWorld::SetUp();
        HeadlessReset();
        ASSERT_EQ(PlatformCreateWindow("Gloamwick", 640, 480, WindowProc), 1);
        memset(KeyState, 0, sizeof KeyState);
        memset(KeyUpPending, 0, sizeof KeyUpPending);
        MouseCaptured = 0;
        MouseWheel = 0.0f;
        GameTime = 0.0f;
        MainLoopInit(&loop);
        loop.startup = AlreadyStarted;
        loop.render = NoFrame;
        // No buffer is ever played here, so no voice ends: the voice list is the record of
        // every sound started, in order.
        ResetAudio();
        HeadlessAudioReset();
        voicesSeen = 0;
    }
    void TearDown() override {
        PlatformDestroyWindow();
        ResetAudio();
        memset(KeyState, 0, sizeof KeyState);
        MouseCaptured = 0;
        CrouchLock = 0;
    }

    Entity& Body() { return Entities.records[Player.entity]; }
    f32 Eye() { return Body().position[1] - Player.cameraHeight; }

    // One pass of the main loop, a tick due in it.
    void Pass() {
        HeadlessSetSeconds(passes == 0 ? 0.0 : (passes + 0.5) * 0.025);
        ASSERT_EQ(MainLoopPass(&loop), 1);
        passes++;
    }
    void Wait(i32 ticks) {
        for (i32 i = 0; i < ticks; i++) Pass();
    }
    void Down(u8 key) {
        if (key == VK_LBUTTON) HeadlessPushMessage(WM_LBUTTONDOWN, 0, 0);
        else if (key == VK_RBUTTON) HeadlessPushMessage(WM_RBUTTONDOWN, 0, 0);
        else HeadlessPushMessage(WM_KEYDOWN, key, 0);
    }
    void Up(u8 key) {
        if (key == VK_LBUTTON) HeadlessPushMessage(WM_LBUTTONUP, 0, 0);
        else if (key == VK_RBUTTON) HeadlessPushMessage(WM_RBUTTONUP, 0, 0);
        else HeadlessPushMessage(WM_KEYUP, key, 0);
    }
    // A tap the way people make one: held about 80 ms (three ticks).
    void Tap(u8 key) {
        Down(key);
        Wait(3);
        Up(key);
        Wait(1);
    }
    // A tap shorter than a tick (down and up before the same tick).
    void QuickTap(u8 key) {
        Down(key);
        Up(key);
        Wait(2);
    }
    void WheelNotch(i32 notches) {
        HeadlessPushMessage(WM_MOUSEWHEEL, (u64)(u16)(i16)(notches * 120) << 16, 0);
        Wait(1);
    }

    // Turns toward a point and walks (W held) until the feet are within reach of it.
    void WalkTo(f32 x, f32 z, i32 maxTicks = 400) {
        Down('W');
        i32 t = 0;
        for (; t < maxTicks; t++) {
            f32 dx = x - Body().position[0], dz = z - Body().position[2];
            if (dx * dx + dz * dz < 0.15f * 0.15f) break;
            Body().yaw = atan2f(dx, dz);
            Pass();
        }
        Up('W');
        Wait(12);  // come to rest
        ASSERT_LT(t, maxTicks) << "stuck at " << Body().position[0] << ", " << Body().position[2]
                               << " on the way to " << x << ", " << z;
    }

    // Points the view at a world point, as mouse look would.
    void AimAt(f32 x, f32 y, f32 z) {
        f32 dx = x - Body().position[0], dy = y - Eye(), dz = z - Body().position[2];
        Body().yaw = atan2f(dx, dz);
        Body().pitch = atan2f(dy, sqrtf(dx * dx + dz * dz));
        Wait(1);
    }
    // Aims at the middle of the entity's model box, turned with the entity.
    void AimAtEntity(i32 entity) {
        const Entity& e = Entities.records[entity];
        const Model& m = Models.records[e.model];
        f32 c[3];
        for (i32 k = 0; k < 3; k++) c[k] = (m.boxMin[k] + m.boxMax[k]) * 0.5f;
        f32 sy = sinf(e.yaw), cy = cosf(e.yaw);
        AimAt(e.position[0] + c[0] * cy - c[2] * sy, e.position[1] + c[1], e.position[2] + c[2] * cy + c[0] * sy);
    }

    // The door with the lock id (0 for the front door) and the pickup of an item.
    i32 DoorWithLock(i32 lock) {
        for (i32 d = 0; d < Doors.count; d++)
            if (Doors.records[d].lockId == lock) return d;
        return -1;
    }
    i32 PickupOf(const char* key) {
        ResourceHandle item = FindByName(kKindItemDefinition, key);
        for (i32 e = 0; e < Entities.count; e++)
            if (Entities.inUse[e] && !Entities.records[e].removed && Entities.records[e].interactionKind == kInteractTake &&
                Entities.records[e].item == item)
                return e;
        return -1;
    }
    // The sound an item's definition plays when taken (each definition loads its own).
    static ResourceHandle PickupSound(const char* key) {
        ResourceHandle item = FindByName(kKindItemDefinition, key);
        return item > 0 ? ItemDefinitions.records[item].pickupSound : -1;
    }

    // The sounds started since the last call, footsteps and landings left out.
    std::vector<ResourceHandle> NewSounds() {
        std::vector<ResourceHandle> started;
        for (i32 i = voicesSeen; i < Voices.count; i++) {
            ResourceHandle s = Voices.voices[i].sound;
            bool step = false;
            for (i32 m = 0; m < 6; m++) {
                for (i32 v = 0; v < 4; v++) step = step || s == NamedSounds.steps[m][v];
                step = step || s == NamedSounds.land[m];
            }
            if (!step) started.push_back(s);
        }
        voicesSeen = Voices.count;
        return started;
    }

    // Aims at an item's pickup, checks that it is the use target, presses E and checks that
    // it left the world with its own sound.
    void Take(const char* key) {
        i32 pickup = PickupOf(key);
        ASSERT_GE(pickup, 0) << key;
        AimAtEntity(pickup);
        ASSERT_EQ(Player.useTarget, pickup) << key;
        Tap('E');
        EXPECT_EQ(Entities.records[pickup].removed, 1) << key;
        EXPECT_EQ(NewSounds(), std::vector<ResourceHandle>({PickupSound(key)})) << key;
    }

    // The inventory as item keys with quantities, e.g. "pouch key_iron".
    std::string Inventory() {
        std::string text;
        for (i32 i = 0; i < Player.inventoryCount; i++) {
            for (i32 n = 0; n < NameTable.count; n++) {
                const NameEntry& entry = NameTable.records[n];
                if (entry.kind == kKindItemDefinition && entry.index == Player.inventory[i].item) {
                    if (!text.empty()) text += ' ';
                    text += entry.name;
                    if (Player.inventory[i].quantity != 1) text += "x" + std::to_string(Player.inventory[i].quantity);
                }
            }
        }
        return text;
    }

    void ExpectDoors(DoorState front, DoorState kitchen, DoorState library) {
        const DoorState expected[3] = {front, kitchen, library};
        const i32 locks[3] = {0, 1, 2};
        for (i32 k = 0; k < 3; k++) {
            const Door& d = Doors.records[DoorWithLock(locks[k])];
            EXPECT_EQ(d.open, expected[k].open) << "door with lock " << locks[k];
            EXPECT_EQ(d.locked, expected[k].locked) << "door with lock " << locks[k];
        }
    }

    // Waits until the inventory bar has hidden itself.
    void WaitForTheBarToHide() {
        for (i32 t = 0; t < 130 && Player.inventoryShown; t++) Pass();
        ASSERT_EQ(Player.inventoryShown, 0);
    }
    // Scrolls until the item is selected (the first notch shows the bar) and takes it in
    // hand with a left click.
    void TakeInHand(const char* key) {
        ResourceHandle item = FindByName(kKindItemDefinition, key);
        WaitForTheBarToHide();
        Tap(VK_OEM_6);
        ASSERT_EQ(Player.inventoryShown, 1);
        for (i32 n = 0; n < 12 && Player.inventory[SelectedSlot()].item != item; n++) Tap(VK_OEM_4);
        ASSERT_EQ(Player.inventory[SelectedSlot()].item, item);
        Tap(VK_LBUTTON);
        ASSERT_EQ(Player.inventoryShown, 0);
        ASSERT_EQ(HeldItem(), item);
    }
};

const DoorState kShut = {0, 0}, kOpen = {1, 0}, kLocked = {0, 1};
typedef std::vector<ResourceHandle> Sounds;

TEST_F(DemoPlay, FromTheFrontDoorToTheBook) {
    const ResourceHandle opening = NamedSounds.doorOpening, locked = NamedSounds.doorLocked,
                         unlock = NamedSounds.doorUnlock;
    for (const char* key : {"pouch", "key_iron", "key_rusty", "apple", "key_brass", "book"})
        ASSERT_GT(PickupSound(key), 0) << key;

    // The first click into the window captures the mouse and does nothing else.
    Wait(1);
    Tap(VK_LBUTTON);
    ASSERT_EQ(MouseCaptured, 1);
    ASSERT_EQ(Player.heldSlot, -1);
    ExpectDoors(kShut, kLocked, kLocked);

    // 1. Walk up the path and open the front door; it swings away into the hall.
    WalkTo(0.0f, 3.8f);
    AimAt(0.0f, -1.3f, 6.0f);
    const i32 front = DoorWithLock(0);
    ASSERT_EQ(Player.useTarget, Doors.records[front].entity);
    Tap('E');
    EXPECT_EQ(NewSounds(), Sounds({opening}));
    Wait(12);
    ExpectDoors(kOpen, kLocked, kLocked);
    const Door& fd = Doors.records[front];
    EXPECT_EQ(Entities.records[fd.entity].yaw, fd.swingTargetYaw);
    EXPECT_EQ(Inventory(), "");

    // 2. Into the hall and take the coin pouch from the table.
    WalkTo(0.0f, 7.8f);
    WalkTo(0.6f, 10.6f);
    ASSERT_NO_FATAL_FAILURE(Take("pouch"));
    EXPECT_EQ(Inventory(), "pouch");
    EXPECT_EQ(Player.inventoryShown, 1);

    // 3. The kitchen and library doors are locked.
    WalkTo(1.7f, 10.0f);
    AimAt(3.0f, -1.3f, 10.0f);
    ASSERT_EQ(Player.useTarget, Doors.records[DoorWithLock(1)].entity);
    QuickTap('E');  // a tap shorter than a tick counts too
    EXPECT_EQ(NewSounds(), Sounds({locked}));
    EXPECT_STREQ(CurrentMessage(), "This door is locked.");
    WalkTo(0.0f, 12.2f);
    AimAt(0.0f, -1.3f, 14.0f);
    ASSERT_EQ(Player.useTarget, Doors.records[DoorWithLock(2)].entity);
    ShowMessage("");
    Tap('E');
    EXPECT_EQ(NewSounds(), Sounds({locked}));
    EXPECT_STREQ(CurrentMessage(), "This door is locked.");
    ExpectDoors(kOpen, kLocked, kLocked);

    // 4. Through the arch into the workshop: the iron key on the workbench.
    WalkTo(0.0f, 10.0f);
    WalkTo(-4.6f, 10.0f);
    WalkTo(-4.6f, 12.1f);
    ASSERT_NO_FATAL_FAILURE(Take("key_iron"));
    EXPECT_EQ(Inventory(), "pouch key_iron");

    // 5. Crouch into the crawlway and take the rusty key at its end.
    WalkTo(-6.4f, 12.6f);
    Down(VK_CONTROL);
    Wait(20);
    WalkTo(-6.4f, 17.4f);
    EXPECT_EQ(Player.crouched, 1);
    ASSERT_NO_FATAL_FAILURE(Take("key_rusty"));
    EXPECT_EQ(Inventory(), "pouch key_iron key_rusty");
    WalkTo(-6.4f, 12.4f);
    Up(VK_CONTROL);
    Wait(20);
    EXPECT_EQ(Player.crouched, 0);

    // 6. The rusty key does not fit the kitchen door.
    WalkTo(-4.5f, 10.0f);
    WalkTo(1.7f, 10.0f);
    AimAt(3.0f, -1.3f, 10.0f);
    TakeInHand("key_rusty");
    NewSounds();
    Tap(VK_LBUTTON);
    EXPECT_EQ(NewSounds(), Sounds({locked}));
    EXPECT_STREQ(CurrentMessage(), "The key doesn't fit this door.");
    EXPECT_EQ(HeldItem(), FindByName(kKindItemDefinition, "key_rusty")) << "a key that does not fit stays in hand";
    ExpectDoors(kOpen, kLocked, kLocked);

    // 7. The iron key unlocks and opens it; E reports the lock first, in the same tick.
    TakeInHand("key_iron");
    NewSounds();
    Tap('E');
    EXPECT_EQ(NewSounds(), Sounds({locked, unlock, opening}));
    EXPECT_STREQ(CurrentMessage(), "This door is locked.");
    EXPECT_EQ(Player.heldSlot, -1) << "the key that opened its door is put away";
    Wait(12);
    ExpectDoors(kOpen, kOpen, kLocked);

    // 8. In the kitchen: the apple on the table and the brass key on the counter.
    WalkTo(4.4f, 10.0f);
    ASSERT_NO_FATAL_FAILURE(Take("apple"));
    WalkTo(7.3f, 10.6f);
    ASSERT_NO_FATAL_FAILURE(Take("key_brass"));
    EXPECT_EQ(Inventory(), "pouch key_iron key_rusty apple key_brass");

    // 9. The brass key opens the library.
    WalkTo(4.4f, 10.0f);
    WalkTo(1.0f, 10.0f);
    WalkTo(0.0f, 12.2f);
    AimAt(0.0f, -1.3f, 14.0f);
    TakeInHand("key_brass");
    NewSounds();
    Tap(VK_LBUTTON);
    EXPECT_EQ(NewSounds(), Sounds({unlock, opening}));
    Wait(12);
    ExpectDoors(kOpen, kOpen, kOpen);

    // 10. Up the stairs to the platform and the old book on the table.
    WalkTo(0.0f, 15.2f);
    WalkTo(0.0f, 18.3f);
    EXPECT_NEAR(Body().position[1], -1.2f, 0.02f) << "on the platform";
    ASSERT_NO_FATAL_FAILURE(Take("book"));
    EXPECT_EQ(Inventory(), "pouch key_iron key_rusty apple key_brass book");
    EXPECT_EQ(SelectedSlot(), 5);
    EXPECT_EQ(Entities.records[Player.entity].health, 20) << "no fall on the way";
}

}  // namespace
