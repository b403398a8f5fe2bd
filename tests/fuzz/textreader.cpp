// Fuzz target: the buffered line reader with small and real buffer sizes. The first two
// bytes choose the reader's capacity and the caller's line capacity; the rest is the file.
#include <stdint.h>
#include <string.h>

#include "core/textreader.h"
#include "platform/platform.h"
#include "support/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const i32 kCapacities[] = {1, 2, 3, 7, 16, kReaderCapacitySettings, kReaderCapacityXml,
                                      kReaderCapacityText};
    i32 readerCapacity = kCapacities[data[0] % 8];
    i32 lineCapacity = 1 + data[1] % kLineCapacity;
    const char* path = FuzzWriteFile("textreader", data + 2, size - 2);
    if (!path) return 0;
    i32 file = PlatformOpenFile(path);
    if (file < 0) return 0;
    FileReader reader;
    if (OpenReader(&reader, file, readerCapacity)) {
        char line[kLineCapacity];
        memset(line, 0x55, sizeof line);
        // Cycle through the four ways of reading until the file has nothing more to give.
        i32 idle = 0;
        for (i32 step = 0; step < 4096 && idle < 8; step++) {
            i32 more = 0;
            switch (step % 4) {
            case 0: more = ReadLine(&reader, line, lineCapacity) > 0; break;
            case 1: more = ReadContentLine(&reader, line, lineCapacity); break;
            case 2: {
                i32 count = 0;
                more = ReadSectionHeader(&reader, line, lineCapacity, "SUBSETS ", &count);
                break;
            }
            case 3: {
                u8 bytes[9];
                more = ReadBytes(&reader, bytes, 3, 3);
                break;
            }
            }
            // A stored line is always terminated within its capacity.
            if (step % 4 < 3 && memchr(line, 0, (size_t)lineCapacity) == nullptr) __builtin_trap();
            idle = more ? 0 : idle + 1;
        }
        CloseReader(&reader);
    }
    PlatformCloseFile(file);
    return 0;
}
