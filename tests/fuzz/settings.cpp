// Fuzz target: the settings reader over arbitrary file contents.
#include <stdint.h>

#include <cmath>

#include "core/settings.h"
#include "support/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = FuzzWriteFile("settings", data, size);
    if (!path) return 0;
    LoadSettings(path);
    // Whatever the file held, every setting has a value and the reader's result is final.
    volatile i32 sink = Settings.fps + Settings.ups + Settings.screenWidth + Settings.audioBufferCount;
    (void)sink;
    // No float setting is ever NaN or infinite, whatever digits the file held.
    const f32 floats[] = {Settings.screenScale, Settings.mouseSensitivityX, Settings.mouseSensitivityY,
                          Settings.audioVolume, Settings.fov};
    for (f32 v : floats)
        if (!std::isfinite(v)) __builtin_trap();
    return 0;
}
