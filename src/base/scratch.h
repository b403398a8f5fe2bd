// Scratch buffers (the renderer's, the occlusion notes): grown to the largest size asked
// for and kept for the run.
#pragma once

#include <cstdlib>

#include "base/types.h"

// Makes *buffer hold at least needed elements (its old contents kept). Returns 1, or 0 when
// the memory cannot be had (the buffer and capacity are then unchanged).
template <typename T>
i32 GrowScratch(T** buffer, i32* capacity, i32 needed) {
    if (needed <= *capacity) return 1;
    T* grown = (T*)realloc((void*)*buffer, sizeof(T) * (size_t)needed);
    if (!grown) return 0;
    *buffer = grown;
    *capacity = needed;
    return 1;
}
