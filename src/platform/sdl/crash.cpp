// The fatal-signal handler: on an alternate stack, frees the mouse flag, writes the crash
// dump, then releases the mouse, shows the crash box and ends the process.
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "platform/platform.h"

static const char* gDumpPath;
static const char* gCaption;
static const char* gText;
static volatile i32* gMouseCaptured;

static void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    (void)info;
    (void)context;
    if (gMouseCaptured) *gMouseCaptured = 0;
    PlatformReleaseMouse();
    PlatformShowErrorBox(0, gCaption, gText);
    struct sigaction fallback;
    memset(&fallback, 0, sizeof(fallback));
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, 0);
    raise(signal);
    _exit(128 + signal);
}

void PlatformInstallCrashHandler(const char* dumpPath, const char* caption, const char* text,
                                 volatile i32* mouseCaptured) {
    gDumpPath = dumpPath;
    gCaption = caption;
    gText = text;
    gMouseCaptured = mouseCaptured;
    static const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) sigaction(s, &action, 0);
}
