// What the Win32 backend's files share among themselves (never included above the seam).
#pragma once

#include <windows.h>

// The game window, or null before it is created and after it is destroyed.
HWND Win32Window(void);

// The imaging factory, created (with COM on this thread) at the first call and kept for
// the life of the process; null when COM or WIC cannot be had, with the reason in
// Win32ImagingError().
struct IWICImagingFactory;
IWICImagingFactory* Win32ImagingFactory(void);
const char* Win32ImagingError(void);

// Where standard output (toStderr 0) and standard error (1) go, once the game process has
// chosen (win32_process.cpp); until then, and in the test programs, the standard handles.
typedef void (*Win32StandardWriter)(i32 toStderr, const char* text, i32 length);
void Win32SetStandardWriter(Win32StandardWriter writer);

// The game process only (win32_process.cpp). Forgets the output gathered for the box at
// the end (an error box has just shown it).
void Win32DropGathered(void);
// 1 when standard error reaches someone: a redirection or a console.
i32 Win32OutputIsShown(void);
// Makes the exe's folder the current one when gloamwick_data is not in the current one
// but is beside the exe.
void Win32EnterGameFolder(void);

// File names are UTF-8 above the seam and UTF-16 in the system's calls. Widen converts a
// whole name (0 for null, a name too long or bytes that are not UTF-8); Narrow converts a
// name the system gave back (0 when it does not fit in size bytes).
// Small enough for the stack: longer than any name the system takes without long-path
// awareness (which the manifest does not ask for).
struct Win32WideName {
    wchar_t text[4096];
};
i32 Win32Widen(const char* utf8, Win32WideName* wide);
i32 Win32Narrow(const wchar_t* wide, char* utf8, i32 size);
