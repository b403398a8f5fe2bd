// The frame's camera, projection of points and segments, and the screen rectangles of
// boxes.
#include "render/camera.h"

#include <cmath>

#include "base/scalar.h"

CameraState Camera;

// A point (x, y, z) passes the first plane when x * focal / z >= -aspectX, for z > 0; the other
// sides mirror this.
void SetViewPlanes(f32 planes[5][3], f32 aspectX, f32 aspectY, f32 focal) {
    const f32 values[5][3] = {
        {focal, 0.0f, aspectX}, {-focal, 0.0f, aspectX}, {0.0f, -focal, aspectY},
        {0.0f, focal, aspectY}, {0.0f, 0.0f, 1.0f},
    };
    for (i32 i = 0; i < 5; i++)
        for (i32 k = 0; k < 3; k++) planes[i][k] = values[i][k];
}

i32 ProjectPoint(f32 point[3]) {
    f32 c[3];
    ToCameraSpace(point, c);
    // Tested before the division and before point is written, so a failed call has changed
    // nothing.
    if (c[2] <= 0.0f) return 0;
    f32 invZ = 1.0f / c[2];
    point[0] = ScreenX(c[0], invZ);
    point[1] = ScreenY(c[1], invZ);
    point[2] = c[2];
    return 1;
}

i32 ProjectSegment(f32 a[3], f32 b[3]) {
    f32 ca[3], cb[3];
    ToCameraSpace(a, ca);
    ToCameraSpace(b, cb);
    // Past this test at most one end is too near, so at most one of the two clips below runs.
    if (ca[2] < kNearDepth && cb[2] < kNearDepth) return 0;
    if (ca[2] < kNearDepth) {
        // The other end is at least kNearDepth deep, so the divisor is positive: depths -0.99 and
        // 1.01 give f = 1 / 2 = 0.5.
        f32 f = (kNearDepth - ca[2]) / (cb[2] - ca[2]);
        ca[0] += (cb[0] - ca[0]) * f;
        ca[1] += (cb[1] - ca[1]) * f;
        // Set last, since f needed the old depth, and set exactly so that rounding cannot leave it
        // off the near plane.
        ca[2] = kNearDepth;
    }
    if (cb[2] < kNearDepth) {
        f32 f = (kNearDepth - cb[2]) / (ca[2] - cb[2]);
        cb[0] += (ca[0] - cb[0]) * f;
        cb[1] += (ca[1] - cb[1]) * f;
        cb[2] = kNearDepth;
    }
    // Both depths are now at least kNearDepth, which keeps the reciprocals finite.
    f32 ia = 1.0f / ca[2], ib = 1.0f / cb[2];
    a[0] = ScreenX(ca[0], ia);
    a[1] = ScreenY(ca[1], ia);
    a[2] = ca[2];
    b[0] = ScreenX(cb[0], ib);
    b[1] = ScreenY(cb[1], ib);
    b[2] = cb[2];
    return 1;
}

i32 PortalFacesCamera(const Portal* portal) {
    f32 s = 0.0f;
    // Only the sign matters, so the normal's length is irrelevant; a camera exactly on the plane
    // counts as facing.
    for (i32 k = 0; k < 3; k++) s += (Camera.position[k] - portal->centre[k]) * portal->normal[k];
    return s >= 0.0f ? 1 : 0;
}

void BoxScreenRect(const f32 box[6], i32 rect[4], f32 focal, f32 scale, f32 xOffset, f32 yOffset) {
    f32 a = focal / box[2];
    f32 b = focal / box[5];
    // Which depth reaches farther left depends on the sign: with a = 1 and b = 0.25, x = -2 gives
    // -2 from the near face, x = 2 gives 0.5 from the far one.
    f32 left = fminf(box[0] * a, box[0] * b);
    f32 right = fmaxf(box[3] * a, box[3] * b);
    f32 top = fminf(box[1] * a, box[1] * b);
    f32 bottom = fmaxf(box[4] * a, box[4] * b);
    // A box reaching depth 0 projects to infinity: clamp before converting.
    rect[0] = (i32)ClampF(floorf((left + 0.5f) * scale + xOffset), -1.0e9f, 1.0e9f);
    rect[1] = (i32)ClampF(ceilf((top + 0.5f) * scale + yOffset), -1.0e9f, 1.0e9f);
    rect[2] = (i32)ClampF(floorf((right + 0.5f) * scale + xOffset), -1.0e9f, 1.0e9f);
    rect[3] = (i32)ClampF(ceilf((bottom + 0.5f) * scale + yOffset), -1.0e9f, 1.0e9f);
}
