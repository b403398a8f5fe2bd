// The platform seam: every operating-system service the game uses, and nothing else.
//
// Backends implement this header: sdl/ (the real game: SDL2 and POSIX), win32/, web/ (a
// browser page, built with emscripten: what [sdl] does unless [web] says otherwise) and
// headless/ (tests: in-memory window, scripted messages, manual clock, audio driven by
// the test). Each declaration below is tagged with the backends that implement it:
// [sdl] [headless]. Above this header the program is portable and knows nothing of
// SDL or POSIX.
//
// Window messages use the Windows message numbers and virtual-key codes, so that the
// window-procedure rules run unchanged on every backend.
#pragma once

#include "base/types.h"

// ---------------------------------------------------------------------------------------
// Window messages (the Windows values). Key messages carry the virtual-key code in
// wParam and bit 30 of lParam set for auto-repeat; mouse messages carry the client
// position as signed 16-bit x (low word) and y (high word) of lParam; the wheel carries
// its signed delta (120 per notch) in the high word of wParam. Focus: WM_ACTIVATE carries
// WA_INACTIVE (or an active state) in the low word of wParam and 1 in the high word when
// the window is minimised; WM_KILLFOCUS, WM_CANCELMODE and WM_CAPTURECHANGED carry
// nothing the game reads. [sdl] delivers WM_KILLFOCUS when the window loses the keyboard
// focus and WM_ACTIVATE (WA_INACTIVE, minimised) when it is minimised.
enum : u32 {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_ACTIVATE = 0x0006,
    WM_KILLFOCUS = 0x0008,
    WM_PAINT = 0x000F,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_CANCELMODE = 0x001F,
    WM_KEYDOWN = 0x0100,
    WM_KEYUP = 0x0101,
    WM_SYSKEYDOWN = 0x0104,
    WM_SYSKEYUP = 0x0105,
    WM_SYSCOMMAND = 0x0112,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MOUSEWHEEL = 0x020A,
    WM_CAPTURECHANGED = 0x0215,
};

enum : u32 { WA_INACTIVE = 0 };

enum : u32 { SC_KEYMENU = 0xF100, SC_CLOSE = 0xF060 };

// Virtual-key codes the game reads (letters are 'A'..'Z', digits '0'..'9').
enum : u8 {
    VK_LBUTTON = 0x01,
    VK_RBUTTON = 0x02,
    VK_MBUTTON = 0x04,
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_MENU = 0x12,
    VK_ESCAPE = 0x1B,
    VK_SPACE = 0x20,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_ADD = 0x6B,
    VK_SUBTRACT = 0x6D,
    VK_F1 = 0x70,
    VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
    VK_LSHIFT = 0xA0,
    VK_RSHIFT = 0xA1,
    VK_LCONTROL = 0xA2,
    VK_RCONTROL = 0xA3,
    VK_LMENU = 0xA4,
    VK_RMENU = 0xA5,
    VK_OEM_4 = 0xDB,  // [
    VK_OEM_6 = 0xDD,  // ]
};

// Gamepad messages, in the application range (Windows has no message of its own for a
// pad). wParam: the control (GamepadButton or GamepadAxis) in bits 0..7 and the pad's id
// in bits 8..39 (any number the backend gives one connected pad; a pad plugged in again
// may get another). lParam of WM_GAMEPAD_AXIS: the axis value as a signed 16-bit number,
// -32768..32767 for a stick (right and down positive), 0..32767 for a trigger. A pad
// removed (unplugged, its battery gone) sends WM_GAMEPAD_REMOVED with only its id; it
// sends nothing after that, so whatever it held must be let go then.
enum : u32 {
    WM_GAMEPAD_BUTTONDOWN = 0x8001,
    WM_GAMEPAD_BUTTONUP = 0x8002,
    WM_GAMEPAD_AXIS = 0x8003,
    WM_GAMEPAD_REMOVED = 0x8004,
};

// The buttons of a pad by their place on an Xbox-style pad (A at the bottom of the four,
// B right, X left, Y top).
enum : u8 {
    kPadA = 0,
    kPadB,
    kPadX,
    kPadY,
    kPadBack,
    kPadGuide,
    kPadStart,
    kPadLeftStick,
    kPadRightStick,
    kPadLeftShoulder,
    kPadRightShoulder,
    kPadDpadUp,
    kPadDpadDown,
    kPadDpadLeft,
    kPadDpadRight,
    kPadButtonCount,
};

