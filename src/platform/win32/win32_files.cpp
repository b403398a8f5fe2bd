// Read-only file access through the C runtime in binary mode: no line-end translation
// and no end at a 0x1A byte, so every reader sees the bytes the Linux build sees.
// The seam first: its message and key names are enumerators, which the Windows
// headers would otherwise turn into numbers before they are declared.
#include "platform/platform.h"

#include <fcntl.h>
#include <io.h>


i32 PlatformOpenFile(const char* path) {
    if (!path) return -1;
    int fd = _open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    return fd < 0 ? -1 : fd;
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

// Through the process's standard error handle, which a GUI program has only when its
// starter gave it one (a console, a pipe, Wine's terminal).
#include <windows.h>

void PlatformWriteStderr(const char* text, i32 length) {
    if (!text || length <= 0) return;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!error || error == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(error, text, (DWORD)length, &written, 0);
}
