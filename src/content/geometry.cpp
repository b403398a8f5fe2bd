// Pose placement, boxes carried by a Pose, and portal face matching.
#include "content/geometry.h"

#include <cmath>

Pose MakePose(const f32 position[3], f32 yaw, f32 pitch) {
    Pose pose;
    pose.x = position[0];
    pose.y = position[1];
    pose.z = position[2];
    pose.sinYaw = sinf(yaw);
    pose.cosYaw = cosf(yaw);
    pose.sinPitch = sinf(pitch);
    pose.cosPitch = cosf(pitch);
    return pose;
}

void PlacePoint(const Pose* pose, const f32 in[3], f32 out[3]) {
    f32 px = in[0], py = in[1], pz = in[2];
    f32 x = px * pose->cosYaw - pz * pose->sinYaw;
    f32 t = pz * pose->cosYaw + px * pose->sinYaw;
    f32 y = py * pose->cosPitch - t * pose->sinPitch;
    f32 z = t * pose->cosPitch + py * pose->sinPitch;
    out[0] = x + pose->x;
    out[1] = y + pose->y;
    out[2] = z + pose->z;
}

void TransformBox(f32 box[6], const Pose* pose) {
    if (pose->cosYaw == 1.0f && pose->sinYaw == 0.0f && pose->cosPitch == 1.0f &&
        pose->sinPitch == 0.0f) {
        box[0] += pose->x;
        box[1] += pose->y;
        box[2] += pose->z;
        box[3] += pose->x;
        box[4] += pose->y;
        box[5] += pose->z;
        return;
    }
    f32 centre[3], half[3];
    for (int i = 0; i < 3; i++) {
        centre[i] = (box[i] + box[i + 3]) * 0.5f;
        half[i] = (box[i + 3] - box[i]) * 0.5f;
    }
    PlacePoint(pose, centre, centre);
    f32 sy = fabsf(pose->sinYaw), cy = fabsf(pose->cosYaw);
    f32 sp = fabsf(pose->sinPitch), cp = fabsf(pose->cosPitch);
    f32 hx = half[0] * cy + half[2] * sy;
    f32 hy = half[0] * sp * sy + half[1] * cp + half[2] * sp * cy;
    f32 hz = half[0] * cp * sy + half[1] * sp + half[2] * cp * cy;
    box[0] = centre[0] - hx;
    box[1] = centre[1] - hy;
    box[2] = centre[2] - hz;
    box[3] = centre[0] + hx;
    box[4] = centre[1] + hy;
    box[5] = centre[2] + hz;
}

i32 PortalsMatch(const Portal* a, const Portal* b, f32 tolerance) {
    f32 dot = a->normal[0] * b->normal[0] + a->normal[1] * b->normal[1] +
              a->normal[2] * b->normal[2];
    if (dot > tolerance - 1.0f) return 0;
    f32 limit = tolerance * tolerance;
    for (int i = 0; i < 4; i++) {
        i32 found = 0;
        for (int j = 0; j < 4 && !found; j++) {
            f32 dx = a->corners[i][0] - b->corners[j][0];
            f32 dy = a->corners[i][1] - b->corners[j][1];
            f32 dz = a->corners[i][2] - b->corners[j][2];
            if (dx * dx + dy * dy + dz * dz < limit) found = 1;
        }
        if (!found) return 0;
    }
    return 1;
}
