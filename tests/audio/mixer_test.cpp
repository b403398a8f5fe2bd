// Tests of the sound output and the mixer on the headless device, buffer by buffer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio.h"
#include "content/resources.h"
#include "core/diagnostics.h"
#include "core/settings.h"
#include "platform/headless/headless_audio.h"

namespace {

// Runs the mixer without a sound card: tests build sound records in memory, start voices and then
// report buffers as finished one at a time, which makes the mixer refill and requeue them. The
// samples left in the buffer are compared with values worked out by hand. Sounds, voices,
// settings, the clock and the headless device are global, so the fixture resets them around each
// test, and table tests call SetUp again for each row. Sizes are in bytes: a 16-bit stereo frame
// takes four, so a 64-byte buffer holds 16 frames.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAudio();
        HeadlessAudioReset();
        // The sample data must be freed while the table still lists it; ResetTables comes after,
        // or the pointers would be lost.
        FreeSounds();
        ResetTables();
        Settings = DefaultSettings();
        LastErrorText[0] = 0;
    }

    void TearDown() override {
        ResetAudio();
        HeadlessAudioReset();
        FreeSounds();
        ResetTables();
    }

    static void FreeSounds() {
        // The freed pointers and the count stay in the table, so ResetTables has to follow before
        // this runs again, or the same blocks would be freed twice.
        for (i32 i = 0; i < Sounds.count; i++) free(Sounds.records[i].data);
    }

    // A sound record holding the given bytes.
    static ResourceHandle MakeSound(i32 bits, i32 channels, i32 rate, const void* bytes, size_t size) {
        ResourceHandle h = AllocateSound();
        Sound* s = &Sounds.records[h];
        s->bitsPerSample = bits;
        s->channels = channels;
        s->sampleRate = rate;
        s->dataSize = size;
        // The record owns this block until FreeSounds. The extra byte keeps the request above zero
        // for an empty sound, whose copy is skipped.
        s->data = (u8*)malloc(size + 1);
        if (size) memcpy(s->data, bytes, size);
        return h;
    }

    static ResourceHandle MakeSound16(i32 channels, i32 rate, const std::vector<i16>& samples) {
        // Samples are interleaved and the size is in bytes, two per sample: 100 stereo frames are
        // 200 samples, or 400 bytes.
        return MakeSound(16, channels, rate, samples.data(), samples.size() * 2);
    }

    // A 16-bit mono sound whose sample k is k: the output tells which frame was played.
    static ResourceHandle MakeRamp(i32 rate, i32 frames) {
        std::vector<i16> samples((size_t)frames);
        for (i32 k = 0; k < frames; k++) samples[(size_t)k] = (i16)k;
        return MakeSound16(1, rate, samples);
    }

    static void Open(i32 rate, i32 channels, i32 size = 8192, i32 count = 4) {
        // A failed ASSERT leaves just this helper, not the test that called it; the error text is
        // printed to explain any failures that follow.
        ASSERT_EQ(OpenAudio(-1, rate, channels, 16, size, count), 1) << LastErrorText;
    }

    static const i16* Play(i32 buffer) {
        // Reporting the buffer as done runs the mix on the calling thread, so the new samples can
        // be read as soon as this returns.
        EXPECT_EQ(HeadlessAudioBufferDone(buffer), 1);
        return HeadlessAudioSamples(buffer);
    }
};

// ---------------------------------------------------------------------------------------
// Opening the output: the checks, their order and messages

struct OpenCase {
    i32 rate, channels, bits, size, count;
    i32 ok;
    const char* message;  // first line of LastErrorText on failure
};

