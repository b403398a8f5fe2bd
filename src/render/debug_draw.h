// The small 3D and 2D shapes of the debug views: world lines and boxes, circles and discs,
// collider triangles and skeletons. Every line goes through DrawLine, so it also writes the
// largest float as depth and stays over anything drawn later in the frame.
#pragma once

#include "base/pose.h"
#include "base/types.h"
#include "content/records.h"

// A world segment clipped at depth 0.01 and projected with the frame's camera, then drawn
// between the truncated screen points, clipped to the screen. Nothing when both ends lie
// nearer than 0.01.
void DrawWorldLine(const f32 a[3], const f32 b[3], u16 colour);

// The twelve edges of an axis-aligned box (min x, y, z, max x, y, z). Corners: 0 (min, min,
// min), 1 (max x), 2 (max x, max z), 3 (max z), then 4 to 7 the same at max y; edges
// 0-1, 1-2, 2-3, 3-0, 4-5, 5-6, 6-7, 7-4, 0-4, 1-5, 2-6, 3-7.
void DrawWorldBox(const f32 min[3], const f32 max[3], u16 colour);

// The largest radius of a circle or disc: below it the walk's sums stay within i32 for
// any centre whose circle reaches the screen. A larger one draws nothing.
constexpr i32 kLargestCircleRadius = 1 << 27;

// A radius computed in floats, truncated: -1 (nothing drawn) when it is NaN, at most -1 or
// not below kLargestCircleRadius.
inline i32 TruncateRadius(f32 r) { return r > -1.0f && r < (f32)kLargestCircleRadius ? (i32)r : -1; }

// Bresenham circle of radius r around (cx, cy): the eight symmetric points of each step,
// each only when on the screen, with the largest float as depth. Radius 0 plots (cx, cy);
// a negative radius draws nothing. Inside a banded pass a circle no taller than the screen
// is noted in order with the triangles and drawn by the bands.
void DrawCircle(i32 cx, i32 cy, i32 r, u16 colour);
// The points of DrawCircle that lie in rows rowBegin <= y < rowEnd.
void DrawCircleRows(i32 cx, i32 cy, i32 r, u16 colour, i32 rowBegin, i32 rowEnd);
// The same walk filling the circle with four horizontal spans per step, clipped to the
// screen. Radius 0 draws (cx, cy); a negative radius nothing.
void DrawDisc(i32 cx, i32 cy, i32 r, u16 colour);

// The edges p0-p1, p1-p2, p2-p0 of the model's triangles first .. end - 1, placed by the
// pose. The range must lie within the model's triangles (the model reader checks it).
void DrawColliderTriangles(const Model* model, i32 firstTriangle, i32 endTriangle, const Pose* pose,
                           u16 colour);

// For each bone with a parent (parent index >= 0): the line from the bone's translation to
// its parent's, both placed by the pose, and a circle at the bone's screen point of radius
// trunc(scale / depth x radiusFactor). Bones are the animation's; poses hold one per bone.
// A bone whose projected ends are not finite numbers (a NaN camera or pose) is not drawn.
void DrawSkeleton(const Animation* skeleton, const BonePose* poses, const Pose* pose, f32 radiusFactor,
                  u16 colour);

// The collider view of one drawn model: each collision group's triangles in 0xFF00, then its
// box carried by the pose in 0x33FF.
void DrawModelColliders(const Model* model, const Pose* pose);
