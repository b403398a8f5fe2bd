// 64-bit hashes: a word-at-a-time block hash and incremental FNV-1a.
#include "base/hash.h"

#include <string.h>

static const u64 kPrime1 = 0x9E3779B185EBCA87ull;
static const u64 kPrime2 = 0xC2B2AE3D27D4EB4Full;
static const u64 kPrime3 = 0x165667B19E3779F9ull;

// bits must stay within 1 to 63, since a shift by 64 is undefined; the callers here pass 27 and
// 31.
static u64 Rotate(u64 v, i32 bits) { return (v << bits) | (v >> (64 - bits)); }

static u64 MixWord(u64 h, u64 word) {
    h ^= Rotate(word * kPrime2, 31) * kPrime1;
    return Rotate(h, 27) * kPrime1 + kPrime3;
}

// Words are read as little-endian so the value is the same on any machine.
static u64 LoadWord(const u8* p) {
    u64 v = 0;
    for (i32 i = 7; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

u64 HashBytes(const void* data, size_t size, u64 seed) {
    const u8* p = (const u8*)data;
    // The size enters the starting state because the tail is padded with zeros: the bytes 61 and
    // 61 00 load as the same word, and only the size tells them apart.
    u64 h = seed ^ ((u64)size * kPrime1);
    size_t words = size / 8;
    for (size_t i = 0; i < words; i++, p += 8) h = MixWord(h, LoadWord(p));
    size_t rest = size - words * 8;
    if (rest) {
        u8 tail[8] = {0};
        memcpy(tail, p, rest);
        h = MixWord(h, LoadWord(tail));
    }
    // Multiplication carries only upward, so these shifts fold the high bits back into the low
    // ones.
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

u64 Fnv1a(u64 state, const void* data, size_t size) {
    const u8* p = (const u8*)data;
    for (size_t i = 0; i < size; i++) {
        state ^= p[i];
        state *= 0x100000001B3ull;
    }
    return state;
}
