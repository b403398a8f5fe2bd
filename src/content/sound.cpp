// WAV decoding through libsndfile, reading the file's own bytes unconverted.
//
// Accepted: WAV (or WAVE_FORMAT_EXTENSIBLE) holding 8-bit unsigned or 16-bit signed
// little-endian PCM, one or two channels, any rate. The samples are read raw, in file
// order, and the data block grows by exactly each chunk read. More than two channels,
// and PCM of another depth (24 or 32 bits, float), fail with their own messages;
// compressed encodings and other containers fail with the system text for invalid data.
#include "content/sound.h"

#include <sndfile.h>

#include <cstdlib>
#include <cstring>

#include "app/diagnostics.h"
#include "content/loading.h"
#include "content/resources.h"

constexpr u32 kErrorFileNotFound = 0x80070002u;
constexpr u32 kErrorInvalidData = 0x8007000Du;
constexpr sf_count_t kSoundChunk = 65536;

namespace {

struct MemoryFile {
    const u8* bytes;
    sf_count_t size;
    sf_count_t at;
};

sf_count_t MemoryLength(void* user) { return ((MemoryFile*)user)->size; }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    MemoryFile* f = (MemoryFile*)user;
    sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size : 0;
    sf_count_t to = base + offset;
    if (to < 0 || to > f->size) return -1;
    f->at = to;
    return to;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user) {
    MemoryFile* f = (MemoryFile*)user;
    sf_count_t left = f->size - f->at;
    if (count > left) count = left;
    if (count <= 0) return 0;
    memcpy(destination, f->bytes + f->at, (size_t)count);
    f->at += count;
    return count;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return ((MemoryFile*)user)->at; }

// The sample depth of a PCM subtype, or 0 for encodings that are not plain PCM.
i32 PcmDepth(int subtype) {
    switch (subtype) {
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_S8: return 8;
        case SF_FORMAT_PCM_16: return 16;
        case SF_FORMAT_PCM_24: return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT: return 32;
        case SF_FORMAT_DOUBLE: return 64;
        default: return 0;
    }
}

i32 ReadSamples(SNDFILE* file, Sound* record) {
    u8 chunk[kSoundChunk];
    for (;;) {
        sf_count_t n = sf_read_raw(file, chunk, kSoundChunk);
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

}  // namespace

i32 DecodeSoundBytes(Sound* record, const u8* bytes, size_t size) {
    SF_VIRTUAL_IO io = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    MemoryFile memory = {bytes, (sf_count_t)size, 0};
    SF_INFO info;
    memset(&info, 0, sizeof info);
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (!file) {
        SetSystemErrorText(kErrorInvalidData);
        return 0;
    }
    *record = {};
    i32 ok = 0;
    int container = info.format & SF_FORMAT_TYPEMASK;
    int subtype = info.format & SF_FORMAT_SUBMASK;
    i32 depth = PcmDepth(subtype);
    if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) {
        SetSystemErrorText(kErrorInvalidData);
    } else if (info.channels > 2) {
        LogError("Unsupported number of audio channels");
    } else if (depth == 0) {
        SetSystemErrorText(kErrorInvalidData);
    } else if (depth != 8 && depth != 16) {
        LogError("Unsupported audio depth: %d-bit", depth);
    } else {
        record->bitsPerSample = depth;
        record->channels = info.channels;
        record->sampleRate = info.samplerate;
        ok = ReadSamples(file, record);
    }
    sf_close(file);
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