// Rows with several bad values show which check comes first: channels, then depth, then size. A
// size must be positive and a whole number of frames, so 8190 fails in stereo (four bytes per
// frame) but passes in mono (two).
TEST_F(Mixer, OpenChecksSettingsInOrder) {
    const OpenCase cases[] = {
        {44100, 3, 16, 8192, 4, 0, "Unsupported number of audio channels: 3"},
        {44100, 0, 16, 8192, 4, 0, "Unsupported number of audio channels: 0"},
        {44100, 3, 8, 8190, 4, 0, "Unsupported number of audio channels: 3"},  // channels first
        {44100, 2, 8, 8192, 4, 0, "Unsupported audio depth: 8-bit"},
        {44100, 2, 8, 8190, 4, 0, "Unsupported audio depth: 8-bit"},            // depth before size
        {44100, 2, 16, 8190, 4, 0, "Invalid audio buffer size"},
        {44100, 2, 16, 0, 4, 0, "Invalid audio buffer size"},
        {44100, 1, 16, 8191, 4, 0, "Invalid audio buffer size"},
        {44100, 1, 16, 8190, 4, 1, ""},
        {44100, 1, 16, 8192, 4, 1, ""},
        {44100, 2, 16, 8192, 4, 1, ""},
        {22050, 2, 16, 4, 1, 1, ""},
    };
    for (const OpenCase& c : cases) {
        // Closes the output the previous row may have opened and clears its error text.
        SetUp();
        SCOPED_TRACE(std::to_string(c.channels) + "ch " + std::to_string(c.bits) + "bit " +
                     std::to_string(c.size) + "x" + std::to_string(c.count));
        EXPECT_EQ(OpenAudio(-1, c.rate, c.channels, c.bits, c.size, c.count), c.ok);
        if (c.ok) {
            EXPECT_EQ(HeadlessAudio.opened, 1);
            EXPECT_EQ(HeadlessAudio.channels, c.channels);
            EXPECT_EQ(HeadlessAudio.sampleRate, c.rate);
            EXPECT_EQ(HeadlessAudio.bufferBytes, c.size);
            EXPECT_EQ(HeadlessAudio.bufferCount, c.count);
            // Opening queues each buffer of the ring once, before any mix has run.
            for (i32 i = 0; i < c.count; i++) EXPECT_EQ(HeadlessAudio.queued[i], 1);
        } else {
            EXPECT_EQ(HeadlessAudio.opened, 0);
            // These refusals end with a newline, while the device's own reasons, tested further
            // down, do not.
            EXPECT_EQ(std::string(LastErrorText), std::string(c.message) + "\n");
        }
    }
}

TEST_F(Mixer, RingStartsSilent) {
    // 16 bytes per buffer are four stereo frames, hence the eight samples checked.
    Open(44100, 2, 16, 2);
    for (i32 b = 0; b < 2; b++) {
        const i16* s = HeadlessAudioSamples(b);
        for (i32 i = 0; i < 8; i++) EXPECT_EQ(s[i], 0);
    }
}

TEST_F(Mixer, DeviceFailureGivesTheDeviceReason) {
    // The stale text has to be replaced by the device's reason, not kept or added to.
    strcpy(LastErrorText, "older\n");
    HeadlessAudio.failOpen = 1;
    EXPECT_EQ(OpenAudio(-1, 44100, 2, 16, 8192, 4), 0);
    EXPECT_STREQ(LastErrorText, "headless audio device refused to open");
    EXPECT_EQ(Audio.open, 0);
}

TEST_F(Mixer, ZeroSampleRateIsRefusedByTheDevice) {
    // The settings checks let a rate of 0 through, so the refusal and its text come from the
    // device.
    EXPECT_EQ(OpenAudio(-1, 0, 2, 16, 8192, 4), 0);
    EXPECT_STREQ(LastErrorText, "Unsupported audio sample rate: 0 Hz");
}

TEST_F(Mixer, ZeroBuffersOpenAndNeverMix) {
    EXPECT_EQ(OpenAudio(-1, 44100, 2, 16, 8192, 0), 1);
    EXPECT_EQ(HeadlessAudio.opened, 1);
    StartSound(MakeRamp(44100, 100));
    // With no buffers there is nothing to finish: the call returns 0, no bytes are counted and the
    // voice stays active because no mix reaches it.
    EXPECT_EQ(HeadlessAudioBufferDone(0), 0);
    EXPECT_EQ(Audio.bytesMixed, 0u);
    EXPECT_EQ(Voices.voices[0].active, 1);
}

// ---------------------------------------------------------------------------------------
// The buffer-done step: clock, bytes mixed, requeue

