// The world's records: entities, areas, portals, lights, doors, actors, item definitions.
// Records refer to each other by table index; every record is zero-filled when created.
// World axes: x right, z forward at yaw 0, y down; angles in radians.
#pragma once

#include "base/types.h"

// What the use key does with an entity under the crosshair.
enum : u8 {
    kInteractNone = 0,
    kInteractTalk = 1,
    kInteractDoor = 2,
    kInteractTake = 3,
};

// Entity::actorMarker values.
enum : u8 { kMarkerNone = 0, kMarkerActor = 1, kMarkerDoor = 2 };

// Any placed thing: static geometry, objects, characters, doors, pickups, the player.
struct Entity {
    i32 removed;                  // non-zero: gone (not drawn, not collided; slot freed after the tick)
    f32 position[3];              // the player: the point between the feet
    f32 yaw;
    f32 pitch;
    f32 previousPosition[3];      // position, yaw and pitch at the start of the tick
    f32 previousYaw;
    f32 previousPitch;
    ResourceHandle model;         // 0: none (not drawn, not collided)
    ResourceHandle animation;     // 0: none
    f32 animationStart;           // GameTime of the animation's time 0
    u8 actorMarker;               // kMarkerActor for actors and the player, kMarkerDoor for doors
    i32 recordIndex;              // the Actor (talk) or Door (door) of this entity
    u8 interactionKind;           // kInteract*
    ResourceHandle item;          // pickups: item definition; 0 none
    i32 health;
    i32 maximumHealth;
};

// One room; area 0 is everything outside the nested rooms.
struct Area {
    i32 visible;                  // reached by this frame's portal traversal
    i32 screenRect[4];            // x0, y0, x1, y1 (x1, y1 exclusive) it is seen through
    f32 boxMin[3];
    f32 boxMax[3];
    i32 bspRoot;                  // BspNode where the point-inside test starts
    i32 firstPortal;
    i32 portalCount;              // contiguous in the portal table
    i32 firstObject;
    i32 objectCount;              // the area's static entities, contiguous
};

// A four-cornered opening from its area into another.
struct Portal {
    i32 closed;                   // 1: blocked (doors recompute it every traversal)
    i32 targetArea;               // -1 if none
    i32 door;                     // the Door in the opening, or -1
    f32 corners[4][3];
    f32 normal[3];                // unit (c1 - c0) x (c2 - c0); passable from this side
    f32 planeOffset;              // -(normal . centre)
    f32 centre[3];
};

// The same record in the static and the dynamic list.
struct Light {
    i32 area;
    f32 radius;                   // reaches nothing at or beyond it
    f32 position[3];
    f32 previousPosition[3];      // dynamic lights: copied at the start of each tick
    f32 intensity;                // scene brightness; styles 1..11 rewrite it every tick
    f32 previousIntensity;
    u8 lightStyle;                // scene flicker; only 1..11 name a style
    i32 directional;              // weighted by the facing of the lit surface
    i32 flare;                    // draws a corona at a static light
};

struct Door {
    i32 entity;                   // its yaw is the door's angle
    i32 open;                     // 1 while open or opening
    i32 locked;
    i32 lockId;
    f32 closedYaw;
    f32 swingStartYaw;
    f32 swingTargetYaw;
    f32 swingStartTime;           // GameTime the current swing began
};

struct Actor {
    i32 entity;
    ResourceHandle dialogue;
};

enum : i32 { kItemPlain = 0, kItemKey = 1 };

struct ItemDefinition {
    char name[64];                // shown by the HUD
    ResourceHandle iconModel;     // 0 none
    ResourceHandle pickupSound;   // played only when > 0
    i32 type;                     // kItemPlain or kItemKey
    i32 lockId;                   // keys: the lock they open
};
