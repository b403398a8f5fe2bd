// The SDL2 audio output: our ring of buffers played through an SDL callback device.
//
// SDL asks for bytes on its own audio thread; we hand it the queued buffers in order.
// When a buffer has been copied out completely it counts as played: the done callback runs
// right there (that is the audio thread), refills it and queues it again at the tail. With
// nothing queued (a ring of 0 buffers, or a late refill) SDL gets silence.
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <mutex>

#include "platform/platform.h"
#include "platform/sdl/sdl_headless.h"

static SDL_AudioDeviceID gDevice;
static u8* gMemory;
static i32 gBufferBytes;
static i32 gBufferCount;
static PlatformAudioDoneFn gDone;
// Queued buffer indices, oldest at gRing[gHead]; gOffset bytes of it already played.
static i32* gRing;
static i32 gHead;
static i32 gQueued;
static i32 gOffset;

static std::mutex gVoiceLock;
static char gErrorText[256];

static void SDLCALL FillStream(void* userdata, Uint8* stream, int length) {
    (void)userdata;
    while (length > 0) {
        if (gQueued == 0) {
            memset(stream, 0, (size_t)length);
            return;
        }
        i32 buffer = gRing[gHead];
        i32 n = gBufferBytes - gOffset;
        if (n > length) n = length;
        memcpy(stream, gMemory + (size_t)buffer * (size_t)gBufferBytes + (size_t)gOffset,
               (size_t)n);
        stream += n;
        length -= n;
        gOffset += n;
        if (gOffset == gBufferBytes) {
            gOffset = 0;
            gHead = (gHead + 1) % gBufferCount;
            gQueued--;
            gDone(buffer);
        }
    }
}

i32 PlatformAudioOpen(i32 sampleRate, i32 channels, i32 bufferBytes, i32 bufferCount,
                      u8* memory, PlatformAudioDoneFn done) {
    if (sampleRate < 1) {
        snprintf(gErrorText, sizeof gErrorText, "Unsupported audio sample rate: %d Hz",
                 sampleRate);
        return 0;
    }
    // Without a display there is no one to listen either: the ring is kept but never
    // played, as with a count of 0.
    if (SdlHeadless) {
        gMemory = memory;
        gBufferBytes = bufferBytes;
        gBufferCount = bufferCount;
        gDone = done;
        gQueued = 0;
        return 1;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        snprintf(gErrorText, sizeof gErrorText, "Failed to start audio: %s", SDL_GetError());
        return 0;
    }
    i32* ring = (i32*)malloc(sizeof(i32) * (size_t)(bufferCount > 0 ? bufferCount : 0) + 1);
    if (!ring) {
        snprintf(gErrorText, sizeof gErrorText, "Out of memory (0x8007000E).");
        return 0;
    }
    for (i32 i = 0; i < bufferCount; i++) ring[i] = i;

    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = sampleRate;
    want.format = AUDIO_S16LSB;
    want.channels = (Uint8)channels;
    want.samples = 512;
    want.callback = FillStream;
    SDL_AudioSpec have;
    // No changes allowed: SDL converts to whatever the hardware takes, so the stream we
    // produce is exactly the format asked for.
    SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        snprintf(gErrorText, sizeof gErrorText, "Failed to open the audio device: %s",
                 SDL_GetError());
        free(ring);
        return 0;
    }

    gDevice = device;
    gMemory = memory;
    gBufferBytes = bufferBytes;
    gBufferCount = bufferCount;
    gDone = done;
    gRing = ring;
    gHead = 0;
    gQueued = bufferCount;
    gOffset = 0;
    SDL_PauseAudioDevice(device, 0);
    return 1;
}

// Runs inside the done callback, that is on SDL's audio thread with the device locked.
void PlatformAudioQueue(i32 bufferIndex) {
    if (bufferIndex < 0 || bufferIndex >= gBufferCount || gQueued >= gBufferCount) return;
    gRing[(gHead + gQueued) % gBufferCount] = bufferIndex;
    gQueued++;
}

void PlatformAudioLock(void) { gVoiceLock.lock(); }

void PlatformAudioUnlock(void) { gVoiceLock.unlock(); }

const char* PlatformAudioErrorText(void) { return gErrorText; }
