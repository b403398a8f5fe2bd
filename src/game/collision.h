// Collision queries against the colliders of every placed model, and the player's move.
//
// There is no spatial index: every query visits every entity that is not removed and whose
// model (handle > 0) has colliders, prunes by each collider's model-space box and tests the
// triangles exactly. Points and directions are world space (y down); directions are unit.
#pragma once

#include "base/types.h"

// The result of one query. With hit = 0 every other field keeps its start value: distance
// is the query's maximum (RayCast, SphereSweep) or 0 (CapsuleOverlap), the rest 0.
struct ContactRecord {
    i32 hit;           // 1 when something was hit
    f32 distance;      // ray: along the ray; sweep: travel before touching; capsule: depth
    f32 point[3];      // world contact point (RayCast and SphereSweep only)
    f32 normal[3];     // unit, world space
    i32 entity;        // the Entity whose triangle was hit
    i32 material;      // the collider's ground material (kMaterialStone...)
};

// The player's collision shape around the feet position (x, y, z):
// upper sphere at y - camera height + 0.175, lower sphere at y - 0.85, both radius 0.35.
constexpr f32 kBodyRadius = 0.35f;
constexpr f32 kUpperSphereBelowEye = 0.175f;
constexpr f32 kLowerSphereAboveFeet = 0.85f;
constexpr f32 kCrouchedEyeHeight = 0.95f;  // the eye above the feet of a settled crouch

// The centres of the body's two spheres for the Entity at its current position and the
// player's current camera height. The upper sphere never sinks below where the crouched
// eye puts it: a dead or hard-landed eye, or one still absorbing a step, would otherwise
// push it into the floor or against the next step, and the push-out would then shove the
// body about.
void BodySpheres(i32 entity, f32 upper[3], f32 lower[3]);

// The nearest double-sided triangle hit within maximumDistance. A hit nearer than 0.0001
// ends the search at once. point = origin + direction x distance.
ContactRecord RayCast(const f32 origin[3], const f32 direction[3], f32 maximumDistance);

// How far a sphere can travel along direction (at most maximumDistance) before touching a
// front face, an edge or a corner. Faces the sphere already cuts, back faces and faces it
// moves parallel to or away from do not stop it. point = centre moved along the normal by
// distance - radius (for the contact display only).
ContactRecord SphereSweep(const f32 centre[3], f32 radius, const f32 direction[3],
                          f32 maximumDistance);

// The deepest penetration of the capsule (segment start..end, radius) into any triangle:
// distance = depth, normal = the way out. Touching at depth 0 is no contact.
ContactRecord CapsuleOverlap(const f32 start[3], const f32 end[3], f32 radius);

// Moves the player's Entity by displacement (changed in place), stopping 0.01 short of
// walls and sliding along them horizontally; at most two contacts, which are recorded in
// the player's contact list (Player.contactCount, Player.contacts). The body's upper
// sphere follows Player.cameraHeight.
void MoveAndSlide(i32 entity, f32 displacement[3]);