enum : u8 {
    kPadLeftX = 0,
    kPadLeftY,
    kPadRightX,
    kPadRightY,
    kPadLeftTrigger,
    kPadRightTrigger,
    kPadAxisCount,
};

struct PlatformMessage {
    u32 message;
    u64 wParam;
    i64 lParam;
};

// The window procedure the backend calls for every dispatched message. It is the
// program's own (app/), registered when the window is created.
typedef i64 (*PlatformWindowProc)(u32 message, u64 wParam, i64 lParam);

// ---------------------------------------------------------------------------------------
// Process services

// [sdl] [headless] Initialises the backend's own services (video, events). Returns 1, or
// 0 with the reason in PlatformErrorText().
i32 PlatformInit(void);

// [sdl] [headless] The backend's last failure reason (never null; may be empty).
const char* PlatformErrorText(void);

// [sdl] [headless] Shows a modal error box and waits until it is closed; without a display
// it returns at once. The caller writes the text to standard error as well, since the
// box may never be seen. ownedByWindow: the game window is the owner (the box is then
// modal for it). [sdl] SIGINT and SIGTERM end the process while the box is up (at other
// times the first one closes the window).
void PlatformShowErrorBox(i32 ownedByWindow, const char* caption, const char* text);

// [sdl] [headless] Writes text to standard error as it stands.
void PlatformWriteStderr(const char* text, i32 length);

// [sdl] [win32] Installs the fatal-signal handler (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT)
// on an alternate stack (the unhandled-exception filter on Windows). On a fault it sets
// *mouseCaptured to 0 and releases the mouse, writes the minidump, shows the box and ends
// the process. The dump is written under a name of its own ("crash-<pid>.dmp") and then
// renamed to dumpPath, so two crashes at once leave one whole dump and a half-written one
// never takes the name; it keeps its own name when dumpPath is in the way (a directory,
// a file that is no minidump). The box shows savedText with %s replaced by the name the
// dump has, or failedText with %s replaced by why it could not be written.
// [headless] records the arguments only.
void PlatformInstallCrashHandler(const char* dumpPath, const char* caption, const char* savedText,
                                 const char* failedText, volatile i32* mouseCaptured);

// ---------------------------------------------------------------------------------------
// Clock

// [sdl] [headless] Monotonic high-resolution counter and its ticks per second.
u64 PlatformCounter(void);
u64 PlatformCounterFrequency(void);

// ---------------------------------------------------------------------------------------
// Processors

// [sdl] [headless] [win32] The processors this process may run on (its affinity mask: a process
// started under taskset, or given a share of the machine, counts only those), 0 when the
// system cannot tell.
i32 PlatformUsableProcessors(void);

// ---------------------------------------------------------------------------------------
// Window

// [sdl] [headless] Creates the one game window with the given client size, centred on the
// screen, and calls proc with WM_CREATE before returning. [sdl] [win32] The window can be
// resized and maximised; one larger than the screen's usable area (the work area on
// Windows) is made smaller to fit, keeping its aspect (a line on standard error says so).
// Returns 1, or 0 (WM_CREATE returned non-zero, or the window could not be
// made) with the reason in PlatformErrorText().
i32 PlatformCreateWindow(const char* title, i32 clientWidth, i32 clientHeight,
                         PlatformWindowProc proc);

// [sdl] [headless] Shows the window.
void PlatformShowWindow(void);

// [sdl] [headless] Destroys the window: proc receives WM_DESTROY synchronously.
void PlatformDestroyWindow(void);

// [sdl] [headless] Takes the next message (translated input, WM_PAINT, WM_QUIT). Returns 0
// when none is waiting. Never blocks.
i32 PlatformPeekMessage(PlatformMessage* message);

// [sdl] [headless] [win32] Waits until a message is waiting (input, a requested repaint,
// the quit message) or the counter reaches the given value, whichever comes first.
// Returns at once when a message is already waiting or the value has passed; otherwise
// it may return up to about a millisecond after the value, never before it unless a
// message arrived. [headless] never waits: it records the call.
void PlatformWaitMessage(u64 counter);

