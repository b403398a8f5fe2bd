// The sound output: opening the stream with its ring of buffers, and the refill step the
// audio thread runs after each played buffer.
#include <cstdlib>

#include "audio/audio.h"
#include "core/diagnostics.h"
#include "platform/platform.h"

AudioOutput Audio;
std::atomic<f64> MixerClock;

i32 OpenAudio(i32 device, i32 sampleRate, i32 channels, i32 bitsPerSample, i32 bufferSize,
              i32 bufferCount) {
    (void)device;  // the platform offers only its default output
    if (channels <= 0 || channels > 2) {
        LogError("Unsupported number of audio channels: %d", channels);
        return 0;
    }
    if (bitsPerSample != 16) {
        LogError("Unsupported audio depth: %d-bit", bitsPerSample);
        return 0;
    }
    i32 frameSize = channels * 2;
    if (bufferSize < 1 || bufferSize % frameSize != 0) {
        LogError("Invalid audio buffer size");
        return 0;
    }

    // A negative count makes the size absurd, so the allocation fails as out of memory.
    // One byte more keeps a count of 0 from looking like a failed allocation.
    u64 total = (u64)(i64)bufferSize * (u64)(i64)bufferCount;
    u8* memory = (u8*)calloc((size_t)total + 1, 1);
    if (bufferCount < 0 || !memory) {
        free(memory);
        SetSystemErrorText(kErrorOutOfMemory);
        return 0;
    }

    Audio.sampleRate = sampleRate;
    Audio.channels = channels;
    Audio.bufferSize = bufferSize;
    Audio.bufferCount = bufferCount;
    Audio.memory = memory;
    Audio.bytesMixed = 0;
    MixerClock.store(0.0);

    if (!PlatformAudioOpen(sampleRate, channels, bufferSize, bufferCount, memory,
                           OnBufferDone)) {
        SetLastErrorText(PlatformAudioErrorText());
        free(memory);
        Audio = {};
        return 0;
    }
    Audio.open = 1;
    return 1;
}

void OnBufferDone(i32 bufferIndex) {
    if (bufferIndex < 0 || bufferIndex >= Audio.bufferCount) return;
    i32 frameSize = 2 * Audio.channels;
    i32 frameCount = Audio.bufferSize / frameSize;
    MixerClock.store((f64)Audio.bytesMixed / frameSize / Audio.sampleRate,
                     std::memory_order_relaxed);
    MixBuffer((i16*)(Audio.memory + (size_t)bufferIndex * (size_t)Audio.bufferSize), frameCount);
    Audio.bytesMixed += (u64)Audio.bufferSize;
    PlatformAudioQueue(bufferIndex);
}

void ResetAudio(void) {
    free(Audio.memory);
    Audio = {};
    MixerClock.store(0.0);
    free(Voices.voices);
    Voices = {};
}
