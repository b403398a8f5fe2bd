// The player controller: creation, mouse look, the per-tick update, damage, the health
// readout and the mantle path.
//
// One tick runs in a fixed order: death, then either the mantle path or the normal update
// (crouch, wanted direction, acceleration, the move, the push-out, the ground probe, the
// vertical update, footsteps, the mantle attempt), and last head bob and the eye height.
// Vertical motion is kept apart from the horizontal velocity: the body's lower sphere floats
// 0.5 above the feet and the feet follow the ground found by a downward ray, which is what
// lets the player walk up steps below 0.5.
#include "game/player.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "base/scalar.h"
#include "content/resources.h"
#include "core/clock.h"
#include "core/input.h"
#include "core/settings.h"
#include "game/state.h"
#include "platform/platform.h"

PlayerState Player;
f32 HealthShownUntil;
i32 CrouchLock;
f32 FootstepDistance = 1.5f;
i32 FootstepCounter;

namespace {

constexpr f32 kStandingEyeHeight = 1.75f;
constexpr f32 kDeadEyeHeight = 0.5f;
constexpr f32 kCrouchDrop = 0.8f;            // how far the feet move when crouching in the air
constexpr f32 kStepLength = 2.0f;
constexpr f32 kFootstepAfterRest = 1.5f;     // the first step sounds 0.5 after standing still
constexpr i32 kPathKeyStep = 8;

// Footstep variants: sixteen runs of the four variants, each run in a different order, so
// every four steps play every sample once without an audible cycle.
constexpr i32 kFootstepVariants[64] = {
    0, 2, 1, 3, 2, 0, 3, 1, 1, 3, 0, 2, 3, 1, 2, 0, 2, 1, 3, 0, 1, 2, 0, 3, 3, 0, 2, 1, 0, 3, 1, 2,
    1, 0, 2, 3, 0, 1, 3, 2, 2, 3, 1, 0, 3, 2, 0, 1, 0, 3, 2, 1, 3, 0, 1, 2, 1, 2, 3, 0, 2, 1, 0, 3,
};

i32 KnownMaterial(i32 material) { return material >= kMaterialStone && material <= kMaterialCeramic; }

// This tick's movement of the Entity.
f32 TickMovement(const Entity* e) {
    f32 dx = e->position[0] - e->previousPosition[0];
    f32 dy = e->position[1] - e->previousPosition[1];
    f32 dz = e->position[2] - e->previousPosition[2];
    return sqrtf(dx * dx + dy * dy + dz * dz);
}

void Crouch(Entity* e) {
    if (KeyState[(u8)'C'] == 1) CrouchLock = !CrouchLock;
    i32 want = KeyState[VK_CONTROL] != 0 || CrouchLock;
    if (!want && Player.crouched) {
        if (!CanStandAt(e->position).hit) {
            // In the air the legs extend downward and the eye stays where it is.
            if (!Player.onGround) {
                e->position[1] += kCrouchDrop;
                e->previousPosition[1] += kCrouchDrop;
                Player.cameraSnap = 1;
            }
            Player.crouched = 0;
        }
    }
    if (want && !Player.crouched) {
        if (!Player.onGround) {
            e->position[1] -= kCrouchDrop;
            e->previousPosition[1] -= kCrouchDrop;
            Player.cameraSnap = 1;
        }
        Player.crouched = 1;
    }
}

// The horizontal direction the keys ask for (unit, or zero).
void WantedDirection(const Entity* e, f32 u[3]) {
    u[0] = u[1] = u[2] = 0.0f;
    if (Player.movementBlocked) return;
    f32 s = sinf(e->yaw), c = cosf(e->yaw);
    f32 x = 0.0f, z = 0.0f;
    if (KeyState[(u8)'W']) { x += s; z += c; }
    if (KeyState[(u8)'A']) { x -= c; z += s; }
    if (KeyState[(u8)'S']) { x -= s; z -= c; }
    if (KeyState[(u8)'D']) { x += c; z -= s; }
    f32 l = sqrtf(x * x + z * z);
    if (l == 0.0f) return;
    u[0] = x / l;
    u[2] = z / l;
}

// Friction, then acceleration along u toward the maximum speed. add may be negative: a
// player faster than the maximum along u is slowed down along u.
void Accelerate(const f32 u[3], f32 maximum, f32 acceleration, f32 friction) {
    f32 k = expf(-friction * TickLength);
    for (i32 i = 0; i < 3; i++) Player.velocity[i] *= k;
    if (u[0] == 0.0f && u[1] == 0.0f && u[2] == 0.0f) return;
    f32 along = Player.velocity[0] * u[0] + Player.velocity[1] * u[1] + Player.velocity[2] * u[2];
    f32 add = fminf(acceleration * TickLength, maximum - along);
    for (i32 i = 0; i < 3; i++) Player.velocity[i] += u[i] * add;
}

void Landing(i32 entity, f32 impactSpeed) {
    i32 material = Player.groundMaterial;
    if (Player.airTime > 0.1f && KnownMaterial(material)) StartSound(NamedSounds.land[material]);
    Player.landingDip = Clamp01KeepNaN((impactSpeed - 6.0f) / 14.0f);
    // Soft floors forgive some of the fall.
    f32 factor = 1.0f;
    if (material == kMaterialGround || material == kMaterialCarpet) factor = 0.8f;
    else if (material == kMaterialWood) factor = 0.9f;
    f32 x = Clamp01KeepNaN((factor * impactSpeed - 12.0f) / 18.0f);
    Entity* e = &Entities.records[entity];
    i32 damage = (i32)((f32)e->maximumHealth * x);
    if (damage <= 0) return;
    DamageEntity(entity, damage);
    StartSound(Entities.records[entity].health > 0 ? NamedSounds.hurt : NamedSounds.death);
    ShowHealth();
}

void VerticalUpdate(i32 entity) {
    Entity* e = &Entities.records[entity];
    f32 g = Player.groundLevel;
    f32 h = g - e->position[1];
    i32 near = h <= 0.01f;
    // A jump is still allowed for a tenth of a second after leaving the ground.
    if (KeyState[VK_SPACE] == 1 && (near || Player.airTime < 0.1f) && !Player.movementBlocked) {
        Player.verticalSpeed = -4.5f;
        near = 0;
    }
    // Stepping down follows the ground unless the feet have been in the air: the top of a
    // jump also has no vertical speed, and must not snap back down from there. A player
    // just created above the ground has no air time yet and is set down at once.
    i32 snap = near ? e->position[1] > g
                    : (h < 0.5f && Player.verticalSpeed == 0.0f && Player.airTime == 0.0f);
    if (snap) {
        // The eye keeps its height for this tick and eases afterwards: steps feel smooth.
        Player.cameraHeight += h;
        e->previousPosition[1] = g;
        e->position[1] = g;
        Player.onGround = 1;
        Player.verticalSpeed = 0.0f;
        Player.airTime = 0.0f;
        return;
    }
    if (!near) {
        Player.verticalSpeed += 20.0f * TickLength;
        e->position[1] += Player.verticalSpeed * TickLength;
        Player.airTime += TickLength;
        if (g - e->position[1] > 0.01f) {
            Player.onGround = 0;
            return;
        }
        e->position[1] = g;
        Landing(entity, Player.verticalSpeed);
    }
    Player.verticalSpeed = 0.0f;
    Player.airTime = 0.0f;
    Player.onGround = 1;
}

void Footsteps(const Entity* e) {
    if (!Player.onGround) return;
    f32 d = TickMovement(e);
    if (d < 0.0001f) {
        FootstepDistance = kFootstepAfterRest;
        return;
    }
    FootstepDistance += d;
    if (FootstepDistance < kStepLength) return;
    FootstepCounter++;
    FootstepDistance -= kStepLength;
    i32 material = Player.groundMaterial;
    if (KnownMaterial(material)) {
        StartSound(NamedSounds.steps[material][kFootstepVariants[FootstepCounter % 64]]);
    }
}

void MantleAttempt(Entity* e) {
    Player.mantling = 0;
    if (Player.onGround || Player.crouched || !KeyState[VK_SPACE] || Player.verticalSpeed >= 10.0f ||
        Player.airTime <= 0.2f) {
        return;
    }
    f32 h = Player.cameraHeight;
    f32 eye[3] = {e->position[0], e->position[1] - h, e->position[2]};
    f32 s = sinf(e->yaw), c = cosf(e->yaw);
    const f32 down[3] = {0.0f, 1.0f, 0.0f};
    const f32 up[3] = {0.0f, -1.0f, 0.0f};
    const f32 forward[3] = {s, 0.0f, c};
    // The ledge top, a little in front of the eye.
    f32 ledgeOrigin[3] = {eye[0] + 0.45f * s, eye[1] - 0.5f, eye[2] + 0.45f * c};
    ContactRecord ledge = RayCast(ledgeOrigin, down, 1.75f);
    if (!ledge.hit) return;
    const f32* p = ledge.point;
    // Room for the head on the way up, and nothing between the raised eye and the ledge.
    if (RayCast(eye, up, eye[1] - (p[1] - h)).hit) return;
    f32 raisedEye[3] = {eye[0], p[1] - h, eye[2]};
    f32 dx = p[0] - eye[0], dz = p[2] - eye[2];
    if (RayCast(raisedEye, forward, sqrtf(dx * dx + dz * dz)).hit) return;
    f32 above[3] = {e->position[0], p[1], e->position[2]};
    if (CanStandAt(above).hit || CanStandAt(p).hit) return;
    f32 ex = p[0] - e->position[0], ey = p[1] - e->position[1], ez = p[2] - e->position[2];
    f32 d = sqrtf(ex * ex + ey * ey + ez * ez);
    f32 halfWay[3] = {e->position[0], e->position[1] + ey * 0.5f, e->position[2]};
    // A path that could not hold its three keys is no mantle at all.
    if (!AddPathKey(e->position, 0.0f) || !AddPathKey(halfWay, d * 0.5f) || !AddPathKey(p, d)) {
        Player.pathKeyCount = 0;
        return;
    }
    StartPath(0);
    Player.mantling = 1;
    StartSound(NamedSounds.mantle);
}

void HeadBob(const Entity* e) {
    f32 d = TickMovement(e);
    if (Player.onGround && d > TickLength * 3.9999f) {
        Player.headBobPhase += 3.0f * d;
        Player.headBobOffset = (cosf(Player.headBobPhase) - 1.0f) * 0.5f * 0.1f;
    } else {
        Player.headBobPhase = 0.0f;
        Player.headBobOffset += (0.0f - Player.headBobOffset) * (1.0f - expf(-5.0f * TickLength));
    }
}

void CameraHeight(void) {
    f32 base = Player.dead ? kDeadEyeHeight : (Player.crouched ? kCrouchedEyeHeight : kStandingEyeHeight);
    if (Settings.enableHeadBobbing) base += Player.headBobOffset;
    f32 k = expf(-10.0f * TickLength);
    f32 target = base - Player.landingDip;
    Player.landingDip *= k;
    f32 from = Player.cameraHeight;
    if (Player.cameraSnap) {
        Player.cameraSnap = 0;
        from = target;
    }
    Player.previousCameraHeight = from;
    Player.cameraHeight = from + (target - from) * (1.0f - k);
}

// One tick along the mantle path.
void FollowPath(Entity* e) {
    f32 duration = PathDuration();
    if (duration == 0.0f) {
        StopPath();
        return;
    }
    f32 elapsed = GameTime - Player.timeMark;
    f32 f = elapsed / duration;
    // Letting go of Space in the first half gives up the climb where it stands.
    if (Player.mantling && KeyState[VK_SPACE] == 0 && f < 0.5f) {
        StopPath();
        return;
    }
    if (f < 1.0f) {
        i32 i = FindPathSegment(elapsed);
        const f32* t = Player.pathKeyTimes;
        const f32* a = &Player.pathKeyPositions[i * 3];
        const f32* b = &Player.pathKeyPositions[(i + 1) * 3];
        f32 s = (elapsed - t[i]) / (t[i + 1] - t[i]);
        f32 k = (3.0f - 2.0f * s) * s * s;
        for (i32 j = 0; j < 3; j++) e->position[j] = a[j] + (b[j] - a[j]) * k;
    } else {
        PathEnd(e->position);
        StopPath();
    }
    HeadBob(e);
    CameraHeight();
}

}  // namespace

