// Fuzz target: the input-script reader over arbitrary text.
#include <stdint.h>

#include "app/recording/inputscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InputScript script;
    char error[128];
    if (ParseInputScript(&script, (const char*)data, size, error, sizeof error)) {
        // Events come out in time order whatever the script did.
        for (i32 i = 1; i < script.count; i++)
            if (script.events[i].time < script.events[i - 1].time) __builtin_trap();
        // Every time is a finite moment within the script's day.
        if (!(script.endTime >= 0 && script.endTime <= 86400)) __builtin_trap();
        for (i32 i = 0; i < script.count; i++)
            if (!(script.events[i].time >= 0 && script.events[i].time <= 86400)) __builtin_trap();
        FreeInputScript(&script);
    }
    return 0;
}
