// Web Audio: our ring of buffers played through a script processor of the page's audio
// context. The processor asks for frames on the page's own thread; we hand it the queued
// buffers in order, and a buffer copied out completely counts as played: the done callback
// refills it and queues it again right there. With nothing queued it gets silence.
#include <emscripten.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"
#include "platform/web/web_internal.h"

static u8* gMemory;
static i32 gBufferBytes;
static i32 gBufferCount;
static PlatformAudioDoneFn gDone;
static i32* gRing;
static i32 gHead;
static i32 gQueued;
static i32 gOffset;
static char gErrorText[256];

// Frames of one call of the processor (a power of two, as Web Audio asks).
static const i32 kProcessorFrames = 2048;
static u8* gScratch;

// Fills length bytes of the scratch block; returns the bytes that came from the ring (the
// rest is silence).
extern "C" EMSCRIPTEN_KEEPALIVE i32 WebAudioFill(i32 length) {
    u8* stream = gScratch;
    i32 delivered = 0;
    while (length > 0) {
        if (gQueued == 0) {
            memset(stream, 0, (size_t)length);
            return delivered;
        }
        i32 buffer = gRing[gHead];
        i32 n = gBufferBytes - gOffset;
        if (n > length) n = length;
        memcpy(stream, gMemory + (size_t)buffer * (size_t)gBufferBytes + (size_t)gOffset, (size_t)n);
        stream += n;
        length -= n;
        delivered += n;
        gOffset += n;
        if (gOffset == gBufferBytes) {
            gOffset = 0;
            gHead = (gHead + 1) % gBufferCount;
            gQueued--;
            gDone(buffer);
        }
    }
    return delivered;
}

i32 PlatformAudioOpen(i32 sampleRate, i32 channels, i32 bufferBytes, i32 bufferCount,
                      u8* memory, PlatformAudioDoneFn done) {
    if (sampleRate < 1) {
        snprintf(gErrorText, sizeof gErrorText, "Unsupported audio sample rate: %d Hz", sampleRate);
        return 0;
    }
    if (channels < 1 || channels > 2) {
        snprintf(gErrorText, sizeof gErrorText, "Unsupported audio channel count: %d", channels);
        return 0;
    }
    i32* ring = (i32*)malloc(sizeof(i32) * (size_t)(bufferCount > 0 ? bufferCount : 0) + 1);
    u8* scratch = (u8*)malloc((size_t)kProcessorFrames * (size_t)channels * 2);
    if (!ring || !scratch) {
        free(ring);
        free(scratch);
        snprintf(gErrorText, sizeof gErrorText, "Out of memory (0x8007000E).");
        return 0;
    }
    for (i32 i = 0; i < bufferCount; i++) ring[i] = i;
    gMemory = memory;
    gBufferBytes = bufferBytes;
    gBufferCount = bufferCount;
    gDone = done;
    gRing = ring;
    gScratch = scratch;
    gHead = 0;
    gQueued = bufferCount;
    gOffset = 0;
    if (!gw_audio_open(sampleRate, channels, kProcessorFrames, scratch)) {
        snprintf(gErrorText, sizeof gErrorText, "Failed to open the audio device: the page has no Web Audio");
        gQueued = 0;
        return 0;
    }
    return 1;
}

void PlatformAudioQueue(i32 bufferIndex) {
    if (bufferIndex < 0 || bufferIndex >= gBufferCount || gQueued >= gBufferCount) return;
    gRing[(gHead + gQueued) % gBufferCount] = bufferIndex;
    gQueued++;
}

// One thread: the processor runs between the game's callbacks, never inside them.
void PlatformAudioLock(void) {}

void PlatformAudioUnlock(void) {}

const char* PlatformAudioErrorText(void) { return gErrorText; }