TEST_F(Mixer, BufferDoneAdvancesClockAndRequeues) {
    Open(44100, 2, 8192, 4);
    EXPECT_EQ(HeadlessAudioBufferDone(0), 1);
    // One queueing came from the opening and the second from the requeue after the mix.
    EXPECT_EQ(HeadlessAudio.queued[0], 2);
    EXPECT_EQ(Audio.bytesMixed, 8192u);
    EXPECT_EQ(MixerClock.load(), 0.0);  // stamped at the start of the mix
    EXPECT_EQ(HeadlessAudioBufferDone(1), 1);
    // 8192 bytes are 2048 stereo frames. The clock is set from the bytes mixed before the current
    // buffer, so it reads 0, 2048 / 44100 and 4096 / 44100 for the first three.
    EXPECT_DOUBLE_EQ(MixerClock.load(), 2048.0 / 44100.0);
    EXPECT_EQ(HeadlessAudioBufferDone(2), 1);
    EXPECT_DOUBLE_EQ(MixerClock.load(), 4096.0 / 44100.0);
    EXPECT_EQ(Audio.bytesMixed, 3u * 8192u);
    // Counts the three requeues; the four buffers queued at opening are not included.
    EXPECT_EQ(HeadlessAudio.queueCalls, 3);
}

// ---------------------------------------------------------------------------------------
// Sample mapping, volume and saturation

TEST_F(Mixer, EightBitBytesMapToSixteen) {
    struct Case { u8 byte; i16 expected; };
    const Case cases[] = {{0x80, 0}, {0xFF, 32512}, {0x00, -32768}, {0x81, 256}, {0x7F, -256}};
    for (const Case& c : cases) {
        for (i32 channels = 1; channels <= 2; channels++) {
            SetUp();
            SCOPED_TRACE(std::to_string(c.byte) + " channels " + std::to_string(channels));
            Open(44100, 2, 64, 2);
            u8 bytes[8];
            memset(bytes, c.byte, sizeof bytes);
            StartSound(MakeSound(8, channels, 44100, bytes, sizeof bytes));
            const i16* out = Play(0);
            EXPECT_EQ(out[0], c.expected);
            EXPECT_EQ(out[1], c.expected);
        }
    }
}

// The sums are made wider than 16 bits and then limited: 30000 + 30000 = 60000 becomes 32767,
// where wrapping would give a negative sample.
TEST_F(Mixer, LoudVoicesSaturateInsteadOfWrapping) {
    struct Case { i16 a, b; i16 expected; };
    const Case cases[] = {
        {30000, 30000, 32767}, {-30000, -30000, -32768}, {20000, -5000, 15000}, {32767, 1, 32767}};
    for (const Case& c : cases) {
        SetUp();
        Open(44100, 2, 64, 2);
        StartSound(MakeSound16(1, 44100, std::vector<i16>(16, c.a)));
        StartSound(MakeSound16(1, 44100, std::vector<i16>(16, c.b)));
        const i16* out = Play(0);
        EXPECT_EQ(out[0], c.expected) << c.a << " + " << c.b;
        EXPECT_EQ(out[1], c.expected) << c.a << " + " << c.b;
    }
}

// Fractions are cut towards zero, so 0.5 x -3 = -1.5 gives -1, not -2. The last row needs its
// limit applied before the conversion to an integer, since converting a float that does not fit is
// undefined in C++.
TEST_F(Mixer, VolumeScalesTruncatesAndClamps) {
    struct Case { f32 volume; i16 sample; i16 expected; };
    const Case cases[] = {
        {2.0f, 20000, 32767}, {2.0f, -20000, -32768}, {0.5f, 3, 1}, {0.5f, -3, -1},
        {1.0f, -32768, -32768}, {0.0f, 12345, 0}, {-1.0f, -32768, 32767}, {1e30f, 1, 32767}};
    for (const Case& c : cases) {
        SetUp();
        // Must come after SetUp, which puts the default volume back.
        Settings.audioVolume = c.volume;
        Open(44100, 2, 64, 2);
        StartSound(MakeSound16(1, 44100, std::vector<i16>(16, c.sample)));
        EXPECT_EQ(Play(0)[0], c.expected) << c.volume << " x " << c.sample;
    }
}

