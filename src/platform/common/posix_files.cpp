// File access, directory listing, standard output and standard error through POSIX calls,
// for both backends.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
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

i32 PlatformFileSize(i32 file, u64* size) {
    struct stat info;
    if (file < 0 || fstat(file, &info) != 0 || info.st_size < 0) return 0;
    *size = (u64)info.st_size;
    return 1;
}

i32 PlatformExaminePath(const char* path, PlatformPathInfo* info) {
    *info = PlatformPathInfo{};
    if (!path || !path[0]) return 0;
    struct stat link;
    if (lstat(path, &link) != 0) return errno == ENOENT || errno == ENOTDIR;
    info->isLink = S_ISLNK(link.st_mode);
    struct stat target;
    if (stat(path, &target) != 0) return errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    info->kind = S_ISREG(target.st_mode) ? kPathFile : S_ISDIR(target.st_mode) ? kPathDirectory : kPathOther;
    info->size = target.st_size > 0 ? (u64)target.st_size : 0;
    info->device = (u64)target.st_dev;
    info->node = (u64)target.st_ino;
    return 1;
}

i32 PlatformResolvePath(const char* path, char* resolved, i32 size) {
    if (!path || !path[0] || size < 2) return 0;
    char full[PATH_MAX];
    if (realpath(path, full)) {
        if (strlen(full) >= (size_t)size) return 0;
        memcpy(resolved, full, strlen(full) + 1);
        return 1;
    }
    // The last component does not exist (or is a link to nowhere): resolve its directory.
    size_t n = strlen(path);
    while (n > 1 && path[n - 1] == '/') n--;
    size_t slash = n;
    while (slash > 0 && path[slash - 1] != '/') slash--;
    const char* name = path + slash;
    size_t nameLength = n - slash;
    if (nameLength == 0 || (nameLength == 1 && name[0] == '.') ||
        (nameLength == 2 && name[0] == '.' && name[1] == '.'))
        return 0;
    char directory[PATH_MAX];
    if (slash == 0) {
        memcpy(directory, ".", 2);
    } else {
        if (slash >= sizeof directory) return 0;
        memcpy(directory, path, slash);
        directory[slash] = 0;
    }
    if (!realpath(directory, full)) return 0;
    size_t d = strlen(full);
    i32 needSlash = d > 0 && full[d - 1] != '/';
    if (d + (size_t)needSlash + nameLength + 1 > (size_t)size) return 0;
    memcpy(resolved, full, d);
    if (needSlash) resolved[d++] = '/';
    memcpy(resolved + d, name, nameLength);
    resolved[d + nameLength] = 0;
    return 1;
}

i32 PlatformCreateFile(const char* path, i32* busy) {
    if (busy) *busy = 0;
    if (!path) return -1;
    // Not truncated on open: whether the file may be taken over is known only once it is
    // held. No link is followed, and a FIFO cannot block the open.
    int fd;
    do {
        fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    // Another game writing the same file holds this lock until its file is renamed.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (busy) *busy = errno == EWOULDBLOCK;
        close(fd);
        return -1;
    }
    // The holder before us may have renamed the file away between our open and our lock:
    // then it is someone's finished file now, not ours to empty.
    struct stat named;
    if (stat(path, &named) != 0 || named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
        if (busy) *busy = 1;
        close(fd);
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (ftruncate(fd, 0) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

i32 PlatformCommitFile(i32 file, const char* temporary, const char* target) {
    if (file < 0) return 0;
    // Renamed while still held, so that no other writer can take the temporary file over
    // between the last write and the rename.
    i32 ok = fsync(file) == 0 && rename(temporary, target) == 0;
    if (!ok) unlink(temporary);
    close(file);
    return ok;
}

void PlatformDiscardFile(i32 file, const char* temporary) {
    if (file < 0) return;
    unlink(temporary);
    close(file);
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
