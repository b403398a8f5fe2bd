// The fatal-signal handler: on an alternate stack it frees the mouse flag and writes the
// crash dump (signal-safe calls only), then releases the mouse, shows the crash box and
// ends the process with the signal.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/common/test_faults.h"
#include "platform/platform.h"
#include "platform/sdl/crash_minidump.h"

static const char* gDumpPath;
static const char* gCaption;
static const char* gText;
static volatile i32* gMouseCaptured;
static const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// The handler must run even when the fault was a stack overflow; the box drawn after
// the dump needs room of its own too.
static u8 gSignalStack[2 << 20];

static void OnFatalSignal(int signalNumber, siginfo_t* info, void* context) {
    if (gMouseCaptured) *gMouseCaptured = 0;
    WriteMinidump(gDumpPath, signalNumber, info, (const ucontext_t*)context);
    // From here on the process is past saving; the box needs SDL, which is not
    // signal-safe, but the dump is already on disk.
    PlatformReleaseMouse();
    // The text on standard error first: the box may never be seen.
    PlatformWriteStderr(gText, (i32)strlen(gText));
    PlatformWriteStderr("\n", 1);
    PlatformShowErrorBox(0, gCaption, gText);
    // End with the signal itself, so the parent sees how the process died.
    for (int s : kFatalSignals) signal(s, SIG_DFL);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signalNumber);
    sigprocmask(SIG_UNBLOCK, &unblock, 0);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void PlatformInstallCrashHandler(const char* dumpPath, const char* caption, const char* text,
                                 volatile i32* mouseCaptured) {
    gDumpPath = dumpPath;
    gCaption = caption;
    gText = text;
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