TEST_F(Mixer, ClampedSampleIsAddedNotTheRawProduct) {
    // 2 x 20000 = 40000 is clamped to 32767 first; adding -30000 then gives 2767.
    Settings.audioVolume = 2.0f;
    Open(44100, 2, 64, 2);
    StartSound(MakeSound16(1, 44100, std::vector<i16>(16, 20000)));
    StartSound(MakeSound16(1, 44100, std::vector<i16>(16, -15000)));
    // Limiting just the final sum would give 40000 - 30000 = 10000 instead.
    EXPECT_EQ(Play(0)[0], 32767 - 30000);
}

// The sum needs more than 16 bits, as 32767 + 32767 shows, and halving cuts towards zero: -3 / 2
// gives -1 and -1 / 2 gives 0.
TEST_F(Mixer, MonoOutputAveragesTheChannels) {
    struct Case { i16 l, r; i16 expected; };
    const Case cases[] = {{1000, 3001, 2000}, {-1, -2, -1}, {32767, 32767, 32767}, {-32768, 32767, 0}};
    for (const Case& c : cases) {
        SetUp();
        Open(44100, 1, 32, 2);
        StartSound(MakeSound16(2, 44100, {c.l, c.r, c.l, c.r}));
        EXPECT_EQ(Play(0)[0], c.expected) << c.l << ", " << c.r;
    }
}

TEST_F(Mixer, StereoSourceKeepsItsChannels) {
    Open(44100, 2, 16, 2);
    StartSound(MakeSound16(2, 44100, {100, -200, 300, -400}));
    const i16* out = Play(0);
    EXPECT_EQ(out[0], 100);
    EXPECT_EQ(out[1], -200);
    EXPECT_EQ(out[2], 300);
    EXPECT_EQ(out[3], -400);
}

// ---------------------------------------------------------------------------------------
// Resampling and the clock

TEST_F(Mixer, HalfRateMonoRepeatsEachFrameOnBothChannels) {
    Open(44100, 2, 64, 2);  // 16 frames
    StartSound(MakeRamp(22050, 100));
    const i16* out = Play(0);
    for (i32 j = 0; j < 16; j++) {
        EXPECT_EQ(out[2 * j], j / 2) << j;
        EXPECT_EQ(out[2 * j + 1], j / 2) << j;
    }
}

TEST_F(Mixer, VoiceStartedBetweenMixesIsHeardFromItsFirstFrameAndFollowsTheClock) {
    // Started after two mixes, so the voice's start is not 0 and the clock's doubles are
    // not whole numbers. Every output frame of six buffers is checked against the source:
    // buffer k plays from source frame trunc(k x 2048 x rate / 44100), worked out here in
    // integers, then steps by trunc(j x rate / 44100).
    struct Case { i32 bits, channels, rate; };
    const Case cases[] = {{16, 1, 44100}, {16, 2, 44100}, {8, 1, 44100},
                          {8, 2, 22050},  {16, 1, 8000},  {16, 2, 48000}};
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(std::to_string(c.bits) + "-bit " + std::to_string(c.channels) + "ch " +
                     std::to_string(c.rate) + " Hz");
        // Long enough to outlast the test: at 48000 Hz, six buffers use about 13375 source frames,
        // so the voice must still be active at the end.
        const i32 frames = 20000, samples = frames * c.channels;
        std::vector<u8> bytes((size_t)(samples * c.bits / 8));
        for (i32 i = 0; i < samples; i++) {
            if (c.bits == 8) {
                // Neighbouring samples differ by 7, also where the value wraps, so being one frame
                // off cannot go unnoticed.
                bytes[(size_t)i] = (u8)(i * 7 + 1);
            } else {
                i16 v = (i16)(i * 7 - 20000);
                // Copying bytes avoids treating the byte vector as an array of i16.
                memcpy(&bytes[(size_t)i * 2], &v, 2);
            }
        }
        auto sample = [&](i32 i) -> i32 {
            if (c.bits == 8) return (i32)bytes[(size_t)i] * 256 - 32768;
            i16 v;
            memcpy(&v, &bytes[(size_t)i * 2], 2);
            return v;
        };

        Open(44100, 2, 8192, 4);  // 2048 frames per buffer
        Play(0);
        Play(1);
        StartSound(MakeSound(c.bits, c.channels, c.rate, bytes.data(), bytes.size()));
        for (i64 k = 0; k < 6; k++) {
            // The ring has four buffers and two are already used, so the order is 2, 3, 0, 1, 2,
            // 3.
            const i16* out = Play((i32)((2 + k) % 4));
            // The buffer's first source frame is truncated by itself, before the steps inside the
            // buffer. At 8000 Hz buffer 1 starts at trunc(371.5) = 371, and frame j = 6 adds
            // trunc(1.09) = 1.
            i64 base = k * 2048 * c.rate / 44100;
            i32 wrong = 0;
            // Three mismatches are reported per buffer at most, so one wrong offset does not print
            // 2048 failures.
            for (i64 j = 0; j < 2048 && wrong < 3; j++) {
                i64 s = base + j * c.rate / 44100;
                i32 left = sample((i32)(s * c.channels));
                // For a mono source this is the same sample as the left one, so both outputs must
                // carry it.
                i32 right = sample((i32)(s * c.channels + c.channels - 1));
                if (out[2 * j] != left || out[2 * j + 1] != right) {
                    ADD_FAILURE() << "buffer " << k << " frame " << j << ": " << out[2 * j] << ", "
                                  << out[2 * j + 1] << " instead of source frame " << s;
                    wrong++;
                }
            }
        }
        EXPECT_EQ(Voices.voices[0].active, 1);
    }
}

