// The headless audio device: remembers the ring and plays a buffer when the test says so.
#include "platform/headless/headless_audio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

// Plays the part of an audio device without any thread of its own. Opening marks the ring's
// buffers as pending; HeadlessAudioBufferDone clears one mark and runs the program's done callback
// on the calling thread, and a callback that refills the buffer calls PlatformAudioQueue to set
// the mark again. This record is shared by the program's calls and the test's, with the marks in a
// separate heap block.
HeadlessAudioRecord HeadlessAudio;

// Recursive, so a thread already holding the lock, such as a test that plays a buffer under it,
// can take it again inside the callback.
static std::recursive_mutex gAudioLock;
// Per buffer: 1 while queued (waiting to be played), 0 from done until queued again.
static u8* gPending;

void HeadlessAudioReset(void) {
    free(gPending);
    gPending = nullptr;
    HeadlessAudio = {};
}

i32 PlatformAudioOpen(i32 sampleRate, i32 channels, i32 bufferBytes, i32 bufferCount,
                      u8* memory, PlatformAudioDoneFn done) {
    if (HeadlessAudio.failOpen) {
        HeadlessAudio.failOpen = 0;
        snprintf(HeadlessAudio.errorText, sizeof HeadlessAudio.errorText,
                 "headless audio device refused to open");
        return 0;
    }
    if (sampleRate < 1) {
        snprintf(HeadlessAudio.errorText, sizeof HeadlessAudio.errorText,
                 "Unsupported audio sample rate: %d Hz", sampleRate);
        return 0;
    }
    // The extra byte keeps the size above zero for an empty ring, so null means failure only. The
    // old marks are freed after this succeeds, so a failed open leaves an earlier ring usable.
    u8* pending = (u8*)malloc((size_t)(bufferCount > 0 ? bufferCount : 0) + 1);
    if (!pending) {
        snprintf(HeadlessAudio.errorText, sizeof HeadlessAudio.errorText, "out of memory");
        return 0;
    }
    free(gPending);
    gPending = pending;
    memset(gPending, 1, (size_t)(bufferCount > 0 ? bufferCount : 0));
    HeadlessAudio.opened++;
    HeadlessAudio.sampleRate = sampleRate;
    HeadlessAudio.channels = channels;
    HeadlessAudio.bufferBytes = bufferBytes;
    HeadlessAudio.bufferCount = bufferCount;
    HeadlessAudio.memory = memory;
    HeadlessAudio.done = done;
    memset(HeadlessAudio.queued, 0, sizeof HeadlessAudio.queued);
    for (i32 i = 0; i < bufferCount && i < 64; i++) HeadlessAudio.queued[i] = 1;
    HeadlessAudio.queueCalls = 0;
    return 1;
}

void PlatformAudioQueue(i32 bufferIndex) {
    if (bufferIndex < 0 || bufferIndex >= HeadlessAudio.bufferCount) return;
    gPending[bufferIndex] = 1;
    HeadlessAudio.queueCalls++;
    if (bufferIndex < 64) HeadlessAudio.queued[bufferIndex]++;
}

void PlatformAudioLock(void) {
    gAudioLock.lock();
    HeadlessAudio.lockDepth++;
}

void PlatformAudioUnlock(void) {
    HeadlessAudio.lockDepth--;
    gAudioLock.unlock();
}

const char* PlatformAudioErrorText(void) { return HeadlessAudio.errorText; }

i32 HeadlessAudioBufferDone(i32 bufferIndex) {
    if (!HeadlessAudio.done || bufferIndex < 0 || bufferIndex >= HeadlessAudio.bufferCount)
        return 0;
    if (!gPending[bufferIndex]) return 0;
    // Cleared before the callback runs, because the callback may queue this same buffer; clearing
    // afterwards would lose that.
    gPending[bufferIndex] = 0;
    HeadlessAudio.done(bufferIndex);
    return 1;
}

const i16* HeadlessAudioSamples(i32 bufferIndex) {
    if (!HeadlessAudio.memory || bufferIndex < 0 || bufferIndex >= HeadlessAudio.bufferCount)
        return nullptr;
    return (const i16*)(HeadlessAudio.memory +
                        (size_t)bufferIndex * (size_t)HeadlessAudio.bufferBytes);
}
