// The frame's camera, screen constants and view planes, and the projection helpers that
// everything drawn in 3D shares.
#pragma once

#include "base/pose.h"
#include "base/types.h"
#include "content/world.h"

// Written once at the start of every frame by DrawScene, read by every pass.
struct CameraState {
    f32 position[3];        // world eye position (interpolated, eye height applied)
    Pose pose;              // the position plus sin/cos of the camera yaw and pitch
    f32 viewDirection[3];   // (cp sy, sp, cp cy)
    f32 scale;              // min(width, height): pixels per unit of x/z at focal 1
    f32 xOffset;            // (width - scale) / 2
    f32 yOffset;            // (height - scale) / 2
    f32 aspectX;            // max(width / height, 1)
    f32 aspectY;            // max(height / width, 1)
    f32 focal;              // 1 / tan(fov / 2), the frame description's fov
    // Five camera-space normals through the eye; inside means dot >= 0. The side planes
    // reach twice as far as the screen edges, the last is the eye plane.
    f32 viewPlanes[5][3];
};

extern CameraState Camera;

// Nearest depth kept by the segment clipper and the triangle clipper.
constexpr f32 kNearDepth = 0.01f;

// Fills the five view planes: (focal, 0, ax), (-focal, 0, ax), (0, -focal, ay),
// (0, focal, ay), (0, 0, 1).
void SetViewPlanes(f32 planes[5][3], f32 aspectX, f32 aspectY, f32 focal);

// World point to camera space (x right, y down, z the depth) with the frame's camera.
inline void ToCameraSpace(const f32 p[3], f32 out[3]) {
    f32 dx = p[0] - Camera.position[0];
    f32 dy = p[1] - Camera.position[1];
    f32 dz = p[2] - Camera.position[2];
    f32 sy = Camera.pose.sinYaw, cy = Camera.pose.cosYaw;
    f32 sp = Camera.pose.sinPitch, cp = Camera.pose.cosPitch;
    out[0] = dx * cy - dz * sy;
    f32 t = dz * cy + dx * sy;
    out[1] = dy * cp - t * sp;
    out[2] = t * cp + dy * sp;
}

// Screen position of a camera-space point with z > 0, with the frame's constants.
inline f32 ScreenX(f32 x, f32 invZ) { return (x * Camera.focal * invZ + 0.5f) * Camera.scale + Camera.xOffset; }
inline f32 ScreenY(f32 y, f32 invZ) { return (y * Camera.focal * invZ + 0.5f) * Camera.scale + Camera.yOffset; }

// World point in; on success it becomes (screen x, screen y, camera depth) and 1 is
// returned. A depth of 0 or less returns 0 and leaves the point alone.
i32 ProjectPoint(f32 point[3]);

// Two world end points in; clipped at depth 0.01 and projected in place to
// (screen x, screen y, depth). 0 when both ends lie nearer than 0.01.
i32 ProjectSegment(f32 a[3], f32 b[3]);

// 1 when the camera is on the passable side of the portal's plane ((c - m) . n >= 0).
i32 PortalFacesCamera(const Portal* portal);

// Screen rectangle (left, top, right, bottom; right and bottom exclusive) of a box given
// in camera space with both depths positive, with the given projection constants.
void BoxScreenRect(const f32 box[6], i32 rect[4], f32 focal, f32 scale, f32 xOffset, f32 yOffset);
