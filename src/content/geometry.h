// Small geometry the loaders share with drawing, collision and visibility: the Pose (with
// TransformBox, both in base/pose.h), placing a point by a Pose, and the
// matching of two portal faces.
#pragma once

#include "base/pose.h"
#include "base/types.h"
#include "content/world.h"

// The Pose of a position, a yaw and a pitch (radians).
Pose MakePose(const f32 position[3], f32 yaw, f32 pitch);

// Places a model-space point by a Pose: rotate by yaw, then by pitch, then add the
// position. out may alias in.
void PlacePoint(const Pose* pose, const f32 in[3], f32 out[3]);

// 1 when b is the other face of a: normals opposite within tolerance and every corner of
// a within tolerance of some corner of b (a's corners are sought among b's only).
i32 PortalsMatch(const Portal* a, const Portal* b, f32 tolerance);
