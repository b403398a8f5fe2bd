// Wave-out output: a ring of buffers played by the device, each handed back to a thread
// of ours as an MM_WOM_DONE message (CALLBACK_THREAD), where it is refilled and queued
// again. Windows forbids calling wave-out functions from a driver callback, so the
// refill never runs inside one.
// The seam first: its message and key names are enumerators, which the Windows
// headers would otherwise turn into numbers before they are declared.
#include "platform/platform.h"

#include <windows.h>
#include <mmsystem.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>


// Opening the device allocates one header per buffer over the caller's memory, starts the message
// thread if none exists, then queues every buffer once. From then on each finished header is
// turned back into its buffer index and passed to the caller's callback on that thread, and
// PlatformAudioQueue puts the buffer back in the device's queue by the same index. The lock is not
// taken by the code here; it is offered to callers for state they share with the callback.
static HWAVEOUT gDevice;
static WAVEHDR* gHeaders;
static i32 gBufferCount;
static PlatformAudioDoneFn gDone;
static CRITICAL_SECTION gLock;
static i32 gLockReady;
static HANDLE gThread;
static DWORD gThreadId;
static HANDLE gThreadReady;
static char gErrorText[256];

// Creates the critical section on first use. PlatformAudioOpen calls this before it starts the
// audio thread, so a callback finds the lock ready.
static void EnsureLock(void) {
    if (!gLockReady) {
        InitializeCriticalSection(&gLock);
        gLockReady = 1;
    }
}

void PlatformAudioLock(void) {
    EnsureLock();
    EnterCriticalSection(&gLock);
}

void PlatformAudioUnlock(void) { LeaveCriticalSection(&gLock); }

const char* PlatformAudioErrorText(void) { return gErrorText; }

static void SetWaveOutError(MMRESULT error) {
    char text[MAXERRORLENGTH] = {0};
    if (waveOutGetErrorTextA(error, text, sizeof text) != MMSYSERR_NOERROR || !text[0])
        snprintf(text, sizeof text, "Wave-out error %u", (unsigned)error);
    snprintf(gErrorText, sizeof gErrorText, "%s", text);
}

static DWORD WINAPI AudioThread(void*) {
    MSG message;
    // The thread's message queue must exist before the device may post to it.
    PeekMessageA(&message, 0, WM_USER, WM_USER, PM_NOREMOVE);
    SetEvent(gThreadReady);
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    while (GetMessageA(&message, 0, 0, 0) > 0) {
        if (message.message != MM_WOM_DONE) continue;
        WAVEHDR* header = (WAVEHDR*)message.lParam;
        // Only a pointer into the current header array is accepted, so a message left from a
        // failed open is dropped once the array is gone. With 4 buffers, gHeaders + 2 yields index
        // 2 and gHeaders + 4 is skipped.
        if (!header || !gHeaders || header < gHeaders || header >= gHeaders + gBufferCount)
            continue;
        gDone((i32)(header - gHeaders));
    }
    return 0;
}

// The header stays prepared between plays, so queuing it again takes only a write.
void PlatformAudioQueue(i32 bufferIndex) {
    if (!gDevice || bufferIndex < 0 || bufferIndex >= gBufferCount) return;
    waveOutWrite(gDevice, &gHeaders[bufferIndex], sizeof(WAVEHDR));
}

// Undoes a partly finished open and returns 0 for the caller to pass on. The device is a parameter
// because gDevice may not be set yet.
static i32 Fail(MMRESULT error, HWAVEOUT device) {
    SetWaveOutError(error);
    if (device) {
        // The reset takes queued buffers back from the driver; a header still queued cannot be
        // unprepared.
        waveOutReset(device);
        for (i32 i = 0; i < gBufferCount; i++)
            if (gHeaders[i].dwFlags & WHDR_PREPARED)
                waveOutUnprepareHeader(device, &gHeaders[i], sizeof(WAVEHDR));
        waveOutClose(device);
    }
    free(gHeaders);
    gHeaders = 0;
    gBufferCount = 0;
    gDevice = 0;
    return 0;
}

i32 PlatformAudioOpen(i32 sampleRate, i32 channels, i32 bufferBytes, i32 bufferCount,
                      u8* memory, PlatformAudioDoneFn done) {
    EnsureLock();
    gErrorText[0] = 0;
    if (gDevice || channels < 1 || channels > 2 || sampleRate < 1 || bufferCount < 0 ||
        (bufferCount > 0 && (!memory || bufferBytes < 1))) {
        snprintf(gErrorText, sizeof gErrorText, "Invalid audio output parameters");
        return 0;
    }
    // Zeroed headers matter: Fail reads dwFlags to tell which ones were prepared.
    gHeaders = bufferCount > 0 ? (WAVEHDR*)calloc((size_t)bufferCount, sizeof(WAVEHDR)) : 0;
    if (bufferCount > 0 && !gHeaders) {
        snprintf(gErrorText, sizeof gErrorText, "Out of memory (0x8007000E).");
        return 0;
    }
    gBufferCount = bufferCount;
    gDone = done;
    if (!gThread) {
        gThreadReady = CreateEventA(0, TRUE, FALSE, 0);
        gThread = CreateThread(0, 0, AudioThread, 0, 0, &gThreadId);
        if (!gThread) {
            snprintf(gErrorText, sizeof gErrorText, "Failed to start the audio thread");
            free(gHeaders);
            gHeaders = 0;
            gBufferCount = 0;
            return 0;
        }
        // Waits until the thread has its message queue, since its id is given to the device next.
        WaitForSingleObject(gThreadReady, INFINITE);
    }
    WAVEFORMATEX format;
    memset(&format, 0, sizeof format);
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = (WORD)channels;
    format.nSamplesPerSec = (DWORD)sampleRate;
    // Samples are 16-bit: 44100 Hz stereo gives 176400 bytes a second and a block of 4 bytes.
    format.nAvgBytesPerSec = (DWORD)sampleRate * (DWORD)channels * 2;
    format.nBlockAlign = (WORD)(channels * 2);
    format.wBitsPerSample = 16;
    HWAVEOUT device = 0;
    MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, (DWORD_PTR)gThreadId, 0,
                                  CALLBACK_THREAD);
    if (result != MMSYSERR_NOERROR) return Fail(result, 0);
    for (i32 i = 0; i < bufferCount; i++) {
        // Buffers lie end to end in the caller's memory: with 4096-byte buffers, number 3 starts
        // at byte 12288.
        gHeaders[i].lpData = (LPSTR)(memory + (size_t)i * (size_t)bufferBytes);
        gHeaders[i].dwBufferLength = (DWORD)bufferBytes;
        result = waveOutPrepareHeader(device, &gHeaders[i], sizeof(WAVEHDR));
        if (result != MMSYSERR_NOERROR) return Fail(result, device);
    }
    // Set before the first write, because a callback may requeue at once and PlatformAudioQueue
    // ignores calls while gDevice is null.
    gDevice = device;
    for (i32 i = 0; i < bufferCount; i++) {
        result = waveOutWrite(device, &gHeaders[i], sizeof(WAVEHDR));
        if (result != MMSYSERR_NOERROR) return Fail(result, device);
    }
    return 1;
}
