// Doors: opening, closing, locks and keys, and the per-tick swing.
#include "game/doors.h"

#include <cmath>

#include "audio/audio.h"
#include "content/resources.h"
#include "core/clock.h"
#include "game/messages.h"
#include "game/player.h"
#include "game/state.h"

// A door whose record or entity is missing does nothing: callers hand us indices from the
// scene, which were checked at load, but a released slot must not be written through.
static Door* DoorRecord(i32 door) {
    if (door < 0 || door >= Doors.count || !Doors.inUse[door]) return nullptr;
    i32 entity = Doors.records[door].entity;
    if (entity < 0 || entity >= Entities.count) return nullptr;
    return &Doors.records[door];
}

static void StartSwing(Door* d, f32 target) {
    d->swingStartYaw = Entities.records[d->entity].yaw;
    d->swingTargetYaw = target;
    d->swingStartTime = GameTime;
}

static i32 RefuseLocked(const char* message) {
    StartSound(NamedSounds.doorLocked);
    if (message) ShowMessage(message);
    return 0;
}

i32 OpenDoor(i32 door) {
    Door* d = DoorRecord(door);
    if (!d || d->open) return 1;
    d->open = 1;
    // s > 0: the player stands on the side (sin c, -cos c) points to; swing the other way.
    const f32 c = d->closedYaw;
    const f32* doorAt = Entities.records[d->entity].position;
    f32 px = 0.0f, pz = 0.0f;
    if (Player.entity >= 0 && Player.entity < Entities.count) {
        px = Entities.records[Player.entity].position[0];
        pz = Entities.records[Player.entity].position[2];
    }
    f32 s = sinf(c) * (px - doorAt[0]) - cosf(c) * (pz - doorAt[2]);
    StartSwing(d, s > 0.0f ? c + kDoorSwingAngle : c - kDoorSwingAngle);
    StartSound(NamedSounds.doorOpening);
    return 1;
}

i32 UseDoor(i32 door) {
    Door* d = DoorRecord(door);
    if (!d) return 0;
    if (d->locked) return RefuseLocked("This door is locked.");
    if (!d->open) return OpenDoor(door);
    d->open = 0;
    StartSwing(d, d->closedYaw);
    StartSound(NamedSounds.doorClosing);
    return 1;
}

i32 UseKeyOnDoor(i32 door, ResourceHandle item) {
    Door* d = DoorRecord(door);
    if (!d || !d->locked) return 0;
    if (item <= 0 || item >= ItemDefinitions.count) return RefuseLocked(nullptr);
    const ItemDefinition* def = &ItemDefinitions.records[item];
    if (def->type != kItemKey) return RefuseLocked(nullptr);
    if (def->lockId != d->lockId) return RefuseLocked("The key doesn't fit this door.");
    // Unlocked for good: nothing locks a door again.
    d->locked = 0;
    StartSound(NamedSounds.doorUnlock);
    return OpenDoor(door);
}

void UpdateDoors(void) {
    for (i32 i = 0; i < Doors.count; i++) {
        if (!Doors.inUse[i]) continue;
        Door* d = &Doors.records[i];
        if (d->entity < 0 || d->entity >= Entities.count) continue;
        Entity* e = &Entities.records[d->entity];
        // Exact comparison: the last step of a swing lands on the target up to rounding,
        // and the update keeps writing the eased value while any difference remains.
        if (e->yaw == d->swingTargetYaw) continue;
        f32 t = (GameTime - d->swingStartTime) * 4.0f;
        if (t < 0.0f) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
        e->yaw = d->swingStartYaw + (d->swingTargetYaw - d->swingStartYaw) * (t * t * (3.0f - 2.0f * t));
    }
}
