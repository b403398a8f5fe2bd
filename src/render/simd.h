// Which vector instructions the renderer's inner loops use. Every level draws the same
// pixels bit for bit (the wider loops make the same float operations in the same order);
// they differ only in speed. Tests switch the level to show it, and put it back.
#pragma once

#include "base/types.h"

enum RenderSimdLevel : i32 {
    kSimdBaseline = 0,  // x86-64's SSE2 (or plain C++ elsewhere)
    kSimdAvx2 = 1,      // eight lanes, chosen only where the processor and the system have it
};

// The level in use; starts as the best one available.
extern i32 RenderSimd;

// The best level this processor and this build support.
i32 BestRenderSimd(void);

// 1 when this build holds the AVX2 loops (their files are built for AVX2 on x86-64 only).
i32 Avx2LoopsBuilt(void);
