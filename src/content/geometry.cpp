// Pose placement and portal face matching.
#include "content/geometry.h"

#include <cmath>

Pose MakePose(const f32 position[3], f32 yaw, f32 pitch) {
    Pose pose;
    pose.position[0] = position[0];
    pose.position[1] = position[1];
    pose.position[2] = position[2];
    pose.sinYaw = sinf(yaw);
    pose.cosYaw = cosf(yaw);
    pose.sinPitch = sinf(pitch);
    pose.cosPitch = cosf(pitch);
    return pose;
}

// The input is copied to locals first, which is what lets out alias in. With a quarter turn of yaw
// and no pitch, (1, 0, 0) gives x = 0 and t = 1, landing at (0, 0, 1) plus the position.
void PlacePoint(const Pose* pose, const f32 in[3], f32 out[3]) {
    f32 px = in[0], py = in[1], pz = in[2];
    f32 x = px * pose->cosYaw - pz * pose->sinYaw;
    f32 t = pz * pose->cosYaw + px * pose->sinYaw;
    f32 y = py * pose->cosPitch - t * pose->sinPitch;
    f32 z = t * pose->cosPitch + py * pose->sinPitch;
    out[0] = x + pose->position[0];
    out[1] = y + pose->position[1];
    out[2] = z + pose->position[2];
}

i32 PortalsMatch(const Portal* a, const Portal* b, f32 tolerance) {
    f32 dot = a->normal[0] * b->normal[0] + a->normal[1] * b->normal[1] +
              a->normal[2] * b->normal[2];
    // Opposite unit normals have a dot product of -1; a tolerance of 0.01 accepts up to -0.99.
    if (dot > tolerance - 1.0f) return 0;
    f32 limit = tolerance * tolerance;
    for (int i = 0; i < 4; i++) {
        i32 found = 0;
        for (int j = 0; j < 4 && !found; j++) {
            f32 dx = a->corners[i][0] - b->corners[j][0];
            f32 dy = a->corners[i][1] - b->corners[j][1];
            f32 dz = a->corners[i][2] - b->corners[j][2];
            // The comparison is strict, so a tolerance of 0 matches nothing. Two corners of a may
            // settle on the same corner of b.
            if (dx * dx + dy * dy + dz * dz < limit) found = 1;
        }
        if (!found) return 0;
    }
    return 1;
}
