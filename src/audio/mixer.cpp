// The software mixer: the voice list, StartSound and MixBuffer.
//
// Conventions
//   Output: signed 16-bit PCM, 1 or 2 channels interleaved, frame j at sample j x channels.
//   Sources: 8-bit unsigned or 16-bit signed little-endian, 1 or 2 channels, any rate.
//   8-bit samples map to 16 bits as (byte << 8) - 0x8000: 0x80 is 0, 0xFF is 32512, 0x00 is
//   -32768.
//
// Resampling is nearest-lower-frame: output frame j of a voice plays source frame
// base + trunc(j x source rate / output rate), base = trunc((clock - start) x source rate),
// the base worked out in whole output frames so that no rounding moves it. The position is
// derived afresh from the clock in every buffer, so voices never drift.
//
// A voice starts at the first frame of the next buffer mixed: StartSound leaves its start
// unset and the first mix that plays it sets start to that mix's clock, under the audio
// lock, so it is heard from source frame 0. The clock read at StartSound belongs to the
// buffer already playing, and stamping it would skip that buffer (about 46 ms with the
// defaults, the onset of every footstep); stamping it plus one buffer would race with the
// audio thread, which stores the next clock before it takes the lock to mix.
//
// Volume scales every sample (any value, truncated toward zero). A scaled sample is
// clamped to the 16-bit range before it is added, and the additions saturate at -32768 and
// 32767: a wrapped sum would turn two loud sounds into a full-scale click of the opposite
// sign.
//
// Traps: the voice list may be grown by the game thread at any time, so the whole mix
// runs under the audio lock. A voice whose sound has no frames ends at once; a layout other
// than 8/16 bits and 1/2 channels plays silence for its length.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "audio/audio.h"
#include "base/scalar.h"
#include "content/resources.h"
#include "core/settings.h"
#include "platform/platform.h"

VoiceList Voices;

// trunc(sample x volume), clamped to 16 bits; done in float so a huge volume cannot
// overflow the integer conversion.
static i32 Scale(i32 sample, f32 volume) {
    f32 scaled = (f32)sample * volume;
    if (scaled >= 32767.0f) return 32767;
    if (scaled <= -32768.0f) return -32768;
    if (scaled != scaled) return 0;  // NaN volume
    return (i32)scaled;
}

static i16 Map8(u8 byte) { return (i16)(u16)(((u32)byte << 8) - 0x8000u); }

static i16 Read16(const u8* data, u64 sampleIndex) {
    i16 value;
    memcpy(&value, data + sampleIndex * 2, 2);
    return value;
}

// Mixes one voice into the buffer; ends it when its sound runs out.
static void MixVoice(Voice* voice, i16* buffer, i32 frameCount, f64 clock, f32 volume) {
    const Sound* sound = &Sounds.records[voice->sound];
    i32 bytesPerSample = sound->bitsPerSample / 8;
    u64 frameBytes = (u64)(bytesPerSample > 0 ? bytesPerSample : 0) *
                     (u64)(sound->channels > 0 ? sound->channels : 0);
    u64 sourceFrames = frameBytes ? sound->dataSize / frameBytes : 0;
    if (sourceFrames == 0) {
        voice->active = 0;
        return;
    }
    if (frameCount == 0 || Audio.sampleRate <= 0) return;
    if (!voice->started) {
        voice->start = clock;
        voice->started = 1;
    }

    // Both clocks are whole output frames over the output rate, so rounding gets the frames
    // back exactly and the base is worked out in integers: (clock - start) x rate in doubles
    // falls just short of a whole frame about a third of the time at 44100 Hz, which would
    // repeat a frame at the seam between two buffers.
    i64 out = Audio.sampleRate;
    i64 elapsed = llround(clock * (f64)out) - llround(voice->start * (f64)out);
    i64 base = elapsed / out * sound->sampleRate + elapsed % out * sound->sampleRate / out;
    f64 step = (f64)sound->sampleRate / (f64)Audio.sampleRate;
    i32 layout = sound->bitsPerSample * 10 + sound->channels;
    i32 stereoOut = Audio.channels == 2;

    for (i32 j = 0; j < frameCount; j++) {
        i64 s = base + (i64)((f64)j * step);
        if (s < 0 || (u64)s >= sourceFrames) {
            voice->active = 0;
            return;
        }
        i32 left = 0;
        i32 right = 0;
        switch (layout) {
            case 81:
                left = right = Map8(sound->data[s]);
                break;
            case 82:
                left = Map8(sound->data[2 * s]);
                right = Map8(sound->data[2 * s + 1]);
                break;
            case 161:
                left = right = Read16(sound->data, (u64)s);
                break;
            case 162:
                left = Read16(sound->data, 2 * (u64)s);
                right = Read16(sound->data, 2 * (u64)s + 1);
                break;
            default:
                break;
        }
        i32 l = Scale(left, volume);
        i32 r = Scale(right, volume);
        if (stereoOut) {
            buffer[2 * j] = (i16)ClampInt(buffer[2 * j] + l, -32768, 32767);
            buffer[2 * j + 1] = (i16)ClampInt(buffer[2 * j + 1] + r, -32768, 32767);
        } else {
            buffer[j] = (i16)ClampInt(buffer[j] + (l + r) / 2, -32768, 32767);
        }
    }
}

void MixBuffer(i16* buffer, i32 frameCount) {
    memset(buffer, 0, (size_t)frameCount * (size_t)Audio.channels * sizeof(i16));
    f64 clock = MixerClock.load(std::memory_order_relaxed);
    f32 volume = Settings.audioVolume;

    PlatformAudioLock();
    for (i32 i = 0; i < Voices.count; i++) {
        Voice* voice = &Voices.voices[i];
        // A handle outside the sound table is treated like -1: never mixed.
        if (!voice->active || voice->sound < 0 || voice->sound >= Sounds.count) continue;
        MixVoice(voice, buffer, frameCount, clock, volume);
    }
    PlatformAudioUnlock();
}

// The start is left to the first mix that plays the voice (started 0).
static void SetUpVoice(Voice* voice, ResourceHandle sound) {
    memset(voice, 0, sizeof *voice);
    voice->sound = sound;
    voice->active = 1;  // last: the voice is complete before it can be mixed
}

i32 StartSound(ResourceHandle sound) {
    PlatformAudioLock();
    for (i32 i = 0; i < Voices.count; i++) {
        if (!Voices.voices[i].active) {
            SetUpVoice(&Voices.voices[i], sound);
            PlatformAudioUnlock();
            return 1;
        }
    }
    if (Voices.count >= Voices.capacity) {
        i32 capacity = Voices.capacity + kVoiceListStep;
        Voice* grown = (Voice*)realloc(Voices.voices, sizeof(Voice) * (size_t)capacity);
        if (!grown) {
            PlatformAudioUnlock();
            return 0;
        }
        Voices.voices = grown;
        Voices.capacity = capacity;
    }
    SetUpVoice(&Voices.voices[Voices.count], sound);
    Voices.count++;
    PlatformAudioUnlock();
    return 1;
}
