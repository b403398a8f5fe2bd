// Collision queries against the colliders of every placed model, and the player's move.
#include "game/collision.h"

ContactRecord RayCast(const f32 origin[3], const f32 direction[3], f32 maximumDistance) {
    (void)origin; (void)direction;
    ContactRecord c = {};
    c.distance = maximumDistance;
    return c;
}
