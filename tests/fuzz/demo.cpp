// Fuzz target: the demo reader over arbitrary bytes, with the checksum and past it (so
// that the record checks are reached), replaying every record's input changes.
#include <stdint.h>

#include "app/recording/demofile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (i32 checkSum = 0; checkSum < 2; checkSum++) {
        DemoReader reader;
        char error[256];
        if (!DemoOpen(&reader, data, size, checkSum, error, sizeof error)) continue;
        u8 keys[256] = {}, pending[256] = {};
        f32 wheel = 0, dx = 0, dy = 0;
        i32 pointer[2] = {0, 0};
        DemoEvent event;
        u64 count = 0;
        while (DemoNextEvent(&reader, &event)) {
            DemoApplyChanges(&event, keys, pending, &wheel, &dx, &dy, pointer);
            count++;
        }
        volatile u64 sink = count + keys[0] + (u64)pointer[0];
        (void)sink;
    }
    return 0;
}
