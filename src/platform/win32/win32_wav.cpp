// Sound files through our own RIFF reader: the WAVs the game reads are plain PCM, whose
// bytes are already the samples, so a reader of our own gives the same bytes as the
// Linux build without a media pipeline that might convert them.
#include <stdlib.h>
#include <string.h>

#include "platform/common/riff_wav.h"
#include "platform/platform.h"

struct PlatformWavReader {
    RiffWav wav;
    u64 at;
};

PlatformWavReader* PlatformWavOpen(const u8* bytes, size_t size, PlatformWavFormat* format) {
    *format = {};
    RiffWav wav;
    if (!ParseRiffWav(bytes, size, &wav)) return 0;
    PlatformWavReader* reader = (PlatformWavReader*)calloc(1, sizeof(PlatformWavReader));
    if (!reader) return 0;
    reader->wav = wav;
    *format = wav.format;
    return reader;
}

i64 PlatformWavRead(PlatformWavReader* reader, u8* destination, i64 capacity) {
    if (!reader || capacity <= 0) return 0;
    u64 left = reader->wav.size - reader->at;
    u64 n = (u64)capacity < left ? (u64)capacity : left;
    memcpy(destination, reader->wav.samples + reader->at, (size_t)n);
    reader->at += n;
    return (i64)n;
}

void PlatformWavClose(PlatformWavReader* reader) { free(reader); }
