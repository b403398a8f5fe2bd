// Read-only file access and standard error through POSIX calls, for both backends.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"

i32 PlatformOpenFile(const char* path) {
    if (!path) return -1;
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : fd;
}

i32 PlatformReadFile(i32 file, void* destination, i32 size) {
    if (file < 0 || !destination || size <= 0) return 0;
    // A short read is not the end of a regular file's data, so keep reading until the
    // request is met or the file ends; the readers treat a count below size as the end.
    i32 total = 0;
    while (total < size) {
        ssize_t n = read(file, (char*)destination + total, (size_t)(size - total));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        total += (i32)n;
    }
    return total;
}

void PlatformCloseFile(i32 file) {
    if (file >= 0) close(file);
}

void PlatformWriteStderr(const char* text, i32 length) {
    if (!text || length <= 0) return;
    i32 done = 0;
    while (done < length) {
        ssize_t n = write(2, text + done, (size_t)(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += (i32)n;
    }
}
