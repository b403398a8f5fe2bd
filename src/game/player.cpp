// The player controller: creation, the per-tick update, damage, the health readout and the
// mantle path.
#include "game/player.h"

#include <cstdlib>
#include <cstring>

#include "app/clock.h"
#include "content/resources.h"

PlayerState Player;
f32 HealthShownUntil;
i32 CrouchLock;
f32 FootstepDistance = 1.5f;
i32 FootstepCounter;

constexpr f32 kStandingEyeHeight = 1.75f;

i32 CreatePlayer(void) {
    // A second creation (tests) gives back the old path storage.
    free(Player.pathKeyPositions);
    free(Player.pathKeyTimes);
    memset(&Player, 0, sizeof(Player));
    ResourceHandle entity = AllocateEntity();
    if (entity < 0) return 0;
    Player.entity = entity;
    Player.useTarget = -1;
    Player.cameraHeight = kStandingEyeHeight;
    Player.previousCameraHeight = kStandingEyeHeight;
    // The allocation zero-filled the Entity: origin, yaw 0, pitch 0, no model, so the player
    // is never drawn and never blocks its own collision queries.
    Entity* e = &Entities.records[entity];
    e->actorMarker = kMarkerActor;
    e->health = 20;
    e->maximumHealth = 20;
    return 1;
}

void UpdatePlayer(i32 entity) { (void)entity; }

void DamageEntity(i32 entity, i32 amount) {
    Entity* e = &Entities.records[entity];
    e->health = e->health - amount > 0 ? e->health - amount : 0;
}

void ShowHealth(void) { HealthShownUntil = GameTime + 3.2f; }
