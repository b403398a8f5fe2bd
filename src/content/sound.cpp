// WAV decoding through the platform's reader, keeping the file's own bytes unconverted.
//
// Accepted: WAV (or WAVE_FORMAT_EXTENSIBLE) holding 8-bit unsigned or 16-bit signed
// little-endian PCM, one or two channels, any rate. The samples are read raw, in file
// order, and the data block grows by exactly each chunk read. More than two channels,
// and PCM of another depth (24 or 32 bits, float), fail with their own messages;
// compressed encodings and other containers fail with the system text for invalid data.
#include "content/sound.h"

#include <cstdlib>
#include <cstring>

#include "content/loading.h"
#include "content/resources.h"
#include "core/diagnostics.h"
#include "platform/platform.h"

constexpr u32 kErrorFileNotFound = 0x80070002u;
constexpr u32 kErrorInvalidData = 0x8007000Du;

constexpr i64 kSoundChunk = 65536;

static i32 ReadSamples(PlatformWavReader* reader, Sound* record) {
    u8 chunk[kSoundChunk];
    for (;;) {
        i64 n = PlatformWavRead(reader, chunk, kSoundChunk);
        if (n <= 0) return 1;
        u8* grown = (u8*)realloc(record->data, (size_t)(record->dataSize + (u64)n));
        if (!grown) {
            LogError("Failed to grow audio buffer while loading");
            return 0;
        }
        record->data = grown;
        memcpy(record->data + record->dataSize, chunk, (size_t)n);
        record->dataSize += (u64)n;
    }
}

i32 DecodeSoundBytes(Sound* record, const u8* bytes, size_t size) {
    PlatformWavFormat format;
    PlatformWavReader* reader = PlatformWavOpen(bytes, size, &format);
    if (!reader) {
        SetSystemErrorText(kErrorInvalidData);
        return 0;
    }
    *record = {};
    i32 ok = 0;
    if (!format.isWav) {
        SetSystemErrorText(kErrorInvalidData);
    } else if (format.channels > 2) {
        LogError("Unsupported number of audio channels");
    } else if (format.bitsPerSample == 0) {
        SetSystemErrorText(kErrorInvalidData);
    } else if (format.bitsPerSample != 8 && format.bitsPerSample != 16) {
        LogError("Unsupported audio depth: %d-bit", format.bitsPerSample);
    } else {
        record->bitsPerSample = format.bitsPerSample;
        record->channels = format.channels;
        record->sampleRate = format.sampleRate;
        ok = ReadSamples(reader, record);
    }
    PlatformWavClose(reader);
    if (!ok) {
        free(record->data);
        *record = {};
    }
    return ok;
}

i32 DecodeSound(Sound* record, const char* path) {
    u8* bytes = nullptr;
    u64 size = 0;
    i32 outOfMemory = 0;
    if (!ReadWholeFile(path, &bytes, &size, &outOfMemory)) {
        SetSystemErrorText(outOfMemory ? kErrorOutOfMemory : kErrorFileNotFound);
        return 0;
    }
    i32 ok = DecodeSoundBytes(record, bytes, (size_t)size);
    free(bytes);
    return ok;
}

ResourceHandle LoadSound(const char* name) {
    ResourceHandle slot = AllocateSound();
    if (slot < 0) return -1;
    char path[kPathCapacity];
    BuildDataPath(path, "sounds", name);
    i32 ok = 0;
    if (NameStaysInDataDirectory(name)) {
        ok = DecodeSound(&Sounds.records[slot], path);
    } else {
        SetSystemErrorText(kErrorFileNotFound);
    }
    if (!ok) {
        LogError("Failed to load %s \"%s\"", "sound", path);
        ReleaseSound(slot);
        return -1;
    }
    if (!RegisterName(kKindSound, name, slot)) {
        free(Sounds.records[slot].data);
        Sounds.records[slot] = {};
        ReleaseSound(slot);
        return -1;
    }
    return slot;
}
