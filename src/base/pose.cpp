// Boxes carried by a pose.
#include "base/pose.h"

#include <cmath>

void TransformBox(f32 box[6], const Pose* pose) {
    f32 sy = pose->sinYaw, cy = pose->cosYaw, sp = pose->sinPitch, cp = pose->cosPitch;
    // Without a turn the corners move directly, since going through centre and half sizes could
    // round them.
    if (cy == 1.0f && sy == 0.0f && cp == 1.0f && sp == 0.0f) {
        for (i32 k = 0; k < 3; k++) {
            box[k] += pose->position[k];
            box[k + 3] += pose->position[k];
        }
        return;
    }
    f32 c[3], h[3];
    for (i32 k = 0; k < 3; k++) {
        c[k] = (box[k] + box[k + 3]) * 0.5f;
        h[k] = (box[k + 3] - box[k]) * 0.5f;
    }
    // Yaw comes first; pitch then turns its depth t together with the height.
    f32 x = c[0] * cy - c[2] * sy;
    f32 t = c[2] * cy + c[0] * sy;
    f32 y = c[1] * cp - t * sp;
    f32 z = t * cp + c[1] * sp;
    f32 centre[3] = {x + pose->position[0], y + pose->position[1], z + pose->position[2]};
    f32 asy = fabsf(sy), acy = fabsf(cy), asp = fabsf(sp), acp = fabsf(cp);
    // Absolute values add up the farthest reach along each axis, whatever the signs: a yaw of 90
    // degrees turns half sizes 1, 2, 3 into 3, 2, 1.
    f32 half[3] = {
        h[0] * acy + h[2] * asy,
        h[0] * asp * asy + h[1] * acp + h[2] * asp * acy,
        h[0] * acp * asy + h[1] * asp + h[2] * acp * acy,
    };
    for (i32 k = 0; k < 3; k++) {
        box[k] = centre[k] - half[k];
        box[k + 3] = centre[k] + half[k];
    }
}
