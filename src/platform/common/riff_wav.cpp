// A reader of RIFF WAVE files held in memory (the Windows build's sound decoder; the
// Linux tests hold it against libsndfile).
#include "platform/common/riff_wav.h"

#include <string.h>

static u32 Read16(const u8* p) { return (u32)p[0] | ((u32)p[1] << 8); }
static u32 Read32(const u8* p) { return Read16(p) | (Read16(p + 2) << 16); }

static const u32 kFormatPcm = 1;
static const u32 kFormatFloat = 3;
static const u32 kFormatExtensible = 0xFFFE;

i32 ParseRiffWav(const u8* bytes, size_t size, RiffWav* wav) {
    memset(wav, 0, sizeof *wav);
    if (!bytes || size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0)
        return 0;
    // The RIFF size is often wrong in the wild; the bytes we hold are what counts.
    const u8* fmt = 0;
    u64 fmtSize = 0;
    const u8* data = 0;
    u64 dataSize = 0;
    size_t at = 12;
    while (at + 8 <= size) {
        const u8* chunk = bytes + at;
        u64 chunkSize = Read32(chunk + 4);
        u64 present = size - at - 8;
        if (memcmp(chunk, "fmt ", 4) == 0 && !fmt) {
            fmt = chunk + 8;
            fmtSize = chunkSize < present ? chunkSize : present;
        } else if (memcmp(chunk, "data", 4) == 0 && !data) {
            data = chunk + 8;
            dataSize = chunkSize < present ? chunkSize : present;
        }
        u64 next = (u64)at + 8 + chunkSize + (chunkSize & 1);
        if (next > size) break;
        at = (size_t)next;
    }
    if (!fmt || fmtSize < 16 || !data) return 0;
    u32 tag = Read16(fmt);
    u32 channels = Read16(fmt + 2);
    u32 rate = Read32(fmt + 4);
    u32 bits = Read16(fmt + 14);
    if (tag == kFormatExtensible) {
        // The sub-format GUID begins with the format tag it stands for.
        if (fmtSize < 40) return 0;
        tag = Read16(fmt + 24);
    }
    wav->format.isWav = 1;
    wav->format.channels = (i32)channels;
    wav->format.sampleRate = rate > 0x7FFFFFFFu ? 0x7FFFFFFF : (i32)rate;
    if (tag == kFormatPcm && bits >= 1 && bits <= 64)
        wav->format.bitsPerSample = (i32)((bits + 7) / 8 * 8);
    else if (tag == kFormatFloat && (bits == 32 || bits == 64))
        wav->format.bitsPerSample = (i32)bits;
    else
        wav->format.bitsPerSample = 0;
    wav->samples = data;
    wav->size = dataSize;
    return 1;
}
