// Fuzz target: PNG decoding from memory, with and without the blend map, dithered or not.
#include <stdint.h>

#include "content/texture.h"
#include "core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Settings.textureDithering = data[0] & 1;
    Texture t = {};
    if (DecodeImageBytes(&t, data + 1, size - 1, (data[0] >> 1) & 1)) {
        volatile u16 sink = t.pixels[t.width * t.height - 1];
        (void)sink;
        FreeTexturePixels(&t);
    }
    return 0;
}
