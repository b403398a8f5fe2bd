// The unhandled-exception filter: crash.dmp through MiniDumpWriteDump (full memory, with
// the exception stream) and the "Crash" box. The work is done by a thread started at
// install time, so that it has a whole stack even when the fault was a stack overflow;
// the faulting thread only frees the mouse, hands over its exception and waits until
// that thread ends the process.
// The seam first: its message and key names are enumerators, which the Windows
// headers would otherwise turn into numbers before they are declared.
#include "platform/common/test_faults.h"
#include "platform/platform.h"

#include <windows.h>
#include <dbghelp.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>


static const char* gDumpPath;
static const char* gCaption;
static const char* gSavedText;
static const char* gFailedText;
static char gBoxText[1024];
static volatile i32* gMouseCaptured;
static HANDLE gCrashThread;
static HANDLE gCrashRequest;
static HANDLE gCrashDone;
static EXCEPTION_POINTERS* gException;
static DWORD gFaultingThread;
static volatile LONG gCrashing;

// The box text: format with its one %s replaced.
static void ComposeBoxText(const char* format, const char* insert) {
    snprintf(gBoxText, sizeof gBoxText, format, insert);
}

static const char* Reason(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return "the folder may not be written";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "the disk is full";
    case ERROR_FILE_EXISTS: return "a file of its name is in the way";
    default: return "the file could not be created";
    }
}

// 1 when the dump may take its name: nothing is there, or an earlier dump.
static i32 MayReplace(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
    char magic[4];
    DWORD got = 0;
    i32 ours = ReadFile(file, magic, 4, &got, 0) && got == 4 && memcmp(magic, "MDMP", 4) == 0;
    CloseHandle(file);
    return ours;
}

// Written under the process's own name, then renamed: two crashes at once leave one
// whole dump, and a half-written one never takes the name.
static void WriteDump(void) {
    char own[64];
    snprintf(own, sizeof own, "crash-%lu.dmp", (unsigned long)GetCurrentProcessId());
    HANDLE file = CreateFileA(own, GENERIC_WRITE, 0, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) {
        ComposeBoxText(gFailedText, Reason(GetLastError()));
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION info;
    info.ThreadId = gFaultingThread;
    info.ExceptionPointers = gException;
    info.ClientPointers = FALSE;
    BOOL written = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                     MiniDumpWithFullMemory, &info, 0, 0);
    DWORD error = GetLastError();
    written = written && FlushFileBuffers(file);
    CloseHandle(file);
    if (!written) {
        DeleteFileA(own);
        ComposeBoxText(gFailedText, Reason(error));
        return;
    }
    if (MayReplace(gDumpPath) && MoveFileExA(own, gDumpPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ComposeBoxText(gSavedText, gDumpPath);
    else
        ComposeBoxText(gSavedText, own);
}

static DWORD WINAPI CrashThread(void*) {
    WaitForSingleObject(gCrashRequest, INFINITE);
    ClipCursor(0);
    WriteDump();
    PlatformWriteStderr(gBoxText, (i32)strlen(gBoxText));
    PlatformWriteStderr("\n", 1);
    MessageBoxA(0, gBoxText, gCaption, MB_OK | MB_ICONERROR);
    // End as an unhandled exception ends a process: with the exception's code.
    TerminateProcess(GetCurrentProcess(), gException ? gException->ExceptionRecord->ExceptionCode : 1);
    SetEvent(gCrashDone);
    return 0;
}

// Hands the fault to the crash thread and waits: that thread ends the process.
static void HandOver(EXCEPTION_POINTERS* exception) {
    if (gMouseCaptured) *gMouseCaptured = 0;
    gException = exception;
    gFaultingThread = GetCurrentThreadId();
    if (!gCrashThread) return;
    SetEvent(gCrashRequest);
    WaitForSingleObject(gCrashDone, INFINITE);
}

static LONG WINAPI CrashHandler(EXCEPTION_POINTERS* exception) {
    // A second fault (in another thread, or while handling) just ends the process.
    if (InterlockedExchange(&gCrashing, 1)) return EXCEPTION_EXECUTE_HANDLER;
    ShowCursor(TRUE);
    ReleaseCapture();
    ClipCursor(0);
    HandOver(exception);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A stack overflow leaves the faulting thread a few kilobytes at best (Wine keeps no
// guaranteed room), too little for the system's search for the unhandled-exception
// filter: it is taken first, here, and only handed over, two system calls deep.
static LONG WINAPI OverflowHandler(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    if (InterlockedExchange(&gCrashing, 1)) return EXCEPTION_CONTINUE_SEARCH;
    HandOver(exception);
    return EXCEPTION_CONTINUE_SEARCH;
}

void PlatformInstallCrashHandler(const char* dumpPath, const char* caption, const char* savedText,
                                 const char* failedText, volatile i32* mouseCaptured) {
    gDumpPath = dumpPath;
    gCaption = caption;
    gSavedText = savedText;
    gFailedText = failedText;
    gMouseCaptured = mouseCaptured;
    gCrashRequest = CreateEventA(0, FALSE, FALSE, 0);
    gCrashDone = CreateEventA(0, TRUE, FALSE, 0);
    if (gCrashRequest && gCrashDone) gCrashThread = CreateThread(0, 256 << 10, CrashThread, 0, 0, 0);
    // Room on the faulting thread for the filter itself after a stack overflow.
    ULONG guarantee = 128 << 10;
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(CrashHandler);
    AddVectoredExceptionHandler(1, OverflowHandler);
    // Keep the system's own fault dialog out of the way: the filter is the report.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

    ProvokeTestFault();
}
