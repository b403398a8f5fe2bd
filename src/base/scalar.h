// Small scalar helpers: the clamps every layer shares.
//
// The float clamps differ only for a NaN, and on purpose: ClampF sends it to lo (safe to
// convert to an integer), Clamp01KeepNaN lets it through (as the blends and collision
// parameters it serves always have). Pick by that, never swap one for the other.
#pragma once

#include "base/types.h"

// v limited to [lo, hi]; a NaN gives lo, so that coordinates from broken data convert to
// harmless integers.
inline f32 ClampF(f32 v, f32 lo, f32 hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); }

// x limited to [0, 1]; a NaN stays NaN. Equal to ClampF(x, 0, 1) for every other x (-0
// included).
inline f32 Clamp01KeepNaN(f32 x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// v limited to [lo, hi], both inclusive (lo <= hi).
inline i32 ClampInt(i32 v, i32 lo, i32 hi) { return v < lo ? lo : (v > hi ? hi : v); }
