// The rasterizer's span fills in eight lanes, for processors with AVX2.
#include "render/simd.h"

i32 Avx2LoopsBuilt(void) {
#if defined(__AVX2__)
    return 1;
#else
    return 0;
#endif
}