i32 CreatePlayer(void) {
    // A second creation (tests) gives back the old path storage.
    free(Player.pathKeyPositions);
    free(Player.pathKeyTimes);
    memset(&Player, 0, sizeof(Player));
    ResourceHandle entity = AllocateEntity();
    if (entity < 0) return 0;
    Player.entity = entity;
    Player.useTarget = -1;
    // A cleared record would read as "slot 0 in hand".
    Player.heldSlot = -1;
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

void ApplyMouseLook(i32 entity) {
    if (!MouseCaptured || entity < 0 || entity >= Entities.count) return;
    constexpr f32 kPitchLimit = 1.5707964f;
    Entity* player = &Entities.records[entity];
    player->yaw -= MouseDeltaX * 0.001f * Settings.mouseSensitivityX;
    player->pitch -= MouseDeltaY * 0.001f * Settings.mouseSensitivityY;
    if (player->pitch < -kPitchLimit) player->pitch = -kPitchLimit;
    if (player->pitch > kPitchLimit) player->pitch = kPitchLimit;
}

void UpdatePlayer(i32 entity) {
    // Before start-up has made the player there is nothing to move.
    if (entity < 0 || entity >= Entities.count || !Entities.inUse[entity]) return;
    Entity* e = &Entities.records[entity];
    if (e->health <= 0 && !Player.dead) {
        Player.timeMark = GameTime;
        Player.dead = 1;
    }
    if (Player.pathActive == 1) {
        FollowPath(e);
        return;
    }
    Player.movementBlocked = Player.dead || Player.mantling;
    Crouch(e);

    f32 u[3];
    WantedDirection(e, u);
    if (Player.onGround) {
        f32 maximum = 4.0f;
        if (Player.dead) maximum = 0.0f;
        else if (Player.crouched) maximum = 2.0f;
        else if (KeyState[VK_SHIFT]) maximum = 6.5f;
        else if (KeyState[VK_MENU]) maximum = 2.0f;
        Accelerate(u, maximum, 65.0f, 10.0f);
    } else {
        // In the air the player may steer but never gains speed.
        const f32* v = Player.velocity;
        Accelerate(u, sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 13.0f, 2.0f);
    }
    f32 move[3] = {Player.velocity[0] * TickLength, Player.velocity[1] * TickLength,
                   Player.velocity[2] * TickLength};
    MoveAndSlide(entity, move);

    // Free the body from anything it ended up cutting into.
    f32 upper[3], lower[3];
    BodySpheres(entity, upper, lower);
    ContactRecord overlap = CapsuleOverlap(upper, lower, kBodyRadius);
    if (overlap.hit) {
        f32 push[3] = {overlap.normal[0] * overlap.distance, overlap.normal[1] * overlap.distance,
                       overlap.normal[2] * overlap.distance};
        MoveAndSlide(entity, push);
    }

    // With nothing below at all the last ground level stays in force.
    BodySpheres(entity, upper, lower);
    const f32 down[3] = {0.0f, 1.0f, 0.0f};
    ContactRecord ground = RayCast(lower, down, 3.4028235e38f);
    if (ground.hit) {
        Player.groundLevel = ground.point[1];
        Player.groundMaterial = ground.material;
    }

    VerticalUpdate(entity);
    Footsteps(e);
    MantleAttempt(e);
    HeadBob(e);
    CameraHeight();
}

void DamageEntity(i32 entity, i32 amount) {
    Entity* e = &Entities.records[entity];
    e->health = e->health - amount > 0 ? e->health - amount : 0;
}

void ShowHealth(void) { HealthShownUntil = GameTime + 3.2f; }

ContactRecord CanStandAt(const f32 feet[3]) {
    f32 top[3] = {feet[0], feet[1] - kStandingEyeHeight + kUpperSphereBelowEye, feet[2]};
    f32 bottom[3] = {feet[0], feet[1] - 0.5f - kUpperSphereBelowEye, feet[2]};
    return CapsuleOverlap(top, bottom, kBodyRadius);
}

i32 AddPathKey(const f32 position[3], f32 time) {
    if (Player.pathKeyCount == Player.pathKeyCapacity) {
        i32 capacity = Player.pathKeyCapacity + kPathKeyStep;
        f32* positions = (f32*)realloc(Player.pathKeyPositions, sizeof(f32) * 3 * (size_t)capacity);
        if (!positions) return 0;
        Player.pathKeyPositions = positions;
        f32* times = (f32*)realloc(Player.pathKeyTimes, sizeof(f32) * (size_t)capacity);
        if (!times) return 0;
        Player.pathKeyTimes = times;
        Player.pathKeyCapacity = capacity;
    }
    i32 i = Player.pathKeyCount++;
    memcpy(&Player.pathKeyPositions[i * 3], position, sizeof(f32) * 3);
    Player.pathKeyTimes[i] = time;
    return 1;
}

void StartPath(u8 activeAfterEnd) {
    Player.timeMark = GameTime;
    Player.pathActive = 1;
    Player.pathActiveAfterEnd = activeAfterEnd;
    Player.verticalSpeed = 0.0f;
    Player.airTime = 0.0f;
    Player.velocity[0] = Player.velocity[1] = Player.velocity[2] = 0.0f;
}

void StopPath(void) {
    Player.pathActive = Player.pathActiveAfterEnd;
    Player.pathKeyCount = 0;
}

f32 PathDuration(void) {
    return Player.pathKeyCount > 0 ? Player.pathKeyTimes[Player.pathKeyCount - 1] : 0.0f;
}

void PathEnd(f32 position[3]) {
    if (Player.pathKeyCount == 0) {
        position[0] = position[1] = position[2] = 0.0f;
        return;
    }
    memcpy(position, &Player.pathKeyPositions[(Player.pathKeyCount - 1) * 3], sizeof(f32) * 3);
}

i32 FindPathSegment(f32 time) {
    i32 lo = 0, hi = Player.pathKeyCount - 1;
    if (hi < 1) return 0;
    while (lo < hi) {
        i32 mid = (lo + hi) / 2;
        if (time >= Player.pathKeyTimes[mid + 1]) lo = mid + 1;
        else hi = mid;
    }
    // At or after the last key's time the search ends on the last key, which starts no
    // segment: keep the result a segment.
    return lo < Player.pathKeyCount - 2 ? lo : Player.pathKeyCount - 2;
}