// [sdl] [headless] [win32] [web] Puts a message at the end of the queue, after everything
// already waiting (PostMessage), so that it takes the same way as the user's own input.
// Dropped when the queue is full or there is no window.
void PlatformPostMessage(u32 message, u64 wParam, i64 lParam);

// One step of a loop run by the backend: 0 when the loop has ended. And its end, run once
// after the last step: returns the exit code.
typedef i32 (*PlatformLoopStepFn)(void* context);
typedef i32 (*PlatformLoopEndFn)(void* context);

// [web] Hands the main loop to the browser and returns 1 at once: step then runs from the
// page's callbacks, again at once while a message is waiting (or no wait was asked for),
// otherwise when the counter reaches the value of the step's PlatformWaitMessage; after
// the step that returns 0, end runs once and the page shows how the game ended.
// [sdl] [headless] [win32] return 0 and call nothing: the caller runs the loop itself.
i32 PlatformHandOverLoop(PlatformLoopStepFn step, PlatformLoopEndFn end, void* context);

// [sdl] [headless] Hands a message to the window procedure (DispatchMessage).
i64 PlatformDispatchMessage(const PlatformMessage* message);

// [sdl] [headless] The default handling of a message the window procedure passes on
// (DefWindowProc): WM_CLOSE and SC_CLOSE destroy the window; everything else returns 0.
i64 PlatformDefaultWindowProc(u32 message, u64 wParam, i64 lParam);

// [sdl] [headless] Posts WM_QUIT with the exit code; the next peek returns it.
void PlatformPostQuit(i32 exitCode);

// [sdl] [headless] Sets the window title.
void PlatformSetWindowTitle(const char* title);

// [sdl] [headless] The client area size in pixels.
void PlatformGetClientSize(i32* width, i32* height);

// [sdl] [headless] [win32] Switches the window to borderless fullscreen at the desktop's size (1)
// or back to the window as it was (0). [sdl] [win32] Alt+Enter does the same from the
// keyboard and never reaches the window procedure. [win32] The fullscreen window is a
// borderless popup covering the monitor it is on. [headless] sets the flag only.
void PlatformSetFullscreen(i32 fullscreen);

// [sdl] [headless] [win32] 1 while the window is fullscreen, else 0.
i32 PlatformIsFullscreen(void);

// [sdl] [headless] [win32] 1 while the window is minimised (iconic), else 0. [headless]
// returns the flag the test sets.
i32 PlatformWindowIsMinimized(void);

// [sdl] [headless] Requests a repaint; the next peek delivers WM_PAINT (InvalidateRect).
void PlatformInvalidate(void);

// [sdl] [headless] Shows the x1r5g5b5 pixels (top row first, bit 15 ignored) in the client
// area: one-to-one when scale is exactly 1, otherwise stretched to
// (width x scale, height x scale), each truncated, with nearest-neighbour sampling.
// [sdl] [win32] That holds while the client area has exactly that size; at any other size (the
// window resized, maximised or fullscreen) the picture is shown by FitPicture
// (platform/common/pixels.h): the largest whole scale that fits, or the largest
// aspect-keeping stretch, centred on black.
void PlatformPresent(const u16* pixels, i32 width, i32 height, f32 scale);

// [sdl] [headless] [win32] The picture pixel under a client-area pixel, for a picture of
// pictureWidth x pictureHeight presented at scale in a client area of the given size: the
// same fit and nearest rule as [sdl] PlatformPresent (outside the picture the mapping
// goes on, so the result may be negative or past a side). Pure arithmetic, shared by
// every backend.
void PlatformClientToPicture(i32 clientWidth, i32 clientHeight, i32 pictureWidth,
                             i32 pictureHeight, f32 scale, i32 clientX, i32 clientY, i32* x,
                             i32* y);

// ---------------------------------------------------------------------------------------
// Mouse

// [sdl] [headless] [win32] Whether the mouse is captured: from PlatformCaptureMouse until
// PlatformReleaseMouse. [win32] A capture the system takes away (WM_CAPTURECHANGED)
// still counts until the window procedure releases it, so that the release happens.
i32 PlatformMouseIsCaptured(void);

