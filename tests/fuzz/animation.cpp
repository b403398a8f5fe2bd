// Fuzz target: the animation reader.
#include <stdint.h>

#include "content/animation.h"
#include "support/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = FuzzWriteFile("animation", data, size);
    if (!path) return 0;
    Animation a;
    if (ReadAnimationFile(&a, path)) {
        // A loaded animation must keep each parent index below boneCount: with 3 bones, a parent
        // of 3 traps, which the fuzzer reports as a crash.
        for (i32 b = 0; b < a.boneCount; b++)
            if (a.parents[b] >= a.boneCount) __builtin_trap();
        FreeAnimation(&a);
    }
    return 0;
}
