// File access through the C runtime in binary mode (no line-end translation and no end at
// a 0x1A byte, so every reader sees the bytes the Linux build sees), directory listing,
// standard output and standard error.
// The seam first: its message and key names are enumerators, which the Windows
// headers would otherwise turn into numbers before they are declared.
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>


i32 PlatformOpenFile(const char* path) {
    if (!path) return -1;
    int fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return -1;
    // Only a regular file: a device name such as CON would block the first read.
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return -1;
    }
    return fd;
}

i32 PlatformReadFile(i32 file, void* destination, i32 size) {
    if (file < 0 || !destination || size <= 0) return 0;
    i32 total = 0;
    while (total < size) {
        int n = _read(file, (char*)destination + total, (unsigned)(size - total));
        if (n <= 0) break;
        total += n;
    }
    return total;
}

void PlatformCloseFile(i32 file) {
    if (file >= 0) _close(file);
}

#include <sys/stat.h>

i32 PlatformCreateFile(const char* path) {
    if (!path) return -1;
    int fd = _open(path, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
    return fd < 0 ? -1 : fd;
}

i32 PlatformWriteFile(i32 file, const void* source, i32 size) {
    if (file < 0 || size < 0 || (size > 0 && !source)) return 0;
    i32 done = 0;
    while (done < size) {
        int n = _write(file, (const char*)source + done, (unsigned)(size - done));
        if (n <= 0) return 0;
        done += n;
    }
    return 1;
}

// Through the process's standard error handle, which a GUI program has only when its
// starter gave it one (a console, a pipe, Wine's terminal).
#include <windows.h>

#include <stdio.h>
#include <string.h>

static void WriteStandard(DWORD which, const char* text, i32 length) {
    if (!text || length <= 0) return;
    HANDLE handle = GetStdHandle(which);
    if (!handle || handle == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(handle, text, (DWORD)length, &written, 0);
}

void PlatformWriteStderr(const char* text, i32 length) { WriteStandard(STD_ERROR_HANDLE, text, length); }

void PlatformWriteStdout(const char* text, i32 length) { WriteStandard(STD_OUTPUT_HANDLE, text, length); }

i32 PlatformListDirectory(const char* path, PlatformDirectoryEntryFn entry, void* context) {
    if (!path || !entry) return 0;
    char pattern[MAX_PATH];
    if (snprintf(pattern, sizeof pattern, "%s\\*", path) >= (int)sizeof pattern) return 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
        entry(found.cFileName, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, context);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return 1;
}
