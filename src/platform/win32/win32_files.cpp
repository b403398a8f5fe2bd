// File access through the C runtime in binary mode (no line-end translation and no end at
// a 0x1A byte, so every reader sees the bytes the Linux build sees), directory listing,
// standard output and standard error. Names are UTF-8 here and go to the wide calls, so
// a name in any script means the same file it means on Linux (the ANSI calls would pass
// it through the code page).
// The seam first: its message and key names are enumerators, which the Windows
// headers would otherwise turn into numbers before they are declared.
#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <windows.h>

#include "platform/win32/win32_internal.h"

i32 Win32Widen(const char* utf8, Win32WideName* wide) {
    if (!utf8 || !wide) return 0;
    const i32 capacity = (i32)(sizeof wide->text / sizeof wide->text[0]);
    if (!utf8[0]) {
        wide->text[0] = 0;
        return 1;
    }
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide->text, capacity);
    return n > 0;
}

i32 Win32Narrow(const wchar_t* wide, char* utf8, i32 size) {
    if (!wide || !utf8 || size < 1) return 0;
    int n = WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, size, 0, 0);
    return n > 0;
}


i32 PlatformOpenFile(const char* path) {
    Win32WideName wide;
    if (!path || !Win32Widen(path, &wide)) return -1;
    int fd = _wopen(wide.text, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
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

#include <share.h>
#include <stdlib.h>

i32 PlatformFileSize(i32 file, u64* size) {
    struct _stat64 info;
    if (file < 0 || _fstat64(file, &info) != 0 || info.st_size < 0) return 0;
    *size = (u64)info.st_size;
    return 1;
}

// Denied to every other opener (the share mode), so a second game recording to the same
// name cannot open it at all while the first holds it.
i32 PlatformCreateFile(const char* path, i32* busy) {
    Win32WideName wide;
    if (busy) *busy = 0;
    if (!path || !Win32Widen(path, &wide)) return -1;
    int fd = -1;
    errno_t error = _wsopen_s(&fd, wide.text, _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT,
                              _SH_DENYRW, _S_IREAD | _S_IWRITE);
    if (error != 0 || fd < 0) {
        if (busy) *busy = error == EACCES && _waccess(wide.text, 0) == 0;
        return -1;
    }
    struct _stat64 info;
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG || _chsize_s(fd, 0) != 0) {
        _close(fd);
        return -1;
    }
    return fd;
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

// Through the process's standard handles, which a GUI program has only when its starter
// gave it them (a pipe, a file, Wine's terminal); the game process chooses a console or a
// box for what has none.
#include <stdio.h>
#include <string.h>

static Win32StandardWriter gWriter;

void Win32SetStandardWriter(Win32StandardWriter writer) { gWriter = writer; }

static void WriteStandard(DWORD which, const char* text, i32 length) {
    if (!text || length <= 0) return;
    if (gWriter) {
        gWriter(which == STD_ERROR_HANDLE, text, length);
        return;
    }
    HANDLE handle = GetStdHandle(which);
    if (!handle || handle == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(handle, text, (DWORD)length, &written, 0);
}

void PlatformWriteStderr(const char* text, i32 length) { WriteStandard(STD_ERROR_HANDLE, text, length); }

void PlatformWriteStdout(const char* text, i32 length) { WriteStandard(STD_OUTPUT_HANDLE, text, length); }

i32 PlatformListDirectory(const char* path, PlatformDirectoryEntryFn entry, void* context) {
    Win32WideName wide;
    if (!path || !entry) return 0;
    char pattern[MAX_PATH * 4];
    if (snprintf(pattern, sizeof pattern, "%s\\*", path) >= (int)sizeof pattern) return 0;
    if (!Win32Widen(pattern, &wide)) return 0;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(wide.text, &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) continue;
        char name[MAX_PATH * 4];
        if (!Win32Narrow(found.cFileName, name, (i32)sizeof name)) continue;
        entry(name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, context);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return 1;
}

i32 PlatformCommitFile(i32 file, const char* temporary, const char* target) {
    Win32WideName wide;
    Win32WideName wideOther;
    if (file < 0) return 0;
    i32 ok = _commit(file) == 0;
    // Windows renames only a closed file.
    _close(file);
    i32 named = Win32Widen(temporary, &wide) && Win32Widen(target, &wideOther);
    ok = ok && named &&
         MoveFileExW(wide.text, wideOther.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok && named) DeleteFileW(wide.text);
    return ok;
}

void PlatformDiscardFile(i32 file, const char* temporary) {
    Win32WideName wide;
    if (file < 0) return;
    _close(file);
    if (Win32Widen(temporary, &wide)) DeleteFileW(wide.text);
}

i32 PlatformExaminePath(const char* path, PlatformPathInfo* info) {
    Win32WideName wide;
    *info = PlatformPathInfo{};
    if (!path || !path[0] || !Win32Widen(path, &wide)) return 0;
    DWORD attributes = GetFileAttributesW(wide.text);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    info->isLink = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // Opened for its identity only: no access asked, so nothing can block or be changed.
    HANDLE handle = CreateFileW(wide.text, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        info->kind = kPathOther;
        return 1;
    }
    BY_HANDLE_FILE_INFORMATION file;
    DWORD type = GetFileType(handle);
    if (GetFileInformationByHandle(handle, &file)) {
        info->device = file.dwVolumeSerialNumber;
        info->node = ((u64)file.nFileIndexHigh << 32) | file.nFileIndexLow;
        info->size = ((u64)file.nFileSizeHigh << 32) | file.nFileSizeLow;
    }
    CloseHandle(handle);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        info->kind = kPathDirectory;
    else
        info->kind = type == FILE_TYPE_DISK ? kPathFile : kPathOther;
    return 1;
}

i32 PlatformResolvePath(const char* path, char* resolved, i32 size) {
    Win32WideName wide;
    Win32WideName wideOther;
    if (!path || !path[0] || size < 2 || !Win32Widen(path, &wide)) return 0;
    const DWORD capacity = (DWORD)(sizeof wideOther.text / sizeof wideOther.text[0]);
    wchar_t* full = wideOther.text;
    DWORD n = GetFullPathNameW(wide.text, capacity, full, 0);
    if (n == 0 || n >= capacity) return 0;
    // Links resolved where the file exists; the rest as the full path gives it.
    HANDLE handle = CreateFileW(full, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0);
    if (handle != INVALID_HANDLE_VALUE) {
        wchar_t* final = wide.text;
        DWORD m = GetFinalPathNameByHandleW(handle, final, capacity, 0);
        CloseHandle(handle);
        if (m > 0 && m < capacity) {
            const wchar_t* p = final;
            if (wcsncmp(p, L"\\\\?\\", 4) == 0) p += 4;
            return Win32Narrow(p, resolved, size);
        }
    }
    // A new name: its directory must exist.
    wchar_t* directory = wide.text;
    memcpy(directory, full, (wcslen(full) + 1) * sizeof(wchar_t));
    wchar_t* cut = wcsrchr(directory, L'\\');
    if (!cut) return 0;
    cut[cut > directory && cut[-1] == L':' ? 1 : 0] = 0;
    DWORD attributes = GetFileAttributesW(directory);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    return Win32Narrow(full, resolved, size);
}
