// WAV reading through libsndfile from memory, raw: the file's own sample bytes.
#include <sndfile.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/platform.h"

// Lets libsndfile read a WAV from memory as if it were a file. The reader holds the caller's bytes
// and a position, and the callbacks below move that position as libsndfile seeks and reads. Open
// fills the format and returns the reader, reads hand out raw sample bytes, and close ends the
// libsndfile handle before the reader it points to.
struct PlatformWavReader {
    const u8* bytes;
    sf_count_t size;
    sf_count_t at;
    SNDFILE* file;
};

namespace {

sf_count_t MemoryLength(void* user) { return ((PlatformWavReader*)user)->size; }

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    PlatformWavReader* f = (PlatformWavReader*)user;
    sf_count_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size : 0;
    sf_count_t to = base + offset;
    // Landing exactly on the size is allowed, as at the end of a file; a refused seek leaves the
    // position unchanged.
    if (to < 0 || to > f->size) return -1;
    f->at = to;
    return to;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user) {
    PlatformWavReader* f = (PlatformWavReader*)user;
    sf_count_t left = f->size - f->at;
    // Cut to what is left: with 100 bytes at position 90, a request for 16 copies 10, and the next
    // returns 0.
    if (count > left) count = left;
    if (count <= 0) return 0;
    memcpy(destination, f->bytes + f->at, (size_t)count);
    f->at += count;
    return count;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemoryTell(void* user) { return ((PlatformWavReader*)user)->at; }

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

}  // namespace

PlatformWavReader* PlatformWavOpen(const u8* bytes, size_t size, PlatformWavFormat* format) {
    *format = {};
    PlatformWavReader* reader = (PlatformWavReader*)calloc(1, sizeof(PlatformWavReader));
    if (!reader) return nullptr;
    reader->bytes = bytes;
    reader->size = (sf_count_t)size;
    SF_VIRTUAL_IO io = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info;
    memset(&info, 0, sizeof info);
    // The reader itself is the callbacks' user pointer, so its bytes and size must be set before
    // this call, which already reads the header through them.
    reader->file = sf_open_virtual(&io, SFM_READ, &info, reader);
    if (!reader->file) {
        free(reader);
        return nullptr;
    }
    // The format word packs container and sample encoding together; each mask picks out one of
    // them.
    int container = info.format & SF_FORMAT_TYPEMASK;
    format->isWav = container == SF_FORMAT_WAV || container == SF_FORMAT_WAVEX;
    format->channels = info.channels;
    format->sampleRate = info.samplerate;
    format->bitsPerSample = PcmDepth(info.format & SF_FORMAT_SUBMASK);
    return reader;
}

i64 PlatformWavRead(PlatformWavReader* reader, u8* destination, i64 capacity) {
    if (!reader || capacity <= 0) return 0;
    // Capacity should be a multiple of one frame, 4 bytes for 16-bit stereo; libsndfile refuses
    // other sizes, which looks like the end here.
    sf_count_t n = sf_read_raw(reader->file, destination, (sf_count_t)capacity);
    return n > 0 ? (i64)n : 0;
}

void PlatformWavClose(PlatformWavReader* reader) {
    if (!reader) return;
    sf_close(reader->file);
    free(reader);
}
