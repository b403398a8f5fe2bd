// Pose: where an object (or the camera) stands and how it is turned, and boxes carried by it.
#pragma once

#include "base/types.h"

// Position, then the sines and cosines of yaw and pitch. The object rotation places a
// model-space point p at: x' = px cy - pz sy; t = pz cy + px sy; y' = py cp - t sp;
// z' = t cp + py sp; then adds the position.
struct Pose {
    f32 position[3];
    f32 sinYaw;
    f32 cosYaw;
    f32 sinPitch;
    f32 cosPitch;
};

// Carries an axis-aligned box (min x, y, z, max x, y, z) by the pose and replaces it by the
// axis-aligned box enclosing the result. A pose with no turn only translates, exactly.
void TransformBox(f32 box[6], const Pose* pose);
