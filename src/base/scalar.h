// Small scalar helpers shared by the renderer's files.
#pragma once

#include "base/types.h"

// v limited to [lo, hi]; a NaN gives lo, so that coordinates from broken data convert to
// harmless integers.
inline f32 ClampF(f32 v, f32 lo, f32 hi) { return !(v >= lo) ? lo : (v > hi ? hi : v); }
