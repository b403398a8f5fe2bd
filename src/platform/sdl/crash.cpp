// The fatal-signal handler: on an alternate stack it frees the mouse flag and writes the
// crash dump under a name of its own, renamed over the dump's name when whole (signal-safe
// calls only), then releases the mouse, shows the crash box and ends the process with the
// signal.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/common/test_faults.h"
#include "platform/platform.h"
#include "platform/sdl/crash_minidump.h"

static const char* gDumpPath;
static const char* gCaption;
static const char* gSavedText;
static const char* gFailedText;
static volatile i32* gMouseCaptured;
static const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The handler must run even when the fault was a stack overflow; the box drawn after
// the dump needs room of its own too.
static u8 gSignalStack[2 << 20];

// Texts are put together by hand: nothing of stdio is safe in a signal handler.
static char gOwnName[64];
static char gBoxText[1024];

static void Append(char* out, size_t size, size_t* at, const char* text) {
    while (*text && *at + 1 < size) out[(*at)++] = *text++;
    out[*at] = 0;
}

static void AppendNumber(char* out, size_t size, size_t* at, u64 value) {
    char digits[24];
    i32 n = 0;
    do digits[n++] = (char)('0' + value % 10); while ((value /= 10) != 0 && n < 23);
    char text[24];
    for (i32 i = 0; i < n; i++) text[i] = digits[n - 1 - i];
    text[n] = 0;
    Append(out, size, at, text);
}

// The box text: format with its one %s replaced.
static void ComposeBoxText(const char* format, const char* insert) {
    size_t at = 0;
    gBoxText[0] = 0;
    for (const char* p = format; *p && at + 1 < sizeof gBoxText; p++) {
        if (p[0] == '%' && p[1] == 's') {
            Append(gBoxText, sizeof gBoxText, &at, insert);
            p++;
            continue;
        }
        gBoxText[at++] = *p;
        gBoxText[at] = 0;
    }
}

static const char* Reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return "the folder may not be written";
    case EROFS: return "the folder is read-only";
    case ENOSPC:
    case EDQUOT: return "the disk is full";
    case EEXIST: return "a file of its name is in the way";
    default: return "the file could not be created";
    }
}

// 1 when the dump may take dumpPath: nothing is there, or an earlier dump.
static i32 MayReplace(const char* path) {
    struct stat info;
    if (lstat(path, &info) != 0) return errno == ENOENT;
    if (!S_ISREG(info.st_mode)) return 0;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return 0;
    char magic[4];
    ssize_t n = read(fd, magic, 4);
    close(fd);
    return n == 4 && memcmp(magic, "MDMP", 4) == 0;
}

// Writes the dump under the process's own name, then gives it dumpPath; the box text
// says where it went, or why it could not be written.
static void SaveDump(int signalNumber, siginfo_t* info, const ucontext_t* context) {
    size_t at = 0;
    Append(gOwnName, sizeof gOwnName, &at, "crash-");
    AppendNumber(gOwnName, sizeof gOwnName, &at, (u64)getpid());
    Append(gOwnName, sizeof gOwnName, &at, ".dmp");
    int fd = open(gOwnName, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        ComposeBoxText(gFailedText, Reason(errno));
        return;
    }
    i32 written = WriteMinidump(fd, signalNumber, info, context);
    written = written && fsync(fd) == 0;
    int error = errno;
    close(fd);
    if (!written) {
        unlink(gOwnName);
        ComposeBoxText(gFailedText, Reason(error == 0 ? ENOSPC : error));
        return;
    }
    if (MayReplace(gDumpPath) && rename(gOwnName, gDumpPath) == 0)
        ComposeBoxText(gSavedText, gDumpPath);
    else
        ComposeBoxText(gSavedText, gOwnName);
}

static void OnFatalSignal(int signalNumber, siginfo_t* info, void* context) {
    if (gMouseCaptured) *gMouseCaptured = 0;
    SaveDump(signalNumber, info, (const ucontext_t*)context);
    // From here on the process is past saving; the box needs SDL, which is not
    // signal-safe, but the dump is already on disk.
    PlatformReleaseMouse();
    // The text on standard error first: the box may never be seen.
    PlatformWriteStderr(gBoxText, (i32)strlen(gBoxText));
    PlatformWriteStderr("\n", 1);
    PlatformShowErrorBox(0, gCaption, gBoxText);
    // End with the signal itself, so the parent sees how the process died.
    for (int s : kFatalSignals) signal(s, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblock, 0);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void PlatformInstallCrashHandler(const char* dumpPath, const char* caption, const char* savedText,
                                 const char* failedText, volatile i32* mouseCaptured) {
    gDumpPath = dumpPath;
    gCaption = caption;
    gSavedText = savedText;
    gFailedText = failedText;
    gMouseCaptured = mouseCaptured;
    stack_t stack;
    memset(&stack, 0, sizeof(stack));
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof(gSignalStack);
    sigaltstack(&stack, 0);
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Block the other fatal signals while handling one: a second fault inside the
    // handler then ends the process instead of re-entering it.
    for (int s : kFatalSignals) sigaddset(&action.sa_mask, s);
    for (int s : kFatalSignals) sigaction(s, &action, 0);

    ProvokeTestFault();
}
