// Sound output and the software mixer: the output stream, the voice list, StartSound.
//
// The output is a 16-bit signed PCM stream (1 or 2 channels, interleaved) fed from a ring
// of equal buffers. The audio thread refills a buffer each time the device has played it
// (OnBufferDone); everything else runs on the game thread. The two threads share the voice
// list, guarded by the platform's audio lock, and the mixer clock, written by the audio
// thread only.
//
// The audio folder's face. Owns: the output ring, the voice list and the mixer.
// Includes: base, platform, core (settings, diagnostics) and content (the sound records).
// Entry points: OpenAudio at start-up, StartSound from the game; OnBufferDone and
// MixBuffer run on the audio thread.
#pragma once

#include <atomic>

#include "base/types.h"

// One running sound. A slot whose active flag is 0 is free for the next StartSound.
struct Voice {
    ResourceHandle sound;  // into the sound table; -1 is never mixed
    i32 active;            // 1 while running
    i32 started;           // 0 until the first mix that plays the voice has set start
    f64 start;             // the mixer clock of the first buffer the voice is heard in
};

// Grows by kVoiceListStep voices at a time and never shrinks.
struct VoiceList {
    i32 count;
    i32 capacity;
    Voice* voices;
};

constexpr i32 kVoiceListStep = 10;

// The output format and the ring, fixed by OpenAudio.
struct AudioOutput {
    i32 open;              // 1 once OpenAudio has succeeded
    i32 sampleRate;        // Hz
    i32 channels;          // 1 or 2
    i32 bufferSize;        // bytes per buffer, a multiple of channels x 2
    i32 bufferCount;
    u8* memory;            // bufferSize x bufferCount bytes, buffer i at i x bufferSize
    u64 bytesMixed;        // total length of the buffers the mixer has filled
};

extern AudioOutput Audio;
extern VoiceList Voices;
// Stream time in seconds of the first frame of the buffer being mixed, that is
// bytesMixed / frame size / rate at the start of each mix. Written by the audio thread only.
extern std::atomic<f64> MixerClock;

// Opens the output. device is the platform's device number (-1: the default; only the
// default exists here). Checks, in order: channels 1 or 2 ("Unsupported number of audio
// channels: %d"), 16 bits ("Unsupported audio depth: %d-bit"), a buffer size of at least 1
// and a multiple of channels x 2 ("Invalid audio buffer size"). Then allocates the silent
// ring and opens the device, queueing every buffer. Returns 1, or 0 with the reason in
// LastErrorText (nothing is kept on failure). A buffer count of 0 opens the device and
// never mixes.
i32 OpenAudio(i32 device, i32 sampleRate, i32 channels, i32 bitsPerSample, i32 bufferSize,
              i32 bufferCount);

// The device has played buffer i: sets the mixer clock, mixes into it, counts it and queues
// it again. Runs on the audio thread.
void OnBufferDone(i32 bufferIndex);

// Fills frameCount output frames at buffer from every running voice (silence when none).
// Holds the audio lock for the whole mix.
void MixBuffer(i16* buffer, i32 frameCount);

// Starts a one-shot sound at the first frame of the next buffer mixed: reuses the first
// free voice or appends one, growing the list by 10. Returns 1, or 0 when the list could not grow (the
// sound is then not played). Game thread; callers may ignore the result.
i32 StartSound(ResourceHandle sound);

// Forgets the output, frees the ring and the voice list (tests start from nothing; a test
// resets its device too, which still points at the ring).
void ResetAudio(void);