// [sdl] [headless] [win32] Captures the mouse: cursor hidden, confined to the client area,
// moved to the client centre; from then on pointer messages report the client centre plus
// the movement, so re-centring costs nothing (SetCapture, ShowCursor, ClipCursor). The
// movement is the mouse's raw relative motion, without pointer acceleration: [sdl] SDL's
// relative mode, [win32] WM_INPUT raw mouse reports (while none has come, the re-centred
// pointer).
void PlatformCaptureMouse(void);

// [sdl] [headless] [win32] Releases the capture: cursor shown and free, at the client
// centre. Only the first call after a capture acts; the cursor's show and hide calls
// stay balanced however often either is called.
void PlatformReleaseMouse(void);

// [sdl] [headless] Moves the cursor to a client position (SetCursorPos). While captured the
// backend keeps the pointer at the centre itself, so this may do nothing.
void PlatformSetCursorPos(i32 clientX, i32 clientY);

// ---------------------------------------------------------------------------------------
// Files
//
// Every path is UTF-8. [win32] It goes to the system's wide (UTF-16) calls, and the
// command line reaches main in UTF-8 too, so a name in any script is the same file on
// both systems; a path that is not UTF-8 is not found.

// [sdl] [headless] [win32] Opens an existing regular file for reading. Returns a handle
// >= 0, or -1 (also, without blocking, for a FIFO, a device or a directory).
i32 PlatformOpenFile(const char* path);

// [sdl] [headless] [win32] The size in bytes of an open file, without reading it. 1, or 0.
i32 PlatformFileSize(i32 file, u64* size);

// [sdl] [headless] [win32] Reads up to size bytes. Returns the count delivered: 0 at the
// end of the file or after an error.
i32 PlatformReadFile(i32 file, void* destination, i32 size);

// [sdl] [headless] [win32] Closes a handle from PlatformOpenFile.
void PlatformCloseFile(i32 file);

// What a path names, following links.
enum : i32 { kPathMissing = 0, kPathFile = 1, kPathDirectory = 2, kPathOther = 3 };

struct PlatformPathInfo {
    i32 kind;     // kPathMissing, kPathFile, kPathDirectory, or kPathOther (FIFO, device...)
    i32 isLink;   // the last component itself is a symbolic link
    u64 size;
    u64 device;   // device and node name the file itself: alike through every link to it
    u64 node;
};

// [sdl] [headless] [win32] Examines path without opening it. 1 with *info filled (kind
// kPathMissing when nothing is there, or a link leads nowhere), 0 when it cannot be
// examined (permissions, a name too long).
i32 PlatformExaminePath(const char* path, PlatformPathInfo* info);

// [sdl] [headless] [win32] The absolute path with every link, "." and ".." resolved. A last
// component that does not exist is kept as given, after its resolved directory. 1, or 0
// when the directory does not exist or the result does not fit in size bytes.
i32 PlatformResolvePath(const char* path, char* resolved, i32 size);

// The game writes only demo recordings and the crash dump, and never replaces a file with
// a half-written one: it writes a temporary file beside the target and renames it over
// the target once complete.

// [sdl] [headless] [win32] Creates (or takes over) the temporary file path for writing,
// held by this process alone: an existing regular file is taken over only when no other
// process holds it, then emptied; a link, FIFO, device, socket or directory is refused
// without blocking. Returns a handle >= 0, or -1 (*busy 1 when another process holds it).
i32 PlatformCreateFile(const char* path, i32* busy);

// [sdl] [headless] [win32] Writes all size bytes. Returns 1, or 0 when not everything was
// written.
i32 PlatformWriteFile(i32 file, const void* source, i32 size);

// [sdl] [headless] [win32] Ends a file from PlatformCreateFile: its data reaches the disk,
// then it takes the name target, replacing what was there in one step. 1, or 0 (the
// temporary file is then deleted and the target left as it was).
i32 PlatformCommitFile(i32 file, const char* temporary, const char* target);

// [sdl] [headless] [win32] Ends a file from PlatformCreateFile and deletes it.
void PlatformDiscardFile(i32 file, const char* temporary);

