// Test controls of the headless audio device: the test plays buffers one at a time.
#pragma once

#include "platform/platform.h"

// What the headless device knows. Tests read it freely and may set the fields marked
// "test sets"; HeadlessAudioReset() returns it to a device that was never opened.
struct HeadlessAudioRecord {
    i32 failOpen;                // test sets: the next PlatformAudioOpen fails
    i32 opened;                  // times PlatformAudioOpen succeeded
    i32 sampleRate;
    i32 channels;
    i32 bufferBytes;
    i32 bufferCount;
    u8* memory;                  // the ring handed over at open
    PlatformAudioDoneFn done;
    i32 queued[64];              // per buffer (the first 64): times queued, the open included
    i32 queueCalls;              // PlatformAudioQueue calls since open
    i32 lockDepth;               // audio lock held (1) or free (0)
    char errorText[256];
};

extern HeadlessAudioRecord HeadlessAudio;

// A device that was never opened, nothing recorded.
void HeadlessAudioReset(void);

// Plays buffer i to its end: runs the done callback on the calling thread, as the audio
// thread would. Returns 0 (and does nothing) when no such buffer is queued.
i32 HeadlessAudioBufferDone(i32 bufferIndex);

// The samples of buffer i as the device would play them (null when there is no buffer i).
const i16* HeadlessAudioSamples(i32 bufferIndex);
