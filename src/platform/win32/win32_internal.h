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
