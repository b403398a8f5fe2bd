// File access, directory listing, standard output and standard error through POSIX calls,
// for both backends.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <string.h>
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

i32 PlatformCreateFile(const char* path) {
    if (!path) return -1;
    int fd;
    do {
        fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd < 0 ? -1 : fd;
}

// Writes everything, going on after short writes and interruptions.
static i32 WriteAll(int fd, const char* data, i32 length) {
    i32 done = 0;
    while (done < length) {
        ssize_t n = write(fd, data + done, (size_t)(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        done += (i32)n;
    }
    return 1;
}

i32 PlatformWriteFile(i32 file, const void* source, i32 size) {
    if (file < 0 || size < 0 || (size > 0 && !source)) return 0;
    return WriteAll(file, (const char*)source, size);
}

i32 PlatformListDirectory(const char* path, PlatformDirectoryEntryFn entry, void* context) {
    if (!path || !entry) return 0;
    DIR* dir = opendir(path);
    if (!dir) return 0;
    while (struct dirent* e = readdir(dir)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        // d_type is not filled on every file system; ask the file itself then.
        i32 isDirectory = e->d_type == DT_DIR;
        if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
            struct stat info;
            isDirectory = fstatat(dirfd(dir), e->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        entry(e->d_name, isDirectory, context);
    }
    closedir(dir);
    return 1;
}

void PlatformWriteStdout(const char* text, i32 length) {
    if (text && length > 0) WriteAll(1, text, length);
}

void PlatformWriteStderr(const char* text, i32 length) {
    if (text && length > 0) WriteAll(2, text, length);
}
