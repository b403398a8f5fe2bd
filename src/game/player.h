// The player controller: the player's state, its per-tick update, damage and the mantle path.
//
// The player is an ordinary Entity whose position is the point between the feet; the eye is
// cameraHeight above it (at y - cameraHeight, y grows downward). Mouse look is applied once
// per drawn frame (ApplyMouseLook, called by the frame before it draws); the update only
// reads the yaw.
#pragma once

#include "base/types.h"
#include "game/collision.h"

constexpr i32 kInventoryCapacity = 12;

struct InventorySlot {
    ResourceHandle item;  // item definition
    i32 quantity;
};

// The one player record. Zero at start except where noted.
struct PlayerState {
    i32 entity;                   // index of the player's Entity
    u8 pathActive;                // 1 while following the mantle path
    u8 pathActiveAfterEnd;        // what pathActive becomes when the path ends
    f32 timeMark;                 // GameTime of death, and of the current path's start
    i32 dead;                     // 1 once health reached 0; never cleared
    i32 movementBlocked;          // 1 while dead or mantling (recomputed each tick)
    i32 onGround;                 // feet on the ground after this tick's vertical update
    i32 crouched;
    i32 mantling;                 // from a mantle's start to the first normal tick after it
    f32 velocity[3];              // units per second; y stays 0 (see verticalSpeed)
    f32 headBobOffset;            // 0 to -0.1
    f32 headBobPhase;
    f32 cameraHeight;             // eye above the feet at the end of this tick (1.75 standing)
    f32 previousCameraHeight;     // ... and of the previous tick
    f32 landingDip;               // 0..1, lowers the eye after a hard landing
    i32 cameraSnap;               // 1: the next camera-height update jumps to its target
    f32 groundLevel;              // y of the ground under the player
    i32 groundMaterial;           // kMaterial*; other values are unknown ground
    f32 verticalSpeed;            // units per second, positive = falling
    f32 airTime;                  // seconds since the feet left the ground
    // The mantle path: positions (three f32 per key) and times, grown together by 8 keys.
    i32 pathKeyCount;
    i32 pathKeyCapacity;
    f32* pathKeyPositions;
    f32* pathKeyTimes;
    // The contacts of the last MoveAndSlide (for the contact display).
    i32 contactCount;
    ContactRecord contacts[2];
    // The use target and the inventory, kept by the interaction code.
    i32 useTarget;                // entity under the crosshair, -1 none
    f32 useTargetSince;           // GameTime it last changed
    i32 inventoryCount;
    InventorySlot inventory[kInventoryCapacity];
    i32 inventoryShown;
    f32 inventoryLastAction;
    f32 targetSelection;
    f32 displayedSelection;
    i32 heldSlot;                 // slot of the key in hand, -1 none
    f32 heldSince;
};

extern PlayerState Player;

// GameTime until which the HUD shows the health readout.
extern f32 HealthShownUntil;
// Toggled by the C key: crouch without holding Ctrl.
extern i32 CrouchLock;
// Distance walked toward the next footstep (1.5 after standing still) and steps taken.
extern f32 FootstepDistance;
extern i32 FootstepCounter;

// Clears the player record, takes an Entity slot for the player (actor marker 1, health 20
// of 20, at the origin facing +z, no model). 1, or 0 when no slot could be had.
i32 CreatePlayer(void);

// While the mouse is captured: the entity's yaw and pitch turned by the mouse movement since
// the last frame (MouseDeltaX, MouseDeltaY times 0.001 and the sensitivities), the pitch
// kept within a quarter turn up or down. Once per drawn frame; an index that names no Entity
// is ignored.
void ApplyMouseLook(i32 entity);

// One tick of the player Entity, alive or dead. An index that names no Entity is ignored.
void UpdatePlayer(i32 entity);

// health = max(health - amount, 0).
void DamageEntity(i32 entity, i32 amount);

// Shows the health readout for the next 3.2 seconds of game time.
void ShowHealth(void);

// The stand-up test at a feet position: the capsule overlap of the standing body. Standing
// there is possible when the result has hit = 0.
ContactRecord CanStandAt(const f32 feet[3]);

// The mantle path. AddPathKey returns 1, or 0 when the path could not grow (nothing is
// added then). StartPath starts following from GameTime; StopPath ends it and empties it.
i32 AddPathKey(const f32 position[3], f32 time);
void StartPath(u8 activeAfterEnd);
void StopPath(void);
f32 PathDuration(void);              // the last key's time, 0 with no keys
void PathEnd(f32 position[3]);       // the last key's position
i32 FindPathSegment(f32 time);       // the segment i (0..count - 2) with time[i + 1] > time
