// The fuzz input as a scratch file in the temporary directory, one per process and target.
#include "support/fuzz_files.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

const char* FuzzWriteFile(const char* tag, const uint8_t* data, size_t size) {
    static char path[512];
    if (!path[0]) {
        const char* directory = getenv("TMPDIR");
        snprintf(path, sizeof path, "%s/gw_fuzz_%s_%d", directory && *directory ? directory : "/tmp",
                 tag, (int)getpid());
    }
    FILE* file = fopen(path, "wb");
    if (!file) return nullptr;
    size_t written = size ? fwrite(data, 1, size, file) : 0;
    int closed = fclose(file);
    return written == size && closed == 0 ? path : nullptr;
}
