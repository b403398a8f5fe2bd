// The real sound output through SDL's disk driver: plays one known sound, then reads the
// written stream back and checks that the sound's samples sit where the ring puts them.
// Usage: SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=FILE gw_audio_disk FILE
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "content/resources.h"
#include "core/diagnostics.h"
#include "core/settings.h"

namespace {

constexpr i32 kRate = 44100;
constexpr i32 kBufferBytes = 8192;  // 2048 stereo frames
constexpr i32 kBufferCount = 4;
constexpr i32 kSoundFrames = 4410;  // 0.1 s

// A recognisable mono signal that starts loud, so a shifted copy cannot pass.
i16 SoundSample(i32 k) { return (i16)(((k * 7919) % 40000) - 20000); }

std::vector<u8> ReadFile(const char* path) {
    std::vector<u8> bytes;
    FILE* file = fopen(path, "rb");
    if (!file) return bytes;
    u8 chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    fclose(file);
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: gw_audio_disk STREAM_FILE\n");
        return 2;
    }
    Settings = DefaultSettings();

    ResourceHandle handle = AllocateSound();
    Sound* sound = &Sounds.records[handle];
    sound->bitsPerSample = 16;
    sound->channels = 1;
    sound->sampleRate = kRate;
    sound->dataSize = kSoundFrames * 2;
    sound->data = (u8*)malloc(sound->dataSize);
    for (i32 k = 0; k < kSoundFrames; k++) {
        i16 s = SoundSample(k);
        memcpy(sound->data + 2 * k, &s, 2);
    }

    if (!OpenAudio(-1, kRate, 2, 16, kBufferBytes, kBufferCount)) {
        fprintf(stderr, "OpenAudio failed: %s\n", LastErrorText);
        return 1;
    }
    // Started before the first refill: mixed into buffer 0 when it comes back, which is
    // played after the whole silent ring.
    StartSound(handle);

    // The disk driver writes in real time; wait until well past the sound, so that the
    // part we read has left the writer's buffer.
    i64 wanted = (i64)kBufferCount * kBufferBytes + kSoundFrames * 4 + 65536;
    std::vector<u8> stream;
    for (i32 tries = 0; tries < 100 && (i64)stream.size() < wanted; tries++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stream = ReadFile(argv[1]);
    }
    if ((i64)stream.size() < wanted) {
        fprintf(stderr, "stream too short: %zu bytes, wanted %lld\n", stream.size(), (long long)wanted);
        return 1;
    }

    const i16* samples = (const i16*)stream.data();
    i32 firstFrame = kBufferCount * kBufferBytes / 4;
    i32 errors = 0;
    for (i32 f = 0; f < firstFrame + kSoundFrames + 2048; f++) {
        i16 expected = (f >= firstFrame && f < firstFrame + kSoundFrames) ? SoundSample(f - firstFrame) : 0;
        for (i32 c = 0; c < 2; c++) {
            if (samples[2 * f + c] != expected && errors++ < 10)
                fprintf(stderr, "frame %d channel %d: %d, expected %d\n", f, c, samples[2 * f + c], expected);
        }
    }
    if (errors) {
        fprintf(stderr, "%d wrong samples\n", errors);
        return 1;
    }
    printf("sound found at frame %d of the stream, %d frames intact on both channels\n", firstFrame,
           kSoundFrames);
    fflush(stdout);
    // The audio thread still runs; leave without tearing anything down under it.
    _Exit(0);
}
