// Fuzz target: WAV decoding from memory.
#include <stdint.h>
#include <stdlib.h>

#include "content/sound.h"

// Traps when a successful decode reports channels outside 1 to 2 or a sample size other than 8 or
// 16 bits, then frees the samples.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sound s = {};
    if (DecodeSoundBytes(&s, data, size)) {
        if (s.channels < 1 || s.channels > 2 || (s.bitsPerSample != 8 && s.bitsPerSample != 16)) __builtin_trap();
        free(s.data);
    }
    return 0;
}