TEST_F(Mixer, TheFirstMixThatPlaysAVoiceSetsItsStart) {
    Open(44100, 2, 64, 4);  // 16 frames
    Play(0);
    Play(1);
    StartSound(MakeRamp(44100, 100));
    // StartSound leaves the start time open. The next mix stamps it with its own clock, so the
    // time spent waiting does not skip any of the sound.
    EXPECT_EQ(Voices.voices[0].started, 0);
    const i16* out = Play(2);
    EXPECT_EQ(Voices.voices[0].started, 1);
    EXPECT_EQ(Voices.voices[0].start, MixerClock.load());
    // Two buffers of 16 frames were mixed before this one, which puts the start at 32 / 44100.
    EXPECT_DOUBLE_EQ(Voices.voices[0].start, 32.0 / 44100.0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * 15], 15);
    EXPECT_EQ(Play(3)[0], 16);
}

// The voice runs out after 10 of the buffer's 16 frames. The remaining six stay silent, and the
// slot is released in the same mix.
TEST_F(Mixer, VoiceEndsWhenItsSoundRunsOut) {
    Open(44100, 2, 64, 2);  // 16 frames
    StartSound(MakeRamp(44100, 10));
    const i16* out = Play(0);
    EXPECT_EQ(out[2 * 9], 9);
    EXPECT_EQ(out[2 * 10], 0);
    EXPECT_EQ(out[2 * 15], 0);
    EXPECT_EQ(Voices.voices[0].active, 0);
}

TEST_F(Mixer, EmptyAndOddSounds) {
    Open(44100, 2, 64, 2);
    u8 none = 0;
    StartSound(MakeSound(16, 1, 44100, &none, 0));   // no frames: ends at once
    std::vector<u8> odd(3 * 20, 0x55);               // 24-bit: silence for its length
    StartSound(MakeSound(24, 1, 44100, odd.data(), odd.size()));
    // A frame size of zero must be caught before the data size is divided by it; the voice then
    // ends like an empty one.
    StartSound(MakeSound(0, 0, 44100, odd.data(), odd.size()));  // no frame size at all
    StartSound(-1);                                   // never mixed
    const i16* out = Play(0);
    for (i32 i = 0; i < 32; i++) EXPECT_EQ(out[i], 0);
    EXPECT_EQ(Voices.voices[0].active, 0);
    EXPECT_EQ(Voices.voices[1].active, 1);  // 20 frames, 16 played
    EXPECT_EQ(Voices.voices[2].active, 0);
    // A voice with an invalid handle is skipped, not ended, so it keeps its slot through both
    // mixes.
    EXPECT_EQ(Voices.voices[3].active, 1);
    Play(1);
    // 60 bytes at three per frame are 20 frames: 16 pass in the first mix and the last four in
    // this one, after which the voice ends.
    EXPECT_EQ(Voices.voices[1].active, 0);
    EXPECT_EQ(Voices.voices[3].active, 1);
}

