// A reader of RIFF WAVE files held in memory: the format chunk and the sample bytes.
#pragma once

#include "platform/platform.h"

// Where the samples of a parsed file lie, and its format.
struct RiffWav {
    PlatformWavFormat format;
    const u8* samples;  // inside the caller's bytes
    u64 size;           // sample bytes present (a data chunk cut short keeps what is there)
};

// Parses "RIFF" ... "WAVE" with its "fmt " and "data" chunks in any order (chunks padded to
// even sizes; unknown chunks skipped). Integer PCM reports its bits, IEEE float 32 or 64,
// WAVE_FORMAT_EXTENSIBLE its sub-format's; any other encoding reports 0 bits. Returns 1,
// or 0 when the bytes are no RIFF WAVE file with both chunks.
i32 ParseRiffWav(const u8* bytes, size_t size, RiffWav* wav);
