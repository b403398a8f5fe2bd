// The game process's start-up on Windows: where standard output and error go for a GUI
// program, and the folder it runs in.
// The seam first: its message and key names are enumerators, which the Windows
// headers would otherwise turn into numbers before they are declared.
#include "platform/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <stdlib.h>
#include <string.h>

#include "platform/win32/win32_internal.h"

// A GUI program gets standard handles only when its starter redirected them (a file, a
// pipe, Wine's terminal). Without one, the console of a starting cmd or PowerShell shows
// the text; started from Explorer or a shortcut there is none, and what the command-line
// modes say is gathered here and shown in a box when the process ends.
namespace {

struct Stream {
    HANDLE handle;   // where the text goes, or null when it is gathered
    i32 console;     // the handle is a console: written as UTF-16, so names keep their letters
};

Stream gStreams[2];  // standard output, standard error
char* gGathered;
size_t gGatheredLength, gGatheredCapacity;
i32 gGatheredError;  // something of it came to standard error

i32 IsConsole(HANDLE handle) {
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

void Gather(const char* text, i32 length) {
    // A runaway writer cannot fill the memory: a box shows a few lines anyway.
    const size_t kLimit = 16 * 1024;
    if (gGatheredLength + (size_t)length > kLimit) return;
    if (gGatheredLength + (size_t)length + 1 > gGatheredCapacity) {
        size_t capacity = gGatheredCapacity ? gGatheredCapacity * 2 : 1024;
        while (capacity < gGatheredLength + (size_t)length + 1) capacity *= 2;
        char* grown = (char*)realloc(gGathered, capacity);
        if (!grown) return;
        gGathered = grown;
        gGatheredCapacity = capacity;
    }
    memcpy(gGathered + gGatheredLength, text, (size_t)length);
    gGatheredLength += (size_t)length;
    gGathered[gGatheredLength] = 0;
}

void WriteConsoleText(HANDLE handle, const char* text, i32 length) {
    wchar_t wide[1024];
    while (length > 0) {
        // Cut between lines or at a UTF-8 lead byte, never inside a character.
        i32 part = length < 512 ? length : 512;
        while (part < length && part > 1 && ((u8)text[part] & 0xC0) == 0x80) part--;
        int n = MultiByteToWideChar(CP_UTF8, 0, text, part, wide, 1024);
        DWORD written = 0;
        if (n > 0) WriteConsoleW(handle, wide, (DWORD)n, &written, 0);
        text += part;
        length -= part;
    }
}

void Write(i32 toStderr, const char* text, i32 length) {
    Stream* stream = &gStreams[toStderr ? 1 : 0];
    if (!stream->handle) {
        Gather(text, length);
        if (toStderr) gGatheredError = 1;
        return;
    }
    if (stream->console) {
        WriteConsoleText(stream->handle, text, length);
        return;
    }
    DWORD written = 0;
    WriteFile(stream->handle, text, (DWORD)length, &written, 0);
}

// Only the command-line modes (a plain start takes no arguments) end with a box: the
// warnings of a plain start stay where they always were.
void ShowGathered(void) {
    if (!gGathered || gGatheredLength == 0 || __argc < 2) return;
    while (gGatheredLength > 0 &&
           (gGathered[gGatheredLength - 1] == '\n' || gGathered[gGatheredLength - 1] == '\r'))
        gGathered[--gGatheredLength] = 0;
    i32 wideLength = MultiByteToWideChar(CP_UTF8, 0, gGathered, -1, 0, 0);
    wchar_t* wide = wideLength > 0 ? (wchar_t*)malloc((size_t)wideLength * sizeof(wchar_t)) : 0;
    if (wide && MultiByteToWideChar(CP_UTF8, 0, gGathered, -1, wide, wideLength) > 0)
        MessageBoxW(0, wide, L"Gloamwick",
                    MB_OK | (gGatheredError ? MB_ICONERROR : MB_ICONINFORMATION));
    free(wide);
    gGatheredLength = 0;
}

i32 StartProcess(void) {
    const DWORD kWhich[2] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    i32 missing = 0;
    for (i32 i = 0; i < 2; i++) {
        HANDLE handle = GetStdHandle(kWhich[i]);
        if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) == FILE_TYPE_UNKNOWN) handle = 0;
        gStreams[i].handle = handle;
        gStreams[i].console = handle && IsConsole(handle);
        missing |= !handle;
    }
    if (missing && AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE, 0, OPEN_EXISTING, 0, 0);
        // cmd gave its prompt back at once: a Ctrl+C typed there is not meant for the game,
        // which has its window and Escape.
        SetConsoleCtrlHandler(0, TRUE);
        if (console != INVALID_HANDLE_VALUE) {
            for (i32 i = 0; i < 2; i++) {
                if (gStreams[i].handle) continue;
                gStreams[i].handle = console;
                gStreams[i].console = IsConsole(console);
                SetStdHandle(kWhich[i], console);
            }
        }
    }
    Win32SetStandardWriter(Write);
    atexit(ShowGathered);
    return 1;
}

// Before main: a command line that is not understood is answered before anything else.
const i32 gStarted = StartProcess();

}  // namespace

void Win32DropGathered(void) {
    gGatheredLength = 0;
    gGatheredError = 0;
}

i32 Win32OutputIsShown(void) { return gStarted && gStreams[1].handle != 0; }

// A shortcut with another "Start in", or an elevated start (in System32), would not find
// the data beside the exe.
void Win32EnterGameFolder(void) {
    if (GetFileAttributesW(L"gloamwick_data") != INVALID_FILE_ATTRIBUTES) return;
    static wchar_t path[32768];
    DWORD n = GetModuleFileNameW(0, path, sizeof path / sizeof path[0]);
    if (n == 0 || n >= sizeof path / sizeof path[0]) return;
    wchar_t* cut = wcsrchr(path, L'\\');
    if (!cut) return;
    cut[1] = 0;
    const wchar_t kData[] = L"gloamwick_data";
    if ((size_t)(cut + 1 - path) + sizeof kData / sizeof kData[0] > sizeof path / sizeof path[0])
        return;
    static wchar_t data[32768];
    memcpy(data, path, (size_t)(cut + 1 - path) * sizeof(wchar_t));
    memcpy(data + (cut + 1 - path), kData, sizeof kData);
    DWORD attributes = GetFileAttributesW(data);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    SetCurrentDirectoryW(path);
}

// The C runtime hands main the command line through the ANSI code page, which turns a
// Cyrillic name into question marks and café into cafÃ©. The game is linked with main
// wrapped (-Wl,--wrap=main): this runs first and gives it the arguments from the UTF-16
// command line, in UTF-8 as every name above the seam is.
extern "C" int __real_main(int argc, char** argv, char** envp);

extern "C" int __wrap_main(int argc, char** argv, char** envp) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    char** utf8 = wide && count > 0 ? (char**)calloc((size_t)count + 1, sizeof(char*)) : 0;
    i32 whole = utf8 != 0;
    for (int i = 0; whole && i < count; i++) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, 0, 0, 0, 0);
        utf8[i] = n > 0 ? (char*)malloc((size_t)n) : 0;
        whole = utf8[i] && WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8[i], n, 0, 0) > 0;
    }
    if (wide) LocalFree(wide);
    // Kept for the life of the process, as the runtime's own arguments are.
    if (whole) return __real_main(count, utf8, envp);
    return __real_main(argc, argv, envp);
}
