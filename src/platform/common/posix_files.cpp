// Read-only file access and standard error through POSIX calls, for both backends.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

i32 PlatformOpenFile(const char* path) {
    if (!path) return -1;
    // Non-blocking, so that a FIFO without a writer cannot hold the open forever; anything
    // but a regular file (FIFO, device, directory, socket) is then refused like a missing one.
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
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
