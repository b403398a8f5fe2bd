// Small geometry shared by loading, drawing, collision and visibility: the Pose, the
// object rotation, boxes carried by a Pose and the matching of two portal faces.
#pragma once

#include "content/world.h"
#include "platform/types.h"

// Where and how an object (or the camera) stands: position, then the sines and cosines of
// its yaw and pitch.
struct Pose {
    f32 x, y, z;
    f32 sinYaw, cosYaw;
    f32 sinPitch, cosPitch;
};

// The Pose of a position, a yaw and a pitch (radians).
Pose MakePose(const f32 position[3], f32 yaw, f32 pitch);

// Places a model-space point by a Pose: rotate by yaw (about y), then by pitch, then add
// the position. out may alias in.
void PlacePoint(const Pose* pose, const f32 in[3], f32 out[3]);

// Carries an axis-aligned box (min x, y, z, max x, y, z) by a Pose and replaces it by the
// axis-aligned box enclosing the result. An unrotated Pose only translates, exactly.
void TransformBox(f32 box[6], const Pose* pose);

// 1 when b is the other face of a: normals opposite within tolerance and every corner of
// a within tolerance of some corner of b (a's corners are sought among b's only).
i32 PortalsMatch(const Portal* a, const Portal* b, f32 tolerance);