// One entry of a directory listing: its name (no path) and whether it is a directory.
typedef void (*PlatformDirectoryEntryFn)(const char* name, i32 isDirectory, void* context);

// [sdl] [headless] Calls entry for every entry of a directory except "." and "..", in
// no particular order. Returns 1, or 0 when the directory cannot be read.
i32 PlatformListDirectory(const char* path, PlatformDirectoryEntryFn entry, void* context);

// [sdl] [headless] Writes text to standard output as it stands.
void PlatformWriteStdout(const char* text, i32 length);

// ---------------------------------------------------------------------------------------
// Running without a display

// [sdl] Called before PlatformInit: run with no display at all. The window exists only in
// memory (its client size as asked, its messages the posted ones), presentation shows
// nothing, the mouse capture is a flag, error boxes go to standard error and the audio
// output opens no device (its buffers are never played).
// [headless] is always like that; the call does nothing.
void PlatformSetHeadless(i32 headless);

// ---------------------------------------------------------------------------------------
// Audio output: a 16-bit signed PCM stream fed from a ring of fixed-size buffers.

// Called on the audio thread each time the device has finished playing a buffer.
typedef void (*PlatformAudioDoneFn)(i32 bufferIndex);

// [sdl] [headless] Opens the default output at the rate and channel count, 16 bits, and
// queues bufferCount buffers of bufferBytes each (slices of memory, in order). From then
// on done(i) runs on the audio thread when buffer i has played; the callee refills it and
// queues it again with PlatformAudioQueue. A count of 0 opens the device and never calls
// done. Returns 1, or 0 with the reason in PlatformAudioErrorText().
i32 PlatformAudioOpen(i32 sampleRate, i32 channels, i32 bufferBytes, i32 bufferCount,
                      u8* memory, PlatformAudioDoneFn done);

// [sdl] [headless] Queues buffer i again after it has been refilled.
void PlatformAudioQueue(i32 bufferIndex);

// [sdl] [headless] The one lock shared by the game thread and the audio thread.
void PlatformAudioLock(void);
void PlatformAudioUnlock(void);

// [sdl] [headless] Why the last PlatformAudioOpen failed (never null; may be empty).
const char* PlatformAudioErrorText(void);

// ---------------------------------------------------------------------------------------
// Image and sound decoding (the platform's imaging and media components). Both work on a
// file already read into memory; the game's own rules (power-of-two sides, the 5-5-5
// reduction with its opaque bit and dither, the accepted PCM layouts and their messages)
// stay above the seam, so every backend yields the same texels and samples.

// [sdl] [headless] (libpng) [win32] (WIC) Decodes the first image of a PNG to 8-bit RGBA
// with straight alpha, rows top-down, 4 bytes per texel, into a malloc'd block the caller
// frees. An empty image or one with a side above maxSide is refused before any pixel is
// allocated. Returns 1 with *rgba, *width and *height set, or 0 (nothing allocated).
i32 PlatformDecodePng(const u8* bytes, size_t size, u32 maxSide, u8** rgba, u32* width,
                      u32* height);

// The format of a sound file as its container states it.
struct PlatformWavFormat {
    i32 isWav;          // 1 when the bytes are a RIFF WAVE file the decoder understands
    i32 channels;
    i32 sampleRate;
    i32 bitsPerSample;  // bits of integer PCM; 32 for float, 64 for double; 0 when compressed
};

struct PlatformWavReader;

// [sdl] [headless] (libsndfile) [win32] (our own RIFF reader) Opens a WAV held in memory
// (the bytes must outlive the reader). Returns the reader with *format filled, or null
// when the bytes are no sound file at all. A reader is returned for any recognised
// container, also one the game then refuses (isWav 0, compressed, 24-bit...), so that the
// caller can name the reason.
PlatformWavReader* PlatformWavOpen(const u8* bytes, size_t size, PlatformWavFormat* format);

// [sdl] [headless] [win32] Copies up to capacity of the next sample bytes, unconverted and
// in file order. Returns the count; 0 at the end of the samples.
i64 PlatformWavRead(PlatformWavReader* reader, u8* destination, i64 capacity);

// [sdl] [headless] [win32] Ends a reader from PlatformWavOpen.
void PlatformWavClose(PlatformWavReader* reader);