// ---------------------------------------------------------------------------------------
// The voice list

TEST_F(Mixer, VoiceListGrowsByTenAndReusesFinishedSlots) {
    // No output is open yet, so no mix can end a voice while the list is filled.
    ResourceHandle shortSound = MakeRamp(44100, 1);
    EXPECT_EQ(Voices.capacity, 0);
    EXPECT_EQ(StartSound(shortSound), 1);
    EXPECT_EQ(Voices.capacity, 10);
    for (i32 i = 1; i < 10; i++) StartSound(shortSound);
    EXPECT_EQ(Voices.count, 10);
    EXPECT_EQ(Voices.capacity, 10);
    // The first ten voices fill the list exactly, so the eleventh has to add another ten slots.
    StartSound(shortSound);
    EXPECT_EQ(Voices.count, 11);
    EXPECT_EQ(Voices.capacity, 20);

    Open(44100, 2, 64, 2);
    Play(0);  // every voice plays its one frame and ends
    for (i32 i = 0; i < 11; i++) EXPECT_EQ(Voices.voices[i].active, 0);

    ResourceHandle other = MakeRamp(44100, 100);
    StartSound(other);
    // The finished slots are taken from the front, so the count stays at 11 although two more
    // sounds start.
    EXPECT_EQ(Voices.count, 11);
    EXPECT_EQ(Voices.voices[0].sound, other);
    EXPECT_EQ(Voices.voices[0].active, 1);
    // A start time left from the slot's previous voice would make the new sound begin partway
    // through.
    EXPECT_EQ(Voices.voices[0].started, 0) << "a reused slot waits for its first mix";
    StartSound(other);
    EXPECT_EQ(Voices.voices[1].sound, other);
    EXPECT_EQ(Voices.count, 11);
}

TEST_F(Mixer, StartSoundWaitsForTheLock) {
    ResourceHandle sound = MakeRamp(44100, 4);
    PlatformAudioLock();  // as a mix in progress holds it
    std::thread game([&] { StartSound(sound); });
    // Gives the other thread time to reach the lock. If it is slow to start, the check below still
    // passes, so the wait cannot cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(Voices.count, 0);
    // Has to come before the join: the thread cannot finish while the lock is held here.
    PlatformAudioUnlock();
    game.join();
    EXPECT_EQ(Voices.count, 1);
}

TEST_F(Mixer, SoundsStartedWhileTheAudioThreadMixes) {
    // The game thread grows the list while buffers are mixed on another thread; under the
    // sanitizers a mix walking a moved list would show.
    Open(44100, 2, 256, 4);
    // The record is made before the audio thread starts, so just the voice list is shared while
    // both run.
    ResourceHandle sound = MakeRamp(44100, 100);
    std::thread audio([] {
        // A 256-byte buffer holds 64 frames, so the 100-frame sound ends in its second mix and
        // slots are freed while the other thread is adding voices.
        for (i32 i = 0; i < 400; i++) HeadlessAudioBufferDone(i % 4);
    });
    i32 started = 0;
    for (i32 i = 0; i < 300; i++) started += StartSound(sound);
    // The voice list and byte count are read without the lock below, which is sound only once the
    // thread has ended.
    audio.join();
    EXPECT_EQ(started, 300);
    EXPECT_EQ(Audio.bytesMixed, 400u * 256u);
    // Reused slots keep the count below the number started; it reaches 300 when no slot was free
    // in time.
    EXPECT_LE(Voices.count, 300);
    EXPECT_EQ(Voices.capacity % 10, 0);
}

// Each lock taken by StartSound or by a mix must be given back, or the next thread to ask for it
// would wait forever.
TEST_F(Mixer, StartSoundLeavesTheLockFree) {
    StartSound(MakeRamp(44100, 4));
    EXPECT_EQ(HeadlessAudio.lockDepth, 0);
    Open(44100, 2, 64, 2);
    Play(0);
    EXPECT_EQ(HeadlessAudio.lockDepth, 0);
}

}  // namespace
