// The choice of vector instructions, made once from what the processor reports.
#include "render/simd.h"

i32 BestRenderSimd(void) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // Also checks that the system saves the wide registers (OSXSAVE and XCR0).
    __builtin_cpu_init();
    if (Avx2LoopsBuilt() && __builtin_cpu_supports("avx2")) return kSimdAvx2;
#endif
    return kSimdBaseline;
}

i32 RenderSimd = BestRenderSimd();
